#pragma once
// A simulated tally display: it connects to Crossbar's data port, names
// itself with the tally application id and a chosen packed version (as a
// compatibility request), sends a keep-alive after 1,250 ms of its own
// silence when asked to, and records every frame it receives.
//
// Threads: a reader thread of its own receives, records and sends the
// keep-alives; the owner's calls take the mutex that guards the frames and
// the socket's sends. The destructor closes and joins.
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/CWakeFd.h"

namespace orun {

struct TallyFrame {
  std::uint16_t id = 0;
  std::uint16_t parameter = 0;
  std::vector<std::uint8_t> payload;
};

struct TallyDisplayOptions {
  std::string host = "127.0.0.1";
  std::uint16_t port = 0;
  std::uint32_t packedVersion = 0;
  bool keepAlives = false;
  // Called on the reader thread for every frame received (after recording it).
  std::function<void(const TallyFrame&)> onFrame;
};

class CTallyDisplay {
 public:
  static constexpr int kKeepAliveMs = 1250;
  static constexpr std::size_t kReceiveBufferBytes = 100000;

  explicit CTallyDisplay(TallyDisplayOptions options) : m_options(std::move(options)) {}
  ~CTallyDisplay();
  CTallyDisplay(const CTallyDisplay&) = delete;
  CTallyDisplay& operator=(const CTallyDisplay&) = delete;

  // Connects, sends the identity and starts the reader; false on failure.
  bool Connect();
  // One framed message.
  bool Send(std::uint16_t id, std::uint16_t parameter, const std::vector<std::uint8_t>& payload = {});
  void Close();

  std::vector<TallyFrame> Frames() const;
  // Waits until done(frames) holds or timeoutMs pass; true when it holds.
  bool WaitFor(const std::function<bool(const std::vector<TallyFrame>&)>& done, int timeoutMs) const;
  // True once the server closed the link (or it broke).
  bool IsClosed() const;
  // Waits until the link is closed or timeoutMs pass; true when it is.
  bool WaitClosed(int timeoutMs) const;

 private:
  void Read();
  bool SendBytes(const std::uint8_t* data, std::size_t size);  // under m_mutex

  TallyDisplayOptions m_options;
  int m_fd = -1;
  CWakeFd m_stop;
  std::thread m_reader;
  mutable std::mutex m_mutex;
  mutable std::condition_variable m_changed;
  std::vector<TallyFrame> m_frames;  // guarded by m_mutex
  bool m_closed = false;             // guarded by m_mutex
  std::uint64_t m_lastSendMs = 0;    // guarded by m_mutex
};

}  // namespace orun
