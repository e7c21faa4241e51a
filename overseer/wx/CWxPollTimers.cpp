/*
 * Starts and stops three repeating timers together; each sends its ticks to the owner under its
 * own CPollCycle id, which tells them apart.
 */
#include "overseer/wx/CWxPollTimers.h"

#include "overseer/CPollCycle.h"

namespace orun {

CWxPollTimers::CWxPollTimers(wxEvtHandler* owner)
    : m_ask(owner, CPollCycle::kAskTimer), m_rest(owner, CPollCycle::kRestTimer), m_link(owner, CPollCycle::kLinkTimer) {}

void CWxPollTimers::Start() {
  m_ask.Start(CPollCycle::kAskTimerMs);
  m_rest.Start(CPollCycle::kRestTimerMs);
  m_link.Start(CPollCycle::kLinkTimerMs);
}

void CWxPollTimers::Stop() {
  m_ask.Stop();
  m_rest.Stop();
  m_link.Stop();
}

}  // namespace orun
