#include "server/services/IApplicationControl.h"

#include "common/log/Trace.h"

namespace orun {
namespace {

std::atomic<IApplicationControl*> g_published{nullptr};

}  // namespace

void CStandInApplicationControl::RequestRestart(std::uint16_t pauseMs) {
  TracePrint("[Application]: restart requested (pause %u ms): no application running", static_cast<unsigned>(pauseMs));
  // Stored before the count is raised, so a reader that sees the new count also sees this pause or
  // a later one.
  m_lastPauseMs.store(pauseMs, std::memory_order_relaxed);
  m_restarts.fetch_add(1, std::memory_order_acq_rel);  // publishes the pause
}

CStandInApplicationControl& StandInApplicationControl() {
  static CStandInApplicationControl standIn;
  return standIn;
}

IApplicationControl& ApplicationControl() {
  IApplicationControl* control = g_published.load(std::memory_order_acquire);
  return control != nullptr ? *control : StandInApplicationControl();
}

void PublishApplicationControl(IApplicationControl* control) { g_published.store(control, std::memory_order_release); }

// Clears the pointer if it still holds this control; a late call for an old control leaves its
// successor published.
void UnpublishApplicationControl(IApplicationControl* control) {
  IApplicationControl* expected = control;
  g_published.compare_exchange_strong(expected, nullptr, std::memory_order_acq_rel);
}

}  // namespace orun
