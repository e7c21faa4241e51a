/*
 * Keeps the one process-wide pointer to the application's control interface, published with
 * release and read with acquire.
 */
#include "server/app/ServerControl.h"

#include <atomic>

namespace orun {
namespace {

std::atomic<IServerControl*> g_control{nullptr};

}  // namespace

IServerControl* PublishedServerControl() { return g_control.load(std::memory_order_acquire); }

void PublishServerControl(IServerControl* control) { g_control.store(control, std::memory_order_release); }

void UnpublishServerControl(IServerControl* control) {
  // A copy, because a failed exchange overwrites it. If B was published after A, unpublishing A
  // leaves B in place.
  IServerControl* expected = control;
  g_control.compare_exchange_strong(expected, nullptr, std::memory_order_acq_rel);
}

}  // namespace orun
