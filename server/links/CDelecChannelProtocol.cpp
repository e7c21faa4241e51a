/*
 * Answers the frames of one Delec panel channel and turns them into configuration changes and call
 * notifications. OnFrame acknowledges a frame and Dispatch hands it to a handler, which checks the
 * payload length before reading it. Key configuration takes two steps: the handlers record each
 * key in m_keys and start m_selectorTimer, and RunTimers later calls RebuildSelectors to write the
 * whole table at once. Replies wait in the m_own outbox, which belongs to the connection thread,
 * while key presses from other threads use the atomic m_keyStates and m_queue. OnConnected must
 * come before the frames and timers of a connection, and OnDisconnected after them.
 */
#include "server/links/CDelecChannelProtocol.h"

#include <cstring>
#include <mutex>

#include "common/base/StringHelpers.h"
#include "common/base/VersionStamp.h"
#include "common/log/Trace.h"
#include "common/log/TraceCode.h"
#include "common/net/CMessageFifo.h"
#include "common/records/ClientRecords.h"
#include "server/config/CConfigurationData.h"
#include "server/config/ConfigurationLock.h"
#include "server/session/CClientSession.h"
#include "server/session/CClientSessionTable.h"
#include "server/session/SessionEnvironment.h"

namespace orun {

namespace {

constexpr std::uint16_t kCallSignalBit = 0x0080;
constexpr std::uint16_t kClearanceLatch = 1u << 9;   // set: the key latches
constexpr std::uint16_t kClearanceListen = 1u << 10;  // set: the key may listen
constexpr std::size_t kKeyTextChars = 20;
// Position of the text's length byte in an element configuration; the text itself starts at 13.
// Bytes 0 to 5 are read by OnElementConfig, and bytes 6 to 11 are skipped.
constexpr std::size_t kElementTextOffset = 12;

// The matrix's 8-bit text at payload[offset] after its length byte, as UTF-8
// of at most 20 characters; false when the length runs past the frame.
bool ReadText(const DelecFrameView& frame, std::size_t lengthOffset, std::string& text, int& length) {
  if (frame.payloadBytes <= lengthOffset) return false;
  length = frame.payload[lengthOffset];
  // The length byte counts too: with lengthOffset 12 and a 16-byte payload, a length of 3 just
  // fits (12 + 1 + 3 = 16) and 4 is refused. The caller gets the length as sent, even when the
  // text is cut to 20 characters, so the two can differ in a trace line.
  if (lengthOffset + 1 + static_cast<std::size_t>(length) > frame.payloadBytes) return false;
  const std::string_view raw(reinterpret_cast<const char*>(frame.payload + lengthOffset + 1),
                             static_cast<std::size_t>(length) < kKeyTextChars ? length : kKeyTextChars);
  text = Latin1ToUtf8(raw, 4 * kKeyTextChars);
  return true;
}

}  // namespace

CDelecChannelProtocol::CDelecChannelProtocol(const DelecChannelPlace& place, CMessageFifo& queue,
                                             const SessionEnvironment& environment)
    : m_place(place), m_queue(queue), m_environment(environment) {}

// The trace lines read m_name without a lock, so the name has to be in place before other threads
// use the object.
void CDelecChannelProtocol::SetName(std::string name) {
  if (name.size() > 40) name.resize(40);
  m_name = std::move(name);
}

std::uint32_t CDelecChannelProtocol::Code() const {
  return TraceCode(kTraceDelecHandler, static_cast<std::uint32_t>(m_place.panelClient));
}

// Makes the next matrix ping request the configuration again. The key table is not touched here,
// because OnDisconnected has already emptied it.
void CDelecChannelProtocol::OnConnected() {
  m_ownCount = 0;
  m_configurationRequested = false;
  m_pingTimer.Start(kDelecPingPeriodMs);
  m_selectorTimer.Stop();
}

// Forgets what the matrix said, so the next connection starts from its fresh configuration. The
// selectors already stored for the panel client stay: stopping the timer prevents a rebuild from
// the emptied table, which would set their count to 0. With m_lastSignal at zero, a call still
// signalled after a reconnect counts as a new change.
void CDelecChannelProtocol::OnDisconnected() {
  m_keys.fill(KeyConfig{});
  m_lastSignal.fill(0);
  for (auto& state : m_keyStates) state.store(0, std::memory_order_relaxed);
  m_configurationRequested = false;
  m_selectorTimer.Stop();
  m_ownCount = 0;
}

bool CDelecChannelProtocol::QueueOwn(std::uint8_t id, const std::uint8_t* payload, std::uint32_t bytes) {
  // A full outbox or a payload over 10 bytes falls back to the shared queue. Such a message goes
  // out after the outbox, so its order relative to the other own messages is not kept.
  if (m_ownCount == m_own.size() || bytes > sizeof m_own[0].payload) return m_queue.PushMessage(id, 0, payload, bytes);
  OwnMessage& own = m_own[m_ownCount++];
  own.id = id;
  own.bytes = static_cast<std::uint8_t>(bytes);
  // A message without payload may pass a null pointer, as the RESET does, so the copy is skipped
  // for zero bytes.
  if (bytes != 0) std::memcpy(own.payload, payload, bytes);
  return true;
}

void CDelecChannelProtocol::Acknowledge(std::uint8_t sequence, std::uint8_t code) {
  const std::uint8_t payload[] = {sequence, code};
  (void)QueueOwn(kDelecAcknowledge, payload, sizeof payload);
}

void CDelecChannelProtocol::OnFrame(const DelecFrameView& frame) {
  if (!frame.lrcOk) TraceError(Code(), "[%s]: LRC Not Matched", m_name.c_str());
  // Acknowledgements are not themselves acknowledged, or the two ends would answer each other
  // without end. The check code goes out before Dispatch looks at the payload, so a malformed
  // message with a matching LRC is still acknowledged as received.
  if (frame.id != kDelecDigMtxPing && frame.id != kDelecAcknowledge)
    Acknowledge(frame.sequence, frame.lrcOk ? kDelecAckOk : kDelecAckChecksum);
  // Corrupt bytes would become labels and calls: answered, not acted on.
  if (frame.lrcOk) Dispatch(frame);
}

bool CDelecChannelProtocol::CheckPayload(const DelecFrameView& frame, std::size_t bytes, bool hasKey) {
  // The length is tested first, so the two key bytes are read only when they exist; a caller that
  // passes hasKey must therefore ask for at least 2 bytes. The range test keeps Index inside the
  // key tables: layer 2, key 7 gives 2 * 50 + 7 = 107, while key 50 would fall on the first key of
  // the next layer.
  if (frame.payloadBytes >= bytes &&
      (!hasKey || (frame.payload[0] < kDelecLayers && frame.payload[1] < kDelecKeysPerLayer)))
    return true;
  Drop(frame);
  return false;
}

void CDelecChannelProtocol::Drop(const DelecFrameView& frame) {
  // Relaxed order is enough, since the count is only a status figure and no other data depends on
  // it.
  m_dropped.fetch_add(1, std::memory_order_relaxed);
  TraceWarning(Code(), "[%s]: ***WARNING*** Dropping malformed message (Size: %zu) ... Message ID: 0x%02x",
               m_name.c_str(), frame.wireBytes, frame.id);
}

// Runs only for frames whose LRC matched. The messages that are merely traced have their length
// checked too, because the trace reads payload bytes, but not their key, as it indexes nothing.
void CDelecChannelProtocol::Dispatch(const DelecFrameView& frame) {
  const char* name = m_name.c_str();
  const std::size_t size = frame.wireBytes;
  const std::uint8_t* p = frame.payload;
  switch (frame.id) {
    case kDelecSignal: OnSignal(frame); break;
    case kDelecReset: TraceInfo(Code(), "[%s]: Ignoring RESET_MESSAGE (Size: %zu)", name, size); break;
    case kDelecKey:
      if (CheckPayload(frame, 4, false))
        TraceInfo(Code(),
                  "[%s]: Ignoring KEY_MESSAGE message (Size: %zu) ... Layer: %d, Key: %d, State: 0x%0x, Function: 0x%0x",
                  name, size, p[0], p[1], p[2], p[3]);
      break;
    case kDelecText: OnText(frame); break;
    case kDelecGpo:
      if (CheckPayload(frame, 2, false))
        TraceInfo(Code(), "[%s]: Ignoring GPO_MESSAGE (Size: %zu) ... GPO: %d, State: %d", name, size, p[0], p[1]);
      break;
    case kDelecSetKeyFunction: OnSetKeyFunction(frame); break;
    case kDelecPortName: OnPortName(frame); break;
    case kDelecDigMtxPing: OnMatrixPing(); break;
    case kDelecElementConfig: OnElementConfig(frame); break;
    case kDelecInhibitConfigMenu:
      if (CheckPayload(frame, 1, false))
        TraceInfo(Code(), "[%s]: Ignoring INHIBIT_CONFIG_MENU_MESSAGE (Size: %zu) ... Inhibited: %d", name, size, p[0]);
      break;
    case kDelecBcConfig:
      if (CheckPayload(frame, 2, false))
        TraceInfo(Code(), "[%s]: Ignoring BC_CONFIG_MESSAGE (Size: %zu) ... Code: 0x%02x, Signal Mask: 0x%02x", name,
                  size, p[0], p[1]);
      break;
    case kDelecBcState:
      if (CheckPayload(frame, 3, false))
        TraceInfo(Code(), "[%s]: Ignoring BC_STATE_MESSAGE (Size: %zu) ... Code: 0x%02x, State: 0x%04x", name, size,
                  p[0], p[1] | p[2] << 8);
      break;
    case kDelecAcknowledge:
      if (CheckPayload(frame, 2, false))
        TraceInfo(Code(), "[%s]: Received Acknowledge (Size: %zu) ... Message ID for ACK: 0x%02x, Error code: 0x%02x",
                  name, size, p[0], p[1]);
      break;
    default:
      TraceWarning(Code(), "[%s]: ***WARNING*** Processing unhandled message(Size: %zu) ... Message ID: 0x%02x", name,
                   size, frame.id);
  }
}

// Acts on changes rather than levels: the new signal is compared with the last one of the same
// key. From 0x0000 to 0x0081 the change is 0x0081, so the call bit is processed as on and the
// remaining 0x0001 is only traced. Repeating 0x0081 gives no change and does nothing.
void CDelecChannelProtocol::OnSignal(const DelecFrameView& frame) {
  if (!CheckPayload(frame, 4, true)) return;
  const int layer = frame.payload[0], key = frame.payload[1];
  // The signal arrives high byte first, unlike the clearance in OnElementConfig, which arrives low
  // byte first.
  const auto signal = static_cast<std::uint16_t>(frame.payload[2] << 8 | frame.payload[3]);
  TraceInfo(Code(), "[%s]: Received SIGNAL_MESSAGE (Size: %zu) ... Layer: %d, Key: %d, Signal: 0x%04x", m_name.c_str(),
            frame.wireBytes, layer, key, signal);
  std::uint16_t& last = m_lastSignal[Index(layer, key)];
  const auto changed = static_cast<std::uint16_t>(signal ^ last);
  // Stored before the lookup of session and label, so a change that finds neither is not reported
  // again when the same signal is repeated.
  last = signal;
  if (changed & kCallSignalBit) {
    const bool state = (signal & kCallSignalBit) != 0;
    TraceInfo(Code(),
              "[%s]: Processing SIGNAL_MESSAGE change for CALL ... Layer: %d, Key: %d, Signal: 0x%04x, State: %d",
              m_name.c_str(), layer, key, signal, state ? 1 : 0);
    CConfigurationData* configuration = m_environment.configuration;
    CClientSession* session = m_environment.sessions ? m_environment.sessions->Find(m_place.panelClient) : nullptr;
    if (configuration && session) {
      CConfigurationEditLock lock(*configuration);  // a call notification may add a talk selector
      const std::int16_t label = configuration->GetLabelId(kSystemDelec, m_place.link, m_place.channel,
                                                           Index(layer, key));
      // A key that has no label yet cannot be named to the client, so its call change ends here.
      if (label >= 0) session->SendCallNotification(label, state);
    }
  }
  if (changed & ~kCallSignalBit)
    TraceInfo(Code(), "[%s]: Ignoring SIGNAL_MESSAGE change for non-CALL ... Layer: %d, Key: %d, Signal Change: 0x%04x",
              m_name.c_str(), layer, key, changed & ~kCallSignalBit);
}

// Renames the key's label, or makes one, but leaves m_keys alone. A text by itself therefore never
// assigns the key to a selector; that takes an element configuration.
void CDelecChannelProtocol::OnText(const DelecFrameView& frame) {
  std::string text;
  int length = 0;
  if (!CheckPayload(frame, 3, true)) return;
  if (!ReadText(frame, 2, text, length)) return Drop(frame);
  const int layer = frame.payload[0], key = frame.payload[1];
  TraceInfo(Code(), "[%s]: Received TEXT_MESSAGE (Size: %zu) ... Layer: %d, Key: %d,  ... Text Length: %d, Text: '%s'",
            m_name.c_str(), frame.wireBytes, layer, key, length, text.c_str());
  (void)SetKeyLabel(layer, key, text);
}

void CDelecChannelProtocol::OnSetKeyFunction(const DelecFrameView& frame) {
  if (!CheckPayload(frame, 3, true)) return;
  const int layer = frame.payload[0], key = frame.payload[1], function = frame.payload[2];
  TraceInfo(Code(), "[%s]: Received SET_KEY_FUNCTION_MESSAGE (Size: %zu) ... Layer: %d, Key: %d, Function: %d",
            m_name.c_str(), frame.wireBytes, layer, key, function);
  KeyConfig& config = m_keys[Index(layer, key)];
  // A key that becomes a normal key is not assigned here, as its label and clearance come with the
  // element configuration. A key without an entry returns early, so repeated messages do not push
  // the rebuild back.
  if (function == kDelecKeyFunction || config.label < 0) return;
  // A negative label takes the key out of the next rebuild. The two flags keep their old values,
  // which is harmless because the label alone makes the next element configuration differ and
  // replace the entry.
  config.label = -1;
  m_selectorTimer.Start(kDelecSelectorDelayMs);
  TraceInfo(Code(), "[%s]: Invalidating Button Config ... Layer: %d, Key: %d", m_name.c_str(), layer, key);
}

// Takes the main selector name of the panel client from the matrix. This payload names no key, so
// its length byte is at offset 0 and ReadText makes the only size check. Names shorter than 2
// characters are ignored, and an equal name is not written again.
void CDelecChannelProtocol::OnPortName(const DelecFrameView& frame) {
  std::string text;
  int length = 0;
  if (!ReadText(frame, 0, text, length)) return Drop(frame);
  TraceInfo(Code(), "[%s]: Received PORT_NAME_MESSAGE (Size: %zu) ... Text Length: %d, Text: '%s'", m_name.c_str(),
            frame.wireBytes, length, text.c_str());
  CConfigurationData* configuration = m_environment.configuration;
  if (length < 2 || !configuration) return;
  // Held over both the comparison and the write, so another thread's edit cannot slip in between.
  CConfigurationEditLock lock(*configuration);
  const std::string old = configuration->GetLabelText(m_place.panelClient, 0, false);
  if (old == text) return;
  TraceInfo(Code(), "[%s]: Changing Label ID %d Label Name from '%s' to '%s'", m_name.c_str(),
            configuration->ResolveLabelId(m_place.panelClient), old.c_str(), text.c_str());
  configuration->SetSelectorNames(m_place.panelClient, kSelectorNameMain, text);
}

// The flag limits the RESET to one per connection. Without it each matrix ping would ask for the
// whole configuration again.
void CDelecChannelProtocol::OnMatrixPing() {
  if (m_configurationRequested) return;
  m_configurationRequested = true;
  TraceInfo(Code(), "[%s]: Requesting configuration after first DIG_MTX_PING_MESSAGE", m_name.c_str());
  (void)QueueOwn(kDelecReset, nullptr, 0);
  TraceInfo(Code(), "[%s]: Queuing RESET_MESSAGE (Size: 0)", m_name.c_str());
}

void CDelecChannelProtocol::OnElementConfig(const DelecFrameView& frame) {
  std::string text;
  int length = 0;
  if (!CheckPayload(frame, kElementTextOffset + 1, true)) return;
  if (!ReadText(frame, kElementTextOffset, text, length)) return Drop(frame);
  const std::uint8_t* p = frame.payload;
  const int layer = p[0], key = p[1], mask = p[2], function = p[3];
  // Low byte first: bytes 0x00, 0x06 give 0x0600, which has both the latch bit (0x0200) and the
  // listen bit (0x0400) set. The key then has latchDisable false and listenAllowed true; note that
  // the latch bit is stored inverted.
  const auto clearance = static_cast<std::uint16_t>(p[4] | p[5] << 8);
  if (function != kDelecKeyFunction) {
    TraceInfo(Code(),
              "[%s]: Ignoring ELEMENT_CONFIG_MESSAGE (Size: %zu) ... Layer: %d, Key: %d, Valid Mask: 0x%02x, Function: "
              "0x%02x, , Clearance: 0x%04x, Text Length: %d, Text: %s",
              m_name.c_str(), frame.wireBytes, layer, key, mask, function, clearance, length, text.c_str());
    return;
  }
  TraceInfo(Code(),
            "[%s]: Processing ELEMENT_CONFIG_MESSAGE (Size: %zu) ... Layer: %d, Key: %d, Valid Mask: 0x%02x, Function: "
            "0x%02x, Clearance: 0x%04x, Text Length: %d, Text: '%s'",
            m_name.c_str(), frame.wireBytes, layer, key, mask, function, clearance, length, text.c_str());
  const std::int16_t label = SetKeyLabel(layer, key, text);
  // Without a label there is nothing a selector could point to, so the key's entry stays as it was
  // and no rebuild is started.
  if (label < 0) return;
  const KeyConfig wanted{label, (clearance & kClearanceLatch) == 0, (clearance & kClearanceListen) != 0};
  KeyConfig& config = m_keys[Index(layer, key)];
  if (config.label != wanted.label || config.latchDisable != wanted.latchDisable ||
      config.listenAllowed != wanted.listenAllowed) {
    config = wanted;
    TraceInfo(Code(), "[%s]: Button Assignment Changed ... Layer: %d, Key: %d, Clearance: 0x%04x, Text: '%s'",
              m_name.c_str(), layer, key, clearance, text.c_str());
  }
  // Started again for each key, even an unchanged one, so a burst of element configurations ends
  // in one rebuild 500 ms after the last instead of one per key.
  m_selectorTimer.Start(kDelecSelectorDelayMs);
}

// Finds the key's label by link, channel and key number, allocating one when there is none. The
// lock covers the search and the allocation together, so two threads cannot both find the label
// missing. The external name is written only when it is new or differs.
std::int16_t CDelecChannelProtocol::SetKeyLabel(int layer, int key, const std::string& text) {
  CConfigurationData* configuration = m_environment.configuration;
  if (!configuration) return -1;
  const int number = Index(layer, key);
  CConfigurationEditLock lock(*configuration);
  std::int16_t label = configuration->GetLabelId(kSystemDelec, m_place.link, m_place.channel, number);
  if (label < 0) {
    label = configuration->AllocateLabel(kSystemDelec, m_place.link, m_place.channel, number);
    if (label < 0) {
      TraceError(Code(), "[%s]: ***ERROR*** No label for Layer: %d, Key: %d ... key skipped", m_name.c_str(), layer,
                 key);
      return -1;
    }
    configuration->SetExternalNameLong(label, text);
    TraceInfo(Code(), "[%s]: Adding Label ID %d ... System Index: %d, Label Category: %d, Label Index: %d, Ext Name: %s",
              m_name.c_str(), label, m_place.link, m_place.channel, number, text.c_str());
    return label;
  }
  const std::string old = configuration->GetExternalNameLong(label, false);
  if (old != text) {
    TraceInfo(Code(), "[%s]: Changing Label ID %d External Name from '%s' to '%s'", m_name.c_str(), label, old.c_str(),
              text.c_str());
    configuration->SetExternalNameLong(label, text);
  }
  return label;
}

// Called on every pass of the connection loop, before the outbox is sent, so a ping queued here
// leaves in the same pass.
void CDelecChannelProtocol::RunTimers() {
  if (m_pingTimer.IsActive() && m_pingTimer.IsExpired()) {
    m_pingTimer.Restart();
    // Only the low 8 bits of the fourth version number fit the ping: 300 would be sent as 44.
    const std::uint8_t build = static_cast<std::uint8_t>(OwnFileVersion().fourth);
    const std::uint8_t ping[] = {0x80, 0xC8, 0x0A, 0x01, build, 0x04, 0x01, 0x00, 0x01};
    (void)QueueOwn(kDelecNewDevicePing, ping, sizeof ping);
    // Traced only until the matrix has answered with its first ping; afterwards this would add a
    // line every second.
    if (!m_configurationRequested)
      TraceInfo(Code(), "[%s]: Queuing NEW_DEVICE_PING_MESSAGE (Size: %d)", m_name.c_str(),
                static_cast<int>(kDelecMinFrameBytes + sizeof ping));
  }
  if (m_selectorTimer.IsActive() && m_selectorTimer.IsExpired()) {
    // The rebuild runs once per start; without the stop an expired timer would trigger it on every
    // pass.
    m_selectorTimer.Stop();
    RebuildSelectors();
  }
}

// Gives the shorter of the two remaining times, at most 1000 ms. With 300 ms gone on the ping and
// 450 ms on the selector delay, 700 and 50 are left and the result is 50. An overdue timer gives 0
// rather than letting the unsigned subtraction wrap.
std::uint32_t CDelecChannelProtocol::MsUntilNextTimer() const {
  std::uint64_t wait = kDelecPingPeriodMs;
  for (const CTimeout* timer : {&m_pingTimer, &m_selectorTimer}) {
    if (!timer->IsActive()) continue;
    const std::uint64_t elapsed = timer->GetElapsed();
    const std::uint64_t left = elapsed >= timer->GetPeriod() ? 0 : timer->GetPeriod() - elapsed;
    if (left < wait) wait = left;
  }
  return static_cast<std::uint32_t>(wait);
}

// Packs the labelled keys into the panel client's selector entries in table order, layer by layer
// and without gaps: if only keys 0, 3 and 7 have labels, they take entries 0, 1 and 2. Keys beyond
// kMaxSelectors are left out.
void CDelecChannelProtocol::RebuildSelectors() {
  CConfigurationData* configuration = m_environment.configuration;
  if (!configuration) return;
  CConfigurationEditLock lock(*configuration);
  tagSelectorAssignments* block = configuration->SelectorAssignments().Get(m_place.panelClient);
  if (!block) return;
  int position = 0;
  bool written = false;
  for (const KeyConfig& key : m_keys) {
    if (key.label < 0) continue;
    if (position >= kMaxSelectors) break;
    // Zeroed first, because the comparison below covers the whole entry, including members not set
    // here.
    tagSelectorAssignment wanted{};
    wanted.labelId = key.label;
    wanted.type = key.listenAllowed ? kSelectorTalkListen : kSelectorTalk;
    wanted.flags = key.latchDisable ? kEntryLatchDisable : 0;
    tagSelectorAssignment& entry = block->entries[position++];
    if (std::memcmp(&entry, &wanted, sizeof entry) != 0) {
      entry = wanted;
      written = true;
    }
  }
  // An unchanged assignment ends here without touching the store. A smaller count alone is still a
  // change: when the last key disappears no entry is rewritten, but position is below
  // selectorCount.
  if (position == block->selectorCount && !written) return;
  configuration->SetSelectorCount(m_place.panelClient, position);
  TraceInfo(Code(), "[%s]: Selector Assignments changed for %s", m_name.c_str(),
            configuration->GetLabelText(m_place.panelClient, 0, true).c_str());
}

// Talk and listen are separate bits of one atomic byte, so threads that set them at the same time
// do not overwrite each other. With both pressed the state is 0x05, and releasing talk leaves
// 0x04.
bool CDelecChannelProtocol::SetKeyState(int layer, int key, std::uint8_t bit, bool on) {
  if (layer < 0 || layer >= kDelecLayers || key < 0 || key >= kDelecKeysPerLayer) return false;
  std::atomic<std::uint8_t>& state = m_keyStates[Index(layer, key)];
  if (on)
    state.fetch_or(bit, std::memory_order_acq_rel);
  else
    state.fetch_and(static_cast<std::uint8_t>(~bit), std::memory_order_acq_rel);
  return true;
}

// Sends the key's whole state as it is now, not the single press that led here. It uses m_queue
// and not the outbox, because the outbox has no lock and callers may be on any thread.
void CDelecChannelProtocol::SendKeyMessage(int layer, int key) {
  if (layer < 0 || layer >= kDelecLayers || key < 0 || key >= kDelecKeysPerLayer) return;
  const std::uint8_t state = m_keyStates[Index(layer, key)].load(std::memory_order_acquire);
  const std::uint8_t payload[] = {static_cast<std::uint8_t>(layer), static_cast<std::uint8_t>(key), state,
                                  kDelecKeyFunction};
  TraceInfo(Code(), "[%s]: Queuing KEY_MESSAGE (Size: %d)... Layer: %d, Key: %d, State: 0x%02x, Function: 0x%02x",
            m_name.c_str(), static_cast<int>(kDelecMinFrameBytes + sizeof payload), layer, key, state,
            kDelecKeyFunction);
  (void)m_queue.PushMessage(kDelecKey, 0, payload, sizeof payload);
}

}  // namespace orun
