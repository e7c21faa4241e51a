#pragma once
// Finds the address a STUN server sees for a UDP port of ours: three
// binding tests 2,000 ms apart from a socket on that port; the port is then
// given to the SIP transport, whose mapping at the NAT is the same.
//
// Threads: the SIP loop only.
#include <cstdint>
#include <functional>

#include "server/sip/LibreHeaders.h"

namespace orun {

class CStunProbe {
 public:
  // mapped: the address the server saw, or nullptr after three tests
  // without an answer.
  using Done = std::function<void(const sa* mapped)>;

  CStunProbe() = default;
  ~CStunProbe();
  CStunProbe(const CStunProbe&) = delete;
  CStunProbe& operator=(const CStunProbe&) = delete;

  // Binds local (port 0: a free one) and sends the first test.
  int Start(const sa& local, const sa& server, Done done);
  std::uint16_t Port() const { return m_port; }
  // Frees the socket and stops the tests (no Done after it).
  void Close();

 private:
  static void OnReceive(const sa* source, mbuf* mb, void* arg);
  static void OnResponse(int err, std::uint16_t code, const char* reason, const stun_msg* msg, void* arg);
  static void OnTimer(void* arg);
  void SendTest();
  void Finish(const sa* mapped);

  udp_sock* m_socket = nullptr;
  stun* m_stun = nullptr;
  stun_ctrans* m_test = nullptr;
  tmr m_timer{};
  sa m_server{};
  Done m_done;
  int m_tests = 0;
  std::uint16_t m_port = 0;
};

}  // namespace orun
