#pragma once
// The calling thread's name as profilers, top and /proc/PID/task/*/comm show
// it, so the time of pooled threads can be read per role.

namespace orun {

// Names the calling thread; Linux keeps the first 15 characters.
void NameCurrentThread(const char* name);

}  // namespace orun
