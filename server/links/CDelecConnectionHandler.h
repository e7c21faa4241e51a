#pragma once
// One Delec panel channel: its thread and its TCP connection to the matrix
// at base port + channel. While the channel's trunk device is online it
// connects (the link's first channel alone until one channel of the link is
// up), runs the connection until the matrix stays silent for 10 s, the
// device goes offline, a send fails or a stop comes, and tries again 1 s
// later. The thread sleeps in poll on its socket and its wake-up descriptor
// until the nearest timer; while it waits to connect it sleeps until woken
// (online change of its device, a change of its link, a stop).
//
// Threads: the object's own thread runs everything but Wake, the key
// presses (KeyPress, from the sessions' threads under the channel table's
// lock) and Place/Name (constant once started). It deletes itself when its
// thread ends, after clearing its handler-table entry.
#include <cstdint>
#include <string>
#include <utility>

#include "common/base/CThread.h"
#include "common/net/CIpSocket2.h"
#include "common/net/CMessageFifo.h"
#include "platform/CWakeFd.h"
#include "server/links/CDelecChannelProtocol.h"
#include "server/links/CDelecFrameParser.h"

namespace orun {

class CDelecChannelTable;
struct SessionEnvironment;

inline constexpr std::uint32_t kDelecReceiveTimeoutMs = 10000;
inline constexpr std::uint32_t kDelecRetryMs = 1000;

struct DelecEndpoints {
  std::uint32_t localAddressHost = 0;
  std::uint32_t oratisAddressHost = 0;
  std::uint16_t basePort = 0;
};

class CDelecConnectionHandler final : public CThread {
 public:
  // tableIndex: the handler-table index (the panel client's).
  CDelecConnectionHandler(const DelecChannelPlace& place, const DelecEndpoints& endpoints, int tableIndex,
                          const SessionEnvironment& environment, CDelecChannelTable& table);
  ~CDelecConnectionHandler() override;

  const DelecChannelPlace& Place() const { return m_protocol.Place(); }
  const std::string& Name() const { return m_protocol.Name(); }
  // Before Start: the name every trace line begins with.
  void SetName(std::string name) { m_protocol.SetName(std::move(name)); }
  void Wake() { m_wake.Signal(); }
  // Sessions' threads: sets or clears the key's talk or listen bit, traced
  // with `what`, and sends the key's state.
  void KeyPress(int layer, int key, std::uint8_t bit, bool on, const char* what);
  // Sessions' threads at a logout: clears the key's listen bit and sends the key's state.
  void ReleaseListen(int layer, int key) {
    if (m_protocol.SetKeyState(layer, key, kDelecKeyListen, false)) m_protocol.SendKeyMessage(layer, key);
  }
  // Tests: the receive time-out (10,000 ms).
  void SetReceiveTimeoutMs(std::uint32_t ms) { m_receiveTimeoutMs = ms; }

 protected:
  void Thread() override;
  void OnStopRequested() override { Wake(); }

 private:
  bool Stopping() const;
  bool TrunkDeviceOnline() const;
  // Sleeps until woken or timeoutMs (negative: no limit) passes.
  void WaitForWake(int timeoutMs);
  void RunConnection();
  void BeginConnection();
  void EndConnection();
  // Receives once; false when the connection ended.
  bool ReceiveOnce(CTimeout& receiveTimeout);
  // Frames and sends the outbox, or every queued message; false when the connection ended.
  bool SendOwn(const CTimeout& receiveTimeout);
  bool SendQueued(const CTimeout& receiveTimeout);
  bool SendFrame(std::uint8_t id, const std::uint8_t* payload, std::size_t bytes, const CTimeout& receiveTimeout);
  bool SendAll(const std::uint8_t* data, int bytes, const CTimeout& receiveTimeout);
  void SetPanelLabelDisabled(bool disabled);
  std::uint32_t Code() const;

  const DelecEndpoints m_endpoints;
  const int m_tableIndex;
  const SessionEnvironment& m_environment;
  CDelecChannelTable& m_table;
  CMessageFifo m_queue{kHandlerQueueCapacity};
  CDelecChannelProtocol m_protocol;
  CWakeFd m_wake;
  CIpSocket2 m_socket;
  CDelecFrameParser m_parser;
  std::uint8_t m_sequence = 0;  // last sequence number sent
  std::uint32_t m_receiveTimeoutMs = kDelecReceiveTimeoutMs;
};

}  // namespace orun
