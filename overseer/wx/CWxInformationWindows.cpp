/*
 * Maps the main window's button ids to the windows behind them and opens them over one shared
 * server link. The modeless windows are given a callback that reports their closing, which Detach
 * can silence; the reports run modally and need none. Beside this, a timer polls the command files
 * for as long as the object lives, whether or not their window is open.
 */
#include "overseer/wx/CWxInformationWindows.h"

#include "overseer/CCommandFiles.h"
#include "overseer/CConsoleMainLogic.h"
#include "overseer/CConsoleStore.h"
#include "overseer/wx/CWxClientStatisticsDialog.h"
#include "overseer/wx/CWxCommandFilesDialog.h"
#include "overseer/wx/CWxLogViewDialog.h"
#include "overseer/wx/CWxReportsDialog.h"
#include "overseer/wx/CWxSipRegistrationsDialog.h"

namespace orun {

CWxInformationWindows::CWxInformationWindows(CConsoleSession& session, CConsoleStore& store,
                                             CConsoleSettings& settings, bool debugMode, CCommandFiles* commandFiles)
    : m_link(session), m_store(store), m_settings(settings), m_debug(debugMode), m_commandFiles(commandFiles) {
  // Without command files the timer never starts, which is why Notify can use the pointer
  // unchecked.
  if (m_commandFiles != nullptr) m_commandFilesTimer.Start(kCommandFilesTimerMs);
}

CWxInformationWindows::~CWxInformationWindows() { m_commandFilesTimer.Stop(); }

// Every tick looks for changed files, but processing waits until the link is logged in.
void CWxInformationWindows::CCommandFilesTimer::Notify() {
  CCommandFiles& files = *m_owner.m_commandFiles;
  files.CheckFileUpdates();
  if (m_owner.m_link.IsLoggedIn()) (void)files.CheckFileProcessing();
}

// The command files button depends on the folder at the moment of the call; the others listed are
// always available.
bool CWxInformationWindows::Has(int buttonId) const {
  using L = CConsoleMainLogic;
  if (buttonId == L::kCommandFiles) return m_commandFiles != nullptr && m_commandFiles->HasCommandFolder();
  return buttonId == L::kActivityLog || buttonId == L::kDebugLog || buttonId == L::kClientStatistics ||
         buttonId == L::kSipRegistrations || buttonId == L::kReports;
}

void CWxInformationWindows::Open(int buttonId, wxWindow* parent, std::function<void(int)> closed) {
  using L = CConsoleMainLogic;
  if (buttonId == L::kReports) {
    // ShowModal returns once the window is finished, so closed is not called for the reports.
    CWxReportsDialog reports(parent, m_link, m_store, m_settings);
    reports.ShowModal();
    return;
  }
  m_attached = true;
  // Reads m_attached when the window goes, not when it opens, so a later Detach still takes
  // effect. It does so through this, so the object must outlive the windows it opened.
  auto done = [this, closed = std::move(closed), buttonId] {
    if (m_attached) closed(buttonId);
  };
  wxDialog* window = nullptr;
  switch (buttonId) {
    case L::kActivityLog:
    case L::kDebugLog:
      window = new CWxLogViewDialog(parent, buttonId == L::kActivityLog ? LogViewKind::Activity : LogViewKind::Debug,
                                    m_link, m_store, m_settings, std::move(done));
      break;
    case L::kClientStatistics:
      window = new CWxClientStatisticsDialog(parent, m_link, m_store, m_settings, m_debug, std::move(done));
      break;
    case L::kCommandFiles:
      if (m_commandFiles == nullptr) return;
      window = new CWxCommandFilesDialog(parent, *m_commandFiles, m_settings, std::move(done));
      break;
    case L::kSipRegistrations:
      window = new CWxSipRegistrationsDialog(parent, m_link, m_store.SystemOptions(), m_settings, std::move(done));
      break;
    // Leaves before Show, as no window was made for this id.
    default: return;
  }
  window->Show();
}

}  // namespace orun
