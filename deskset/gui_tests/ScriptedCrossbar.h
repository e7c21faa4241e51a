#pragma once
// Crossbar's side of a real deskset's link, scripted: it serves one login at
// a time (handshake, the client's system options, client options, labels,
// selector assignments and online clients, the audio path test), then keeps
// the link alive and drains what the panel sends until it is dropped, as a
// lost server would be. Deskset then logs in again by itself, and the next
// login may carry other settings.
//
// Threads: each login is served on a thread of the peer's own.
#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/RawTcpPeer.h"
#include "tests/support/UdpTestPeer.h"

namespace orun::test {

// A local client on a listen selector, online.
struct ScriptedSelectorClient {
  int client = 0;
  int clientType = 0;
  std::int16_t labelId = 0;
  std::string name;
};

struct ScriptedCrossbarSetup {
  int ownClient = 4;
  std::uint16_t rtspPort = 0;           // IP_PORT_FOR_LUMICAST_RTSP
  std::uint16_t httpPort = 0;           // IP_PORT_FOR_LUMICAST_RTSP_AND_RTP_OVER_HTTP
  std::uint8_t streamingMethod = 0;     // this client's RTSP_STREAMING_METHOD
  std::uint32_t geoMappingAddress = 0;  // network order
  std::uint16_t geoMappingPort = 0;
  std::uint16_t panelButtons = 0;  // bit n enables panel button n
  std::vector<ScriptedSelectorClient> selectors;
};

class CScriptedCrossbar {
 public:
  CScriptedCrossbar();
  ~CScriptedCrossbar();
  CScriptedCrossbar(const CScriptedCrossbar&) = delete;
  CScriptedCrossbar& operator=(const CScriptedCrossbar&) = delete;

  std::uint16_t Port() const { return m_port; }
  // Serves the next login with setup; the link stays up until Drop.
  void ServeLogin(const ScriptedCrossbarSetup& setup);
  // Whether the login came through its audio path test within timeoutMs.
  bool WaitLoggedIn(int timeoutMs);
  // Closes the link and waits for the serving thread.
  void Drop();
  // What went wrong in the script, empty when nothing did.
  std::string Failure() const;

 private:
  void Serve(ScriptedCrossbarSetup setup);
  bool Script(const ScriptedCrossbarSetup& setup);
  bool Expect(std::uint16_t id);
  bool Send(std::uint16_t id, std::uint16_t parameter, const std::vector<std::uint8_t>& payload = {});
  void KeepAlive();
  void Fail(const std::string& what);

  CRawTcpPeer m_link;
  CUdpTestPeer m_audio;
  std::uint16_t m_port = 0;
  std::vector<std::uint8_t> m_pending;
  std::thread m_thread;
  std::atomic<bool> m_stop{false};
  std::atomic<bool> m_loggedIn{false};
  mutable std::mutex m_mutex;
  std::string m_failure;
};

}  // namespace orun::test
