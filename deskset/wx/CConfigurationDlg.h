#pragma once
// Deskset's configuration dialog: a thin window over CConfigurationLogic.
// Template 133 (desktop) or 625 (panel model: larger font, maximised
// without system menu, kept in place, with room for the on-screen
// keyboard). Every event goes to the logic, then the window shows the
// logic's controls again and ends when the logic says so. "&About ..." is
// on the dialog's context menu (there is no system menu to add it to).
//
// User-interface thread only.
#include <wx/dialog.h>

#include <functional>
#include <map>
#include <memory>
#include <string>

#include "deskset/CConfigurationLogic.h"
#include "deskset/wx/CWxNameResolution.h"

class wxCheckBox;
class wxChoice;
class wxSlider;
class wxStaticBoxSizer;
class wxStaticText;
class wxTextCtrl;
class wxSizer;

namespace orun {

class CConfigurationDlg final : public wxDialog, private IConfigurationHost {
 public:
  CConfigurationDlg(int templateId, wxWindow* parent, CProfileSettings& profile, IAudioDevices& devices);
  ~CConfigurationDlg() override;

  // Before the dialog is shown.
  void SetSettingsEditable(bool editable) { m_logic.SetSettingsEditable(editable); }
  void SetFixedServer(bool fixed) { m_logic.SetFixedServer(fixed); }
  void SetKeyboard(IOnScreenKeyboard* keyboard) { m_logic.SetKeyboard(keyboard); }
  // Where the touch template's keyboard widget goes (group box "Keyboard");
  // shown while the keyboard types into an edit.
  wxWindow* KeyboardArea() const { return m_keyboardArea; }
  bool KeyboardAreaShown() const { return m_keyboardArea && m_keyboardArea->IsShown(); }
  // Warnings go here instead of message boxes (tests).
  using WarningHandler = std::function<void(const std::string& text, const std::string& caption)>;
  void SetWarningHandler(WarningHandler handler) { m_warn = std::move(handler); }

  // Fills the controls (the dialog's opening); ShowModal does it itself.
  void OpenControls();
  // Runs modally: wxID_OK or wxID_CANCEL; the closing warnings follow.
  int ShowModal() override;

  const CConfigurationLogic& Logic() const { return m_logic; }
  // The window of a control id (tests drive the dialog through these).
  wxWindow* Control(int controlId) const;

 private:
  void Build();
  wxStaticBoxSizer* BuildNetwork();
  wxStaticBoxSizer* BuildApplication();
  wxStaticBoxSizer* BuildDeviceGroup(int device);
  wxChoice* AddChoice(wxWindow* parent, int id);
  wxCheckBox* AddCheck(wxWindow* parent, int id, const char* text);
  void Remember(int id, wxWindow* window);
  void Mirror();
  void MirrorGroup(int device);
  void Sync();
  void OnFocusChange(int controlId);
  void OnContextMenu();
  void ShowWarning(const std::string& text, const std::string& caption, int controlId) override;
  void ResolveServerName(const std::string& name, std::function<void(bool)> done) override;

  struct GroupWindows {
    wxCheckBox* override = nullptr;
    wxStaticText* integrated = nullptr;
    wxSizer* devices = nullptr;
    wxChoice* microphone = nullptr;
    wxChoice* connector = nullptr;
    wxChoice* output = nullptr;
    wxSlider* level = nullptr;
    wxStaticText* levelText = nullptr;
  };

  CConfigurationLogic m_logic;
  CWxNameResolution m_resolution;
  WarningHandler m_warn;
  std::map<int, wxWindow*> m_controls;
  wxChoice* m_clientAddress = nullptr;
  wxTextCtrl* m_serverAddress = nullptr;
  wxTextCtrl* m_port = nullptr;
  wxTextCtrl* m_scaling = nullptr;
  wxChoice* m_scheme = nullptr;
  wxChoice* m_style = nullptr;
  GroupWindows m_groups[2];
  wxWindow* m_keyboardArea = nullptr;
  wxSizer* m_keyboardSizer = nullptr;
  wxPoint m_place;
  bool m_opened = false;
  bool m_keepPlace = false;
};

}  // namespace orun
