/*
 * Puts a given start and stop function in a fixed order around one log pane. The pane is installed
 * before the start, so lines logged meanwhile reach it; on the way out it is closed first, then
 * the stop runs, then it is removed. The same way out serves a direct call and the destructor, and
 * a flag lets it run only once.
 */
#include "crossbar/CMainWindowLogic.h"

#include "common/base/MakerTexts.h"
#include "common/base/SystemTimerResolution.h"
#include "server/app/CApplication.h"
#include "server/app/CoreStandIns.h"

namespace orun {

CMainWindowLogic::CMainWindowLogic(CLogPane& pane, StartFunction start, StopFunction stop)
    : m_pane(pane), m_start(std::move(start)), m_stop(std::move(stop)) {}

CMainWindowLogic::~CMainWindowLogic() { OnDestroy(); }

std::string CMainWindowLogic::Title() { return std::string(kProductName) + " Crossbar"; }

std::string CMainWindowLogic::AboutCaption() { return "About " + Title(); }

std::string CMainWindowLogic::AboutVersionLine() { return Title() + " " + CrossbarVersionText(); }

std::vector<std::string> CMainWindowLogic::AboutMakerLines() {
  const MakerLines maker = GetMakerLines();
  return {maker.maker, maker.copyright, maker.legal, maker.support};
}

bool CMainWindowLogic::OnCreated() {
  InstallLogPane(&m_pane);
  m_started = m_start();
  return m_started;
}

bool CMainWindowLogic::OnCloseRequest(const AskFunction& ask) const { return ask(kQuitQuestion, Title()); }

void CMainWindowLogic::OnDestroy() {
  if (m_destroyed) return;
  m_destroyed = true;
  m_pane.SetClosing();
  // A start that returned false is not paired with a stop.
  if (m_started) m_stop();
  // Only now no thread can log into the pane any more.
  InstallLogPane(nullptr);
  SetSystemTimerResolution(0);
}

}  // namespace orun
