#pragma once
// One reliable-UDP conversation seen from the far side: it accepts a START,
// answers START/ACK, takes UP/ACK, acknowledges DATA and NOP at once (when
// told to) and can send DATA of its own. Every datagram it receives is
// logged with its arrival time, so tests can measure the other side's timers.
//
// Threads: the peer's own receive thread; every public method may be called
// from any other thread.
#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace orun::rudppeer {

struct LoggedMessage {
  std::uint64_t at_ms;  // steady clock, when the datagram reached the socket
  std::uint8_t dest, src, flags;
  std::uint16_t seqno, ackno;
  std::uint8_t window;
  std::string payload;
};

class CRudpPeer {
 public:
  CRudpPeer() = default;
  ~CRudpPeer();
  CRudpPeer(const CRudpPeer&) = delete;
  CRudpPeer& operator=(const CRudpPeer&) = delete;

  // Binds 127.0.0.1:port (0 = any) and starts receiving; false on failure.
  bool Open(std::uint16_t port, std::uint8_t my_id, std::uint8_t my_service);
  void Close();
  std::uint16_t Port() const { return m_port; }

  // Off: nothing is answered (the handshake and acknowledgements stop).
  void SetAnswering(bool on) { m_answering = on; }
  bool IsUp() const { return m_up; }
  // Sends one DATA; false when not up.
  bool SendData(const std::string& payload);

  std::vector<LoggedMessage> Log() const;
  std::vector<std::string> Received() const;
  static std::uint64_t NowMs();

 private:
  void Run();
  void Handle(const LoggedMessage& m);
  void Send(std::uint8_t flags, std::uint16_t seqno, const std::string& payload = {});

  int m_fd = -1;
  std::uint16_t m_port = 0;
  std::uint8_t m_id = 0, m_service = 0;
  std::atomic<bool> m_stop{false}, m_answering{true}, m_up{false};
  std::thread m_thread;
  mutable std::mutex m_mutex;  // guards everything below
  std::vector<LoggedMessage> m_log;
  std::vector<std::string> m_received;
  std::uint32_t m_peer_ip = 0;
  std::uint16_t m_peer_port = 0;
  std::uint8_t m_peer_id = 0;
  std::uint16_t m_my_seq = 0;     // last number this side used
  std::uint16_t m_their_seq = 0;  // last in-order number received
};

}  // namespace orun::rudppeer
