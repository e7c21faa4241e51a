#pragma once
// The media thread of the RTSP tests: a GLib context of its own, iterated by
// one thread, and a way to run a step on it and wait for the step.
#include <glib.h>
#include <gtest/gtest.h>

#include <functional>
#include <future>
#include <memory>
#include <thread>

#include "tests/support/Sanitizers.h"

namespace orun::test {

class CMediaThread {
 public:
  CMediaThread() : m_context(g_main_context_new()), m_loop(g_main_loop_new(m_context, FALSE)) {
    m_thread = std::thread([this] { g_main_loop_run(m_loop); });
  }
  ~CMediaThread() {
    Run([this] { g_main_loop_quit(m_loop); });
    m_thread.join();
    g_main_loop_unref(m_loop);
    g_main_context_unref(m_context);
  }
  GMainContext* Context() const { return m_context; }
  // Runs step on the media thread and waits for it.
  void Run(std::function<void()> step) {
    std::promise<void> done;
    struct Call {
      std::function<void()> step;
      std::promise<void>* done;
    };
    auto* call = new Call{std::move(step), &done};
    g_main_context_invoke(m_context, [](gpointer data) -> gboolean {
      std::unique_ptr<Call> c(static_cast<Call*>(data));
      c->step();
      c->done->set_value();
      return G_SOURCE_REMOVE;
    }, call);
    done.get_future().wait();
  }

 private:
  GMainContext* m_context;
  GMainLoop* m_loop;
  std::thread m_thread;
};

}  // namespace orun::test
