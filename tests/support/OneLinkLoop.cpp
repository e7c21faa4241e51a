/*
 * Narrows the calling thread to the lowest-numbered core it may use, restores its saved set of
 * cores at the end, and counts link loops by thread name through /proc.
 */
#include "tests/support/OneLinkLoop.h"

#include <dirent.h>

#include <fstream>
#include <string>

namespace orun::test {

COneLinkLoop::COneLinkLoop() {
  CPU_ZERO(&m_saved);
  if (sched_getaffinity(0, sizeof m_saved, &m_saved) != 0) return;
  for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
    if (!CPU_ISSET(cpu, &m_saved)) continue;
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(cpu, &one);
    m_pinned = sched_setaffinity(0, sizeof one, &one) == 0;
    return;
  }
}

COneLinkLoop::~COneLinkLoop() {
  // Affinity is per thread, so this must run on the thread that made the object; threads started
  // meanwhile keep their single core.
  if (m_pinned) (void)sched_setaffinity(0, sizeof m_saved, &m_saved);
}

bool COneLinkLoop::IsOnlyLinkLoop() {
  DIR* tasks = opendir("/proc/self/task");
  if (tasks == nullptr) return false;
  int loops = 0;
  while (const dirent* task = readdir(tasks)) {
    if (task->d_name[0] == '.') continue;
    std::ifstream comm(std::string("/proc/self/task/") + task->d_name + "/comm");
    std::string name;
    if (std::getline(comm, name) && name.rfind("Link Loop", 0) == 0) ++loops;
  }
  closedir(tasks);
  return loops == 1;
}

}  // namespace orun::test
