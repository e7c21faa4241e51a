#pragma once
// Answers held back for a while (HeldAnswer.h), sent by one thread of their
// own when due, so that a delayed refusal holds no worker of the HTTP
// server: the connection, its answer's bytes and a finish step wait here,
// the connection still counted against its address's bound. When due, the
// bytes are written (a short answer that fits the socket's buffer: a write
// waits at most 100 ms) and the finish step closes the connection.
//
// Threads: Hand on the server's workers; the sending thread owns the rest.
// The destructor sends every answer still held at once and joins the thread.
#include <openssl/ssl.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace orun {

class CHeldAnswers {
 public:
  using Clock = std::chrono::steady_clock;
  // Closes the connection (and frees what it holds) once its answer went.
  using Finish = std::function<void()>;

  CHeldAnswers();
  ~CHeldAnswers();
  CHeldAnswers(const CHeldAnswers&) = delete;
  CHeldAnswers& operator=(const CHeldAnswers&) = delete;

  // socket (non-blocking) and ssl (null: plain) stay open until finish.
  void Hand(int socket, SSL* ssl, std::string answer, Clock::time_point due, Finish finish);

 private:
  struct Held {
    int socket;
    SSL* ssl;
    std::string answer;
    Clock::time_point due;
    Finish finish;
  };

  void Run();
  static void Send(Held& held);

  std::mutex m_mutex;
  std::condition_variable m_wake;
  std::vector<Held> m_held;  // guarded by m_mutex
  bool m_stopping = false;   // guarded by m_mutex
  std::thread m_thread;      // after the state it uses
};

}  // namespace orun
