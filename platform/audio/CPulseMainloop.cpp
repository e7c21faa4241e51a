#include "platform/audio/CPulseMainloop.h"

#include <pthread.h>
#include <pulse/mainloop-api.h>
#include <pulse/operation.h>
#include <sched.h>
#include <sys/resource.h>
#include <unistd.h>

namespace orun {
namespace {

// Runs on the event thread. It carries every stream's samples between the
// sound server and the audio threads, which run at real-time priority: at
// normal priority a loaded machine left it waiting, and captured samples came
// in bursts and played ones late. One step below the audio threads, as they
// wake it; the best nice value where real time is not permitted.
void RaiseEventThread(pa_mainloop_api*, void*) {
  sched_param param{};
  param.sched_priority = sched_get_priority_max(SCHED_FIFO) - 1;
  if (pthread_setschedparam(pthread_self(), SCHED_FIFO, &param) == 0) return;
  (void)setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), -10);
}

}  // namespace

CPulseMainloop::CPulseMainloop() : m_loop(pa_threaded_mainloop_new()) {
  m_running = m_loop && pa_threaded_mainloop_start(m_loop) == 0;
  if (m_running) {
    CLock lock(*this);
    pa_mainloop_api_once(Api(), &RaiseEventThread, nullptr);
  }
}

CPulseMainloop::~CPulseMainloop() {
  if (!m_loop) return;
  if (m_running) pa_threaded_mainloop_stop(m_loop);
  pa_threaded_mainloop_free(m_loop);
}

pa_mainloop_api* CPulseMainloop::Api() const { return pa_threaded_mainloop_get_api(m_loop); }

bool CPulseMainloop::WaitOperation(pa_operation* operation) {
  if (!operation) return false;
  while (pa_operation_get_state(operation) == PA_OPERATION_RUNNING) Wait();
  const bool done = pa_operation_get_state(operation) == PA_OPERATION_DONE;
  pa_operation_unref(operation);
  return done;
}

}  // namespace orun
