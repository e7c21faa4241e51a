#pragma once
// The platform layer reports through this hook, so it never depends on the
// trace above it. Programs get the trace installed by linking it; without a
// hook lines go to standard error.

#define ORUN_PRINTF(fmtIndex, argIndex) __attribute__((format(printf, fmtIndex, argIndex)))

namespace orun {

using PlatformLogHook = void (*)(const char* line);

void SetPlatformLogHook(PlatformLogHook hook);
void PlatformLog(const char* format, ...) ORUN_PRINTF(1, 2);

}  // namespace orun
