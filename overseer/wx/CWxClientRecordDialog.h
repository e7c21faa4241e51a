#pragma once
// What the console's per-client record dialogs share as windows: controls
// registered by id behind IClientRecordView, the "Selected Client" group,
// "(DEFAULT)" markers, OK and Cancel, and the 100 ms link timer. Each
// control's change reaches the dialog's logic through Changed: a check box
// or list as soon as it changes, a slider while dragged and at the end of a
// move, a number edit when it loses the focus. The logic starts when the
// dialog is first shown, so it may end the dialog at once.
//
// Threads: the user-interface thread.
#include <wx/dialog.h>
#include <wx/timer.h>

#include <array>
#include <map>
#include <string>

#include "overseer/IClientRecordView.h"

class wxBoxSizer;
class wxSizer;
class wxStaticBoxSizer;
class wxStaticText;

namespace orun {

class CWxClientRecordDialog : public wxDialog, public IClientRecordView {
 public:
  CWxClientRecordDialog(wxWindow* parent, const char* caption);
  ~CWxClientRecordDialog() override;

  using wxDialog::Enable;
  using wxDialog::Show;

  // --- IClientRecordView ---
  void SetText(int id, std::string_view text) override;
  std::string GetText(int id) const override;
  void SetValue(int id, int value) override;
  int GetValue(int id) const override;
  void SetItems(int id, const std::vector<std::string>& items) override;
  void SetRange(int id, int maximum) override;
  void Enable(int id, bool enabled) override;
  void Show(int id, bool shown) override;
  void ShowError(std::string_view text) override;
  void FocusControl(int id) override;
  std::optional<std::string> PickSoundFile() override;
  void EndDialog(bool ok) override;

  // The control of an id (for tests and screenshots), nullptr when none.
  wxWindow* Control(int id) const;

 protected:
  static constexpr int kOkButton = 1, kCancelButton = 2;

  // The logic's part.
  virtual void Open() = 0;
  virtual void Changed(int id) = 0;
  virtual void Button(int id) = 0;
  virtual void LinkTick() = 0;

  // Builders: every control is registered under its id and reports its changes.
  wxStaticBoxSizer* AddGroup(wxSizer& to, const char* text);
  void AddSelectedClient(wxSizer& to);
  // The body's two columns of groups, left and right.
  std::array<wxBoxSizer*, 2> AddColumns(wxSizer& body);
  wxWindow* Register(int id, wxWindow* control);
  wxStaticText* AddLabel(wxWindow* parent, int id, const char* text);
  wxStaticText* AddMarker(wxWindow* parent, int id);
  // OK and Cancel under the body; sizes the dialog.
  void Finish(wxSizer* body);

 private:
  // The columns side by side where the screen has the room, one above the
  // other where a larger font or longer texts would push the right-hand
  // column off it and the stack fits.
  void ArrangeColumns();

  std::map<int, wxWindow*> m_controls;
  wxBoxSizer* m_columns = nullptr;
  wxTimer m_linkTimer;
  bool m_opened = false;
};

}  // namespace orun
