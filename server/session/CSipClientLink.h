#pragma once
// A session's link to the SIP client that runs its label, if any: other
// threads ask that client to stop or to end its call, and wake it when they
// change what it watches (interface activation, disconnect request, dial
// string). The client attaches itself when its thread starts and detaches
// as its last step, so nobody reaches a client that has gone.
//
// Threads: any thread; one small mutex covers the pointer and every call
// through it (the client's methods only raise flags and signal).
#include <condition_variable>
#include <mutex>

namespace orun {

class ISipClientControl {
 public:
  virtual ~ISipClientControl() = default;
  virtual void RequestStop() = 0;
  virtual void RequestEndSession() = 0;
  virtual void Wake() = 0;
};

class CSipClientLink {
 public:
  // False when another client is attached.
  bool Attach(ISipClientControl* client);
  void Detach(ISipClientControl* client);
  bool IsAttached() const;
  // False when no client is attached.
  bool RequestStop();
  bool RequestEndSession();
  void Wake();
  // Waits until no client is attached, at most timeoutMs; true when none is.
  bool WaitDetached(int timeoutMs) const;

 private:
  mutable std::mutex m_mutex;
  mutable std::condition_variable m_detached;
  ISipClientControl* m_client = nullptr;
};

}  // namespace orun
