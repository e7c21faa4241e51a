/*
 * Formats a line on the stack and hands it to the installed hook, or to standard error.
 */
#include "platform/PlatformLog.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>

namespace orun {
namespace {

std::atomic<PlatformLogHook> g_hook{nullptr};

}  // namespace

void SetPlatformLogHook(PlatformLogHook hook) { g_hook.store(hook, std::memory_order_release); }

void PlatformLog(const char* format, ...) {
  char line[1000];
  va_list args;
  va_start(args, format);
  // Longer text is cut to 999 characters.
  std::vsnprintf(line, sizeof line, format, args);
  va_end(args);
  // Loaded once, so the pointer tested is the one called.
  if (PlatformLogHook hook = g_hook.load(std::memory_order_acquire)) {
    hook(line);
  } else {
    std::fprintf(stderr, "%s\n", line);
  }
}

}  // namespace orun
