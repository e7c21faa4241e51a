/*
 * Maps main-window button ids to functions that open the matching windows. An opener builds its
 * adapters over the session and its dialog anew at each call, so nothing of a window is kept
 * between two openings. The dialogs differ in the adapters they need, which is why only two share
 * the template.
 */
#include "overseer/wx/ConsoleWindowOpeners.h"

#include "overseer/CConsoleConfigurationLink.h"
#include "overseer/CConsoleDialogSession.h"
#include "overseer/CConsoleMainLogic.h"
#include "overseer/CConsoleRequests.h"
#include "overseer/CConsoleSession.h"
#include "overseer/wx/CGroupConfigurationDlg.h"
#include "overseer/wx/CRemoteConfigurationDlg.h"
#include "overseer/wx/CSystemSettingsDlg.h"
#include "overseer/wx/CUserInterfaceSettingsDlg.h"
#include "overseer/wx/CWxClientConfigurationDlg.h"
#include "overseer/wx/CWxClientDialogOpener.h"

namespace orun {
namespace {

// A modal dialog of type Dialog over the session as the dialogs see it.
template <typename Dialog>
std::function<void(wxWindow*)> Modal(CConsoleSession& session, CConsoleStore& store, CConsoleSettings& settings) {
  // Capturing a reference parameter by reference binds to the caller's object, so the function
  // stays usable after Modal has returned.
  return [&session, &store, &settings](wxWindow* parent) {
    // Declared before the dialog that uses it, so it is destroyed after the dialog.
    CConsoleDialogSession dialogSession(session);
    Dialog dialog(parent, store, dialogSession, settings);
    (void)dialog.Run();
  };
}

}  // namespace

ConsoleWindowOpeners MakeConsoleWindowOpeners(CConsoleSession& session, CConsoleStore& store,
                                              CConsoleSettings& settings, bool debugMode) {
  using L = CConsoleMainLogic;
  ConsoleWindowOpeners openers;
  // debugMode is captured by value, as the parameter itself ends with this call.
  openers[L::kClientConfiguration] = [&session, &store, &settings, debugMode](wxWindow* parent) {
    CConsoleConfigurationLink link(session);
    CWxClientDialogOpener dialogs(parent, session, store, settings, debugMode);
    CWxClientConfigurationDlg(parent, link, store, settings, dialogs).Run();
  };
  openers[L::kGroupConfiguration] = Modal<CGroupConfigurationDlg>(session, store, settings);
  openers[L::kRemoteConfiguration] = Modal<CRemoteConfigurationDlg>(session, store, settings);
  openers[L::kSystemSettings] = [&session, &store, &settings, debugMode](wxWindow* parent) {
    CConsoleRequests requests(session);
    // The trunking kind is asked for at each opening, not when the map is built.
    CSystemSettingsDlg dialog(parent, store, requests, settings, session.GetTrunkingKind(), debugMode);
    (void)dialog.Run();
  };
  openers[L::kUserInterfaceSettings] = [&session, &store](wxWindow* parent) {
    CConsoleRequests requests(session);
    CUserInterfaceSettingsDlg dialog(parent, store, requests);
    (void)dialog.Run();
  };
  return openers;
}

}  // namespace orun
