/*
 * Builds the long-lived objects in OnInit, runs one window after another in OnRun and takes the
 * objects down in OnExit. Each object is made from earlier ones, so the order of creation, and its
 * reverse at the end, matters. OnRun and the stop handling share m_stopRequested, which ends the
 * loop, and m_stopWindow, which ends whichever window is running.
 */
#include "overseer/wx/COverseerApp.h"

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "client/ClientDebugLog.h"
#include "client/UpdateInstallerArguments.h"
#include "client/wx/CWxModalStop.h"
#include "common/log/DebugLog.h"
#include "overseer/CCommandFiles.h"
#include "overseer/CConsoleSession.h"
#include "overseer/CConsoleViewLink.h"
#include "overseer/CConsoleSettings.h"
#include "overseer/CConsoleStore.h"
#include "overseer/ConsoleIdentity.h"
#include "overseer/wx/CWxConsoleLoginDialog.h"
#include "overseer/wx/CWxConsoleMainDialog.h"
#include "overseer/wx/CWxInformationWindows.h"
#include "overseer/wx/ConsoleWindowOpeners.h"
#include "platform/CStopSignalWatcher.h"

namespace orun {
// Defined here and not in the header, where the classes held by unique_ptr are only declared:
// destroying them needs their full definitions.
COverseerApp::COverseerApp() = default;
COverseerApp::~COverseerApp() = default;

bool COverseerApp::OnInit() {
  std::vector<std::string> arguments;
  for (int i = 0; i < argc; ++i) arguments.emplace_back(argv[i].utf8_str());
  m_commandLine = ParseConsoleCommandLine(arguments, TakeEnvironmentPassword());
  // The profile is chosen through a static call, before the settings object is made. A failure
  // here is only reported, and startup goes on.
  if (!CConsoleSettings::SelectProfile(m_commandLine.profile))
    std::fprintf(stderr, "Overseer: the settings can be neither read nor written; defaults apply\n");
  m_settings = std::make_unique<CConsoleSettings>();
  WriteCommandLineSettings(m_commandLine, *m_settings);
  std::string error;
  // Returning false from OnInit makes the toolkit end the program without calling OnRun.
  if (!m_settings->ApplyKeySettings(error)) {
    std::fprintf(stderr, "Overseer: %s\n", error.c_str());
    return false;
  }
  // The debug log file for the whole run, in the program's data folder.
  if (m_commandLine.debugLog) (void)OpenClientDebugLog("overseer", "Overseer");
  m_store = std::make_unique<CConsoleStore>();
  m_session = std::make_unique<CConsoleSession>(*m_store, *m_settings,
                                                ConsoleProgramIdentity(RelaunchCommandLine(m_commandLine)));
  m_session->SetWake([this] { CallAfter([this] { m_session->ProcessMessages(); }); });
  m_commandLink = std::make_unique<CConsoleViewLink>(*m_session);
  m_commandFiles = std::make_unique<CCommandFiles>(CCommandFiles::DefaultFolder(), *m_commandLink, *m_store);
  // m_stopWindow is empty between windows, hence the test; the loop in OnRun then ends through
  // m_stopRequested.
  m_modalStop = std::make_unique<CWxModalStop>([this] {
    if (m_stopWindow) m_stopWindow();
  });
  m_stopSignals = std::make_unique<CStopSignalWatcher>([this] {
    CallAfter([this] {
      m_stopRequested = true;
      m_modalStop->Request();
    });
  });
  return true;
}

int COverseerApp::OnRun() {
  bool firstWindow = true;
  while (!m_stopRequested) {
    bool loggedIn = false;
    {
      // The inner block destroys the login window before the main window is built. m_stopWindow
      // refers to this local object, so it must be emptied before the block ends.
      CWxConsoleLoginDialog login(*m_session, *m_settings, m_commandLine.LoginGiven(), m_commandLine.ServerGiven());
      m_stopWindow = [&login] { login.Stop(); };
      loggedIn = login.Run(firstWindow);
      m_stopWindow = nullptr;
    }
    // A stop can arrive while a login is succeeding, so success alone must not open the main
    // window.
    if (!loggedIn || m_stopRequested) break;
    // Declared before the main window, which keeps a pointer to it, so that it is destroyed after
    // it.
    CWxInformationWindows informationWindows(*m_session, *m_store, *m_settings, m_commandLine.debug,
                                             m_commandFiles.get());
    CWxConsoleMainDialog main(*m_session, *m_store, *m_settings,
                              MakeConsoleWindowOpeners(*m_session, *m_store, *m_settings, m_commandLine.debug),
                              m_session->HasTrunking(), m_commandLine.debug, &informationWindows);
    m_stopWindow = [&main] { main.Stop(); };
    const bool logout = main.Run();
    m_stopWindow = nullptr;
    if (!logout) break;
  }
  return 0;
}

// The signal watcher goes first, so that no new stop request is posted while the rest is taken
// down. The command files go before the link and store they were made from, and the session before
// the store and settings.
int COverseerApp::OnExit() {
  m_stopSignals.reset();
  m_modalStop.reset();
  m_commandFiles.reset();
  m_commandLink.reset();
  m_session.reset();  // logs out and waits for the link's thread
  m_store.reset();
  m_settings.reset();
  if (m_commandLine.debugLog) CloseDebugLog();
  return wxApp::OnExit();
}

}  // namespace orun
