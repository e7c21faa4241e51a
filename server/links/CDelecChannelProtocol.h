#pragma once
// What one Delec panel channel says and does while its connection is up:
// the received message table (labels from the matrix's key texts, the
// panel client's selectors rebuilt from the key table 500 ms after the last
// change, call signals as call notifications), the acknowledgements, the
// RESET after the first matrix ping, the ping every 1,000 ms and the KEY
// messages of the panel's talk and listen presses. The KEY messages go onto
// the channel's queue (id, payload); what the connection thread says of its
// own (acknowledgements, pings, RESET) waits in a small outbox instead, so
// it costs no wake-up. The connection thread frames both.
//
// Threads: the channel's connection thread owns the object; the key
// presses (SetKeyState, SendKeyMessage) come from the client sessions'
// threads and touch only the atomic key states and the locked queue.
// Configuration changes are made under the store's edit lock.
#include <array>
#include <atomic>
#include <cstdint>
#include <string>

#include "common/base/CTimeout.h"
#include "common/records/ConfigurationLimits.h"
#include "server/links/CDelecFrameParser.h"

namespace orun {

class CMessageFifo;
struct SessionEnvironment;

inline constexpr int kDelecLayers = 4;
inline constexpr int kDelecKeysPerLayer = 50;
inline constexpr std::uint8_t kDelecKeyTalk = 0x01;
inline constexpr std::uint8_t kDelecKeyListen = 0x04;
inline constexpr std::uint8_t kDelecKeyFunction = 0x10;
inline constexpr std::uint32_t kDelecPingPeriodMs = 1000;
inline constexpr std::uint32_t kDelecSelectorDelayMs = 500;

struct DelecChannelPlace {
  int link = 0;         // 0..5
  int channel = 0;      // 0..63
  int trunkDevice = -1;  // client index of the trunk device
  int panelClient = -1;  // client index of the mirrored panel
};

class CDelecChannelProtocol {
 public:
  CDelecChannelProtocol(const DelecChannelPlace& place, CMessageFifo& queue, const SessionEnvironment& environment);

  const std::string& Name() const { return m_name; }
  const DelecChannelPlace& Place() const { return m_place; }
  // "<panel> / <trunk device>", cut to 40 characters.
  void SetName(std::string name);

  // Connection thread: a connection began (ping timer runs) or ended (key
  // table and key states cleared).
  void OnConnected();
  void OnDisconnected();
  // Connection thread: one received frame; acknowledged unless it is a
  // matrix ping or an acknowledgement, acted on only when its LRC matches.
  void OnFrame(const DelecFrameView& frame);
  // Connection thread: the ping and the selector rebuild when due.
  void RunTimers();
  // Milliseconds until RunTimers has work.
  std::uint32_t MsUntilNextTimer() const;

  // Any thread: the server's press state of a key; false for a key outside
  // the tables.
  bool SetKeyState(int layer, int key, std::uint8_t bit, bool on);
  // Any thread: queues KEY_MESSAGE with the key's state.
  void SendKeyMessage(int layer, int key);

  // Connection thread: the outbox, sent before the queue.
  struct OwnMessage {
    std::uint8_t id = 0;
    std::uint8_t bytes = 0;
    std::uint8_t payload[10] = {};
  };
  std::size_t OwnCount() const { return m_ownCount; }
  const OwnMessage& Own(std::size_t index) const { return m_own[index]; }
  void ClearOwn() { m_ownCount = 0; }

  // Test and status view.
  std::int16_t KeyLabel(int layer, int key) const { return m_keys[Index(layer, key)].label; }
  bool ConfigurationRequested() const { return m_configurationRequested; }
  std::uint32_t DroppedMessages() const { return m_dropped; }

 private:
  struct KeyConfig {
    std::int16_t label = -1;
    bool latchDisable = false;
    bool listenAllowed = false;
  };
  static int Index(int layer, int key) { return layer * kDelecKeysPerLayer + key; }
  std::uint32_t Code() const;
  // Connection thread: into the outbox (the queue when it is full).
  bool QueueOwn(std::uint8_t id, const std::uint8_t* payload, std::uint32_t bytes);
  void Acknowledge(std::uint8_t sequence, std::uint8_t code);
  void Dispatch(const DelecFrameView& frame);
  // False (warned) when the payload is shorter than `bytes` or names a key outside the tables.
  bool CheckPayload(const DelecFrameView& frame, std::size_t bytes, bool hasKey);
  void Drop(const DelecFrameView& frame);
  void OnSignal(const DelecFrameView& frame);
  void OnText(const DelecFrameView& frame);
  void OnSetKeyFunction(const DelecFrameView& frame);
  void OnPortName(const DelecFrameView& frame);
  void OnMatrixPing();
  void OnElementConfig(const DelecFrameView& frame);
  // The key's Delec label (made when missing) with its long external name; -1 when none could be made.
  std::int16_t SetKeyLabel(int layer, int key, const std::string& text);
  void RebuildSelectors();

  const DelecChannelPlace m_place;
  CMessageFifo& m_queue;
  const SessionEnvironment& m_environment;
  std::string m_name;
  std::array<KeyConfig, kDelecKeys> m_keys{};          // connection thread
  std::array<std::uint16_t, kDelecKeys> m_lastSignal{};  // connection thread
  std::array<std::atomic<std::uint8_t>, kDelecKeys> m_keyStates{};  // kDelecKeyTalk | kDelecKeyListen
  std::array<OwnMessage, 64> m_own{};  // a read brings at most 42 frames to acknowledge
  std::size_t m_ownCount = 0;
  bool m_configurationRequested = false;
  CTimeout m_pingTimer;
  CTimeout m_selectorTimer;  // inactive: no rebuild pending
  std::atomic<std::uint32_t> m_dropped{0};  // malformed or out-of-range messages
};

}  // namespace orun
