/*
 * Keeps one delay per thread: setting overwrites it, reading leaves it, and taking resets it to
 * zero.
 */
#include "server/web/HeldAnswer.h"

namespace orun {
namespace {

thread_local std::uint32_t t_heldMs = 0;

}  // namespace

void HoldThisAnswer(std::uint32_t delayMs) { t_heldMs = delayMs; }

std::uint32_t HeldAnswerDelayMs() { return t_heldMs; }

std::uint32_t TakeHeldAnswerDelayMs() {
  const std::uint32_t delay = t_heldMs;
  t_heldMs = 0;
  return delay;
}

}  // namespace orun
