#include "server/app/CStandInThread.h"

#include "platform/Clock.h"

namespace orun {

void CStandInThread::Thread() {
  while (!IsStopRequested()) SleepMs(1);
}

}  // namespace orun
