#pragma once
#include <cstdio>

#include "platform/ThreadName.h"

namespace orun {

// Names the calling pooled audio worker "role-index" (audio-rx-0,
// audio-tx-1): without it every worker shows its creator's name, so a
// profile or the per-thread times in /proc could not tell the pools apart.
inline void NameAudioWorker(const char* role, int index) {
  char name[16];
  std::snprintf(name, sizeof name, "%s-%d", role, index);
  NameCurrentThread(name);
}

}  // namespace orun
