/*
 * Parks the thread on its stop signal and rechecks the stop flag after each wake-up.
 */
#include "server/app/CStandInThread.h"

namespace orun {

void CStandInThread::Thread() {
  while (!IsStopRequested()) m_stop.Wait();
}

}  // namespace orun
