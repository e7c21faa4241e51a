/*
 * Keeps the state that sessions share: who is online, which remote systems are connected, who
 * talks and listens on which row, and voice activity by client and label. Setters drop values that
 * change nothing, and otherwise write the bit before marking the change, so a reader that acts on
 * the mark finds the new value.
 */
#include "server/session/CSessionTables.h"

#include <memory>

namespace orun {

CSessionTables::CSessionTables() = default;

namespace {

// Gives the bit its value; on a real change raises the flag (after the bit).
bool SetAndFlag(CBitSet& set, std::atomic<std::uint8_t>& changed, int index, bool value) {
  if (!IsClientIndex(index)) return false;
  const auto bit = static_cast<std::uint16_t>(index);
  // Repeating the current value returns false, which also keeps SetOnline from calling its hook
  // twice for one change.
  if (set.TestBit(bit) == value) return false;
  set.SetBitValue(bit, value);
  changed.store(1, std::memory_order_release);
  return true;
}

}  // namespace

bool CSessionTables::SetOnline(int client, bool online) {
  if (!SetAndFlag(m_online, m_onlineChanged, client, online)) return false;
  // The hook runs on the caller's thread after the bit is set, so IsOnline already gives the new
  // answer inside it.
  if (OnlineChangeHook hook = m_onlineHook.load(std::memory_order_acquire)) hook(client, online);
  return true;
}

bool CSessionTables::IsOnline(int client) const {
  return IsClientIndex(client) && m_online.TestBit(static_cast<std::uint16_t>(client));
}

bool CSessionTables::SetRemoteSystemConnected(int system, bool connected) {
  return SetAndFlag(m_remoteSystems, m_remoteSystemsChanged, system, connected);
}

void CSessionTables::SetClientVoiceActivity(int client, int labelId, bool state) {
  if (!IsClientIndex(client)) return;
  const auto bit = static_cast<std::uint16_t>(client);
  if (m_clientVoice.TestBit(bit) != state) m_clientVoice.SetBitValue(bit, state);
  // Passed on even if the client's bit did not move, because the label may differ from the one
  // reported before.
  SetLabelVoiceActivity(labelId, state);
}

void CSessionTables::SetLabelVoiceActivity(int labelId, bool state) {
  if (!IsLabelIdInRange(labelId)) return;
  const auto labelBit = static_cast<std::uint16_t>(labelId - kFirstLabelId);
  if (m_labelVoice.TestBit(labelBit) == state) return;
  m_labelVoice.SetBitValue(labelBit, state);
  // Marks the label as touched, not as on: a label that goes on and off again before the mark is
  // cleared stays marked.
  m_labelVoiceChanged.SetBit(labelBit);
}

bool CSessionTables::IsClientVoiceActive(int client) const {
  return IsClientIndex(client) && m_clientVoice.TestBit(static_cast<std::uint16_t>(client));
}

// Writes the sets directly, so the online hook is not called for clients that were online, and the
// hook itself stays installed.
void CSessionTables::Reset() {
  m_online.SetAll(false);
  m_onlineChanged.store(0, std::memory_order_relaxed);
  m_remoteSystems.SetAll(false);
  m_remoteSystemsChanged.store(0, std::memory_order_relaxed);
  m_talkers.ClearAll();
  m_listeners.ClearAll();
  m_clientVoice.SetAll(false);
  m_labelVoice.SetAll(false);
  m_labelVoiceChanged.SetAll(false);
  m_mixerUpdate.store(0, std::memory_order_release);
}

CSessionTables& SessionTables() {
  // Built on the first call; the language guarantees a single construction even when several
  // threads arrive together.
  static const std::unique_ptr<CSessionTables> tables = std::make_unique<CSessionTables>();
  return *tables;
}

}  // namespace orun
