#pragma once
// Crossbar's link loops are made at the process's first link, one per core
// the making thread may use. A test that needs its links on one loop holds
// a COneLinkLoop from before its first link: the thread that makes it (and
// every thread it starts, the listener included) runs on one core, so one
// loop is made. Loops made earlier in the process stay as they are, so the
// test asks IsOnlyLinkLoop once its links run.
#include <sched.h>

namespace orun::test {

class COneLinkLoop {
 public:
  COneLinkLoop();
  ~COneLinkLoop();
  COneLinkLoop(const COneLinkLoop&) = delete;
  COneLinkLoop& operator=(const COneLinkLoop&) = delete;

  // True when the process runs exactly one link loop.
  static bool IsOnlyLinkLoop();

 private:
  cpu_set_t m_saved;
  bool m_pinned = false;
};

}  // namespace orun::test
