#pragma once
// Overseer's main window: the status panel and one button per
// administration function, with timers 10000 and 10001. Everything it
// decides is CConsoleMainLogic's; the configuration windows open through
// their openers, the "System Information" windows through
// CWxInformationWindows; a button with neither stays disabled.
//
// Threads: the user-interface thread.
#include <wx/dialog.h>
#include <wx/timer.h>

#include <map>

#include "client/wx/CWxWindowLoop.h"
#include "overseer/CConsoleMainLogic.h"
#include "overseer/wx/ConsoleWindowOpeners.h"

class wxButton;
class wxStaticText;

namespace orun {

class CConsoleSettings;
class CWxInformationWindows;

class CWxConsoleMainDialog final : public wxDialog, private IConsoleMainView {
 public:
  CWxConsoleMainDialog(IConsoleMainSession& session, const CConsoleStore& store, CConsoleSettings& settings,
                       ConsoleWindowOpeners openers, bool withTrunking, bool debugMode,
                       CWxInformationWindows* informationWindows = nullptr);
  ~CWxConsoleMainDialog() override;

  // Runs until it ends, modeless so the views it opens take input beside
  // it: true for "Logout" (or a lost link), false for "Exit".
  bool Run();
  // A stop request: ends the run as "Exit" does, without its question.
  void Stop() { EndDialog(false); }

 private:
  void EnableButton(int id, bool enabled) override;
  void ShowButton(int id, bool shown) override;
  void SetButtonText(int id, std::string_view text) override;
  void ShowStatus(const ConsoleStatusPanel& panel) override;
  bool Confirm(std::string_view text, std::string_view caption) override;
  bool HasWindow(int buttonId) const override;
  void OpenWindow(int buttonId) override;
  void EndDialog(bool logout) override;

  wxButton* AddButton(wxSizer& sizer, int id, const char* text);
  wxStaticText* AddField(wxSizer& sizer, int id, const char* label);

  CConsoleSettings& m_settings;
  ConsoleWindowOpeners m_openers;
  CWxInformationWindows* m_informationWindows;  // before the logic, which asks for the windows
  CWxWindowLoop m_loop;
  CConsoleMainLogic m_logic;
  std::map<int, wxButton*> m_buttons;
  std::map<int, wxStaticText*> m_fields;
  wxTimer m_connectionTimer;
  wxTimer m_statusTimer;
};

}  // namespace orun
