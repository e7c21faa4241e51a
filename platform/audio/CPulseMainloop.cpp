#include "platform/audio/CPulseMainloop.h"

#include <pulse/operation.h>

namespace orun {

CPulseMainloop::CPulseMainloop() : m_loop(pa_threaded_mainloop_new()) {
  m_running = m_loop && pa_threaded_mainloop_start(m_loop) == 0;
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
