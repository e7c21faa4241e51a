/*
 * Runs the thread of one Delec channel: it waits for its trunk device and its turn on the link,
 * connects, and exchanges frames until the connection fails or a stop is asked for. Received bytes
 * go through m_parser to m_protocol, whose replies and queued key messages are framed and sent
 * here. Both the waits and the sends end early through m_wake, which the message queue and the
 * channel table signal. A wake carries no reason, so each loop checks its conditions again.
 */
#include "server/links/CDelecConnectionHandler.h"

#include <algorithm>
#include <cerrno>
#include <climits>

#include "common/base/LittleEndian.h"
#include "common/log/Trace.h"
#include "common/log/TraceCode.h"
#include "platform/Ipv4Text.h"
#include "server/config/CConfigurationData.h"
#include "server/config/ConfigurationLock.h"
#include "server/links/CDelecChannelTable.h"
#include "server/session/CSessionTables.h"
#include "server/session/SessionEnvironment.h"

namespace orun {

namespace {

constexpr int kReceiveBytes = 253;
constexpr int kNoLimit = INT_MAX;
// Up to 384 channels run at once; each needs a few kilobytes of frames and a
// trace line, so a small stack keeps them from reserving 8 MB apiece.
constexpr std::size_t kChannelStackBytes = 256 * 1024;

std::string HostAddressText(std::uint32_t addressHost) {
  return Ipv4ToText(IpAddressRecord::FromHost(addressHost, 0).addressNet);
}

}  // namespace

CDelecConnectionHandler::CDelecConnectionHandler(const DelecChannelPlace& place, const DelecEndpoints& endpoints,
                                                 int tableIndex, const SessionEnvironment& environment,
                                                 CDelecChannelTable& table)
    : CThread("Delec Channel"),
      m_endpoints(endpoints),
      m_tableIndex(tableIndex),
      m_environment(environment),
      m_table(table),
      m_protocol(place, m_queue, environment) {
  // Lets a key message pushed by another thread interrupt the socket wait, instead of staying
  // queued until the next timer.
  m_queue.SetWake(&m_wake);
  SetStackSize(kChannelStackBytes);
}

CDelecConnectionHandler::~CDelecConnectionHandler() { m_queue.SetWake(nullptr); }

std::uint32_t CDelecConnectionHandler::Code() const {
  return TraceCode(kTraceDelecHandler, static_cast<std::uint32_t>(Place().panelClient));
}

bool CDelecConnectionHandler::Stopping() const {
  return IsStopRequested() || m_table.StopAll().load(std::memory_order_acquire);
}

bool CDelecConnectionHandler::TrunkDeviceOnline() const {
  // Without session tables the device counts as offline, so the thread never connects.
  return m_environment.tables && m_environment.tables->IsOnline(Place().trunkDevice);
}

// Waits on the wake signal alone, with no socket. The signal is cleared afterwards, so the caller
// has to test its condition again after returning.
void CDelecConnectionHandler::WaitForWake(int timeoutMs) {
  (void)WaitForSocket(-1, SocketInterest::Input, &m_wake, nullptr, timeoutMs);
  m_wake.Clear();
}

void CDelecConnectionHandler::KeyPress(int layer, int key, std::uint8_t bit, bool on, const char* what) {
  TraceInfo(Code(), "[%s]: %s ... Layer: %d, Key: %d", Name().c_str(), what, layer, key);
  // A key outside the tables is refused by SetKeyState, and then no message is queued. The state
  // is set first because SendKeyMessage reads it back.
  if (m_protocol.SetKeyState(layer, key, bit, on)) m_protocol.SendKeyMessage(layer, key);
}

void CDelecConnectionHandler::Thread() {
  const DelecChannelPlace& place = Place();
  // Each channel has its own port: channel 5 connects to basePort + 5.
  const int port = m_endpoints.basePort + place.channel;
  TraceInfo(Code(),
            "[%s]: DELEC Connection thread started ... Interface IP Address: %s:%d, DELEC IP Address: %s:%d",
            Name().c_str(), HostAddressText(m_endpoints.localAddressHost).c_str(), 0,
            HostAddressText(m_endpoints.oratisAddressHost).c_str(), port);
  while (!Stopping()) {
    if (!TrunkDeviceOnline()) {
      // Gives up the slot while the device is offline, so that a channel with another trunk device
      // can open the link.
      m_table.ReleaseFirstChannel(place.link, place.channel);
      WaitForWake(kNoLimit);  // an online change of the device wakes it
      continue;
    }
    const bool first = m_table.HoldFirstChannel(place.link, place.channel);
    // A channel without the slot goes on only when the link already has a connection. If channel 0
    // holds the slot, channel 1 waits until Established is at least 1. The holder keeps the slot
    // after a failed attempt and tries again itself.
    if (!first && m_table.Established(place.link) == 0) {
      WaitForWake(kNoLimit);  // the first channel's connection or release wakes it
      continue;
    }
    if (m_socket.ConnectTcp(m_endpoints.localAddressHost, 0, m_endpoints.oratisAddressHost,
                            static_cast<std::uint16_t>(port)) == 0) {
      TraceInfo(Code(), "[%s]: DELEC Connection established", Name().c_str());
      RunConnection();
    } else {
      TraceError(Code(), "[%s]: Failed to establish DELEC Connection ... Socket Error: %d", Name().c_str(), errno);
    }
    // The pause follows a lost connection as well as a failed attempt, so a matrix that closes at
    // once is not called in a tight loop. A wake can shorten it.
    if (!Stopping()) WaitForWake(static_cast<int>(kDelecRetryMs));
  }
  // The count is lowered last: once RunningThreads is back to 0, the threads have already left
  // their slots and table entries.
  m_table.ReleaseFirstChannel(place.link, place.channel);
  m_table.ClearHandler(m_tableIndex, this);
  m_table.ThreadOut();  // counted in by the trunking thread before the start
}

void CDelecConnectionHandler::SetPanelLabelDisabled(bool disabled) {
  CConfigurationData* configuration = m_environment.configuration;
  if (!configuration) return;
  CConfigurationEditLock lock(*configuration);
  configuration->SetLabelDisabled(Place().panelClient, disabled);
}

void CDelecConnectionHandler::BeginConnection() {
  const int link = Place().link;
  // Only the link's first connection reports the system as connected, under number 64 + link, so
  // 66 for link 2. EndConnection withdraws it with the last one.
  if (m_table.ChannelUp(link) && m_environment.tables)
    m_environment.tables->SetRemoteSystemConnected(kDelecSystemConnectionBase + link, true);
  SetPanelLabelDisabled(false);
  m_sequence = 0;
  // Drops a frame left half read by the previous connection, whose bytes would otherwise be joined
  // to the new stream.
  m_parser.Reset();
  m_queue.Enable();
  m_protocol.OnConnected();
}

void CDelecConnectionHandler::EndConnection() {
  m_protocol.OnDisconnected();
  m_queue.DisableAndFlush();
  m_socket.Close();
  SetPanelLabelDisabled(true);
  const int link = Place().link;
  if (m_table.ChannelDown(link) && m_environment.tables)
    m_environment.tables->SetRemoteSystemConnected(kDelecSystemConnectionBase + link, false);
}

// Every way out of the loop leads to EndConnection, which must run once for each BeginConnection.
// A return from inside the loop would leave the link's established count too high and the panel
// label enabled.
void CDelecConnectionHandler::RunConnection() {
  BeginConnection();
  CTimeout receiveTimeout(m_receiveTimeoutMs);
  while (!Stopping()) {
    if (!TrunkDeviceOnline()) {
      TraceInfo(Code(), "[%s]: Closing connection due to disconnect of associated Delec Trunk!", Name().c_str());
      break;
    }
    if (receiveTimeout.IsExpired()) {
      TraceInfo(Code(), "[%s]: Closing connection due to communication timeout!", Name().c_str());
      break;
    }
    const std::uint64_t left = m_receiveTimeoutMs - receiveTimeout.GetElapsed();
    // Sleeps until the receive time-out or the next protocol timer, whichever is sooner: with 2000
    // ms left and a ping due in 300 ms, it waits 300.
    const std::uint32_t wait = std::min<std::uint64_t>(left, m_protocol.MsUntilNextTimer());
    const SocketWait woke = WaitForSocket(m_socket.GetHandle(), SocketInterest::Input, &m_wake, nullptr,
                                          static_cast<int>(wait));
    if (woke == SocketWait::Woken) m_wake.Clear();
    if (woke == SocketWait::SocketReady && !ReceiveOnce(receiveTimeout)) break;
    m_protocol.RunTimers();
    if (!SendOwn(receiveTimeout)) break;
    if (!m_queue.HasMessages()) continue;
    // The wake-ups of what is queued now are consumed before it is sent; a
    // push after this signals again.
    m_wake.Clear();
    if (!SendQueued(receiveTimeout)) break;
  }
  EndConnection();
}

// Returns false when the connection has to end. One read may hold several frames or part of one;
// the parser keeps the rest for the next read.
bool CDelecConnectionHandler::ReceiveOnce(CTimeout& receiveTimeout) {
  std::uint8_t buffer[kReceiveBytes];
  const int received = m_socket.Receive(buffer, sizeof buffer);
  // A wait may report a socket that has nothing to read, so this is not an error.
  if (received == -kSocketErrorWouldBlock) return true;
  if (received < 0) {
    TraceError(Code(), "[%s]: Socket receive error: %d", Name().c_str(), -received);
    return false;
  }
  if (received == 0) return false;  // the matrix closed
  for (int i = 0; i < received; ++i) {
    if (!m_parser.PushByte(buffer[i])) continue;
    m_protocol.OnFrame(m_parser.Frame());
    // Only a complete frame renews the time-out; bytes that never form one do not keep the
    // connection open. A frame with a wrong LRC still counts, as OnFrame has to answer it.
    receiveTimeout.Restart();
  }
  return true;
}

bool CDelecConnectionHandler::SendFrame(std::uint8_t id, const std::uint8_t* payload, std::size_t bytes,
                                        const CTimeout& receiveTimeout) {
  std::uint8_t frame[kDelecMaxFrameBytes];
  const bool ack = id == kDelecAcknowledge;
  // Acknowledgements go out with sequence 0 and do not advance the counter, so the numbers of the
  // other messages stay consecutive.
  if (!ack) m_sequence = NextDelecSequence(m_sequence);
  const std::size_t length = EncodeDelecFrame(ack ? 0 : m_sequence, id, payload, bytes, frame, sizeof frame);
  // A length of 0 means there is nothing to send; the message is skipped and the connection kept.
  return length == 0 || SendAll(frame, static_cast<int>(length), receiveTimeout);
}

bool CDelecConnectionHandler::SendOwn(const CTimeout& receiveTimeout) {
  for (std::size_t i = 0; i < m_protocol.OwnCount(); ++i) {
    const CDelecChannelProtocol::OwnMessage& own = m_protocol.Own(i);
    if (!SendFrame(own.id, own.payload, own.bytes, receiveTimeout)) return false;
  }
  // Cleared only after all of it was sent. After a failure the connection ends, and OnDisconnected
  // empties the outbox.
  m_protocol.ClearOwn();
  return true;
}

bool CDelecConnectionHandler::SendQueued(const CTimeout& receiveTimeout) {
  std::uint8_t queued[kLegacyFrameHeadBytes + kDelecMaxFrameBytes];
  while (m_queue.HasMessages()) {
    int written = 0;
    m_queue.PopFrame(FrameForm::Legacy, queued, sizeof queued, &written);
    // Nothing usable was popped, so the message at the front has to be removed or this loop would
    // meet it again forever.
    if (written < static_cast<int>(kLegacyFrameHeadBytes)) {
      m_queue.DropFront();  // larger than any frame: never sent
      continue;
    }
    // The queue's head starts with the message id, low byte first, and the payload follows the
    // head. For a key message written is the head plus 4, which leaves 4 payload bytes.
    if (!SendFrame(static_cast<std::uint8_t>(GetLe16(queued)), queued + kLegacyFrameHeadBytes,
                   static_cast<std::size_t>(written) - kLegacyFrameHeadBytes, receiveTimeout))
      return false;
  }
  return true;
}

// Sends the whole frame even if the socket takes it in pieces: if 12 of 20 bytes are accepted, the
// next call offers the other 8. Clearing m_wake here loses no queued message, because SendQueued
// and RunConnection test the queue itself afterwards.
bool CDelecConnectionHandler::SendAll(const std::uint8_t* data, int bytes, const CTimeout& receiveTimeout) {
  int sent = 0;
  while (sent < bytes) {
    const int result = m_socket.Send(data + sent, bytes - sent);
    if (result > 0) {
      sent += result;
      continue;
    }
    if (result == 0) {
      TraceWarning(Code(), "[%s]: ERROR: Data Communication socket send() sent zero bytes", Name().c_str());
    } else if (result != -kSocketErrorWouldBlock) {
      TraceError(Code(), "[%s]: ***ERROR***: Data Communication socket send() failure: %d", Name().c_str(), -result);
      return false;
    }
    // A matrix that stops reading holds the send until the receive time-out
    // at most, and never holds a stop.
    if (receiveTimeout.IsExpired() || Stopping()) return false;
    // The elapsed time is capped, since it may pass the limit after the check above and the
    // unsigned difference would wrap to a huge wait.
    const std::uint64_t left = m_receiveTimeoutMs - std::min<std::uint64_t>(receiveTimeout.GetElapsed(), m_receiveTimeoutMs);
    if (WaitForSocket(m_socket.GetHandle(), SocketInterest::Output, &m_wake, nullptr, static_cast<int>(left)) ==
        SocketWait::Woken)
      m_wake.Clear();
  }
  return true;
}

}  // namespace orun
