/*
 * Names the calling thread, first cutting the name to 15 bytes because pthread_setname_np rejects
 * longer ones outright.
 */
#include "platform/ThreadName.h"

#include <pthread.h>

#include <cstring>

namespace orun {

void NameCurrentThread(const char* name) {
  if (name == nullptr || *name == '\0') return;
  char kept[16];
  std::strncpy(kept, name, sizeof kept - 1);
  kept[sizeof kept - 1] = '\0';
  pthread_setname_np(pthread_self(), kept);
}

}  // namespace orun
