#pragma once
// The process-wide tables that the client sessions fill and data processing
// reads: who is online, which remote systems are connected, the talk and
// listen state of every client, the talkers and listeners of every client
// and party line, the voice-activity sets and the mixer-update flag.
// About 10 MB in all, so the one instance lives on the heap (SessionTables()).
//
// Rows of the talkers and listeners tables: 0..999 client indexes,
// 1000..1049 party lines 0..49.
//
// Threads: written by the threads serving clients (connection, SIP, Telex),
// read by data processing and the mixer without a lock. Sets hold atomic
// bytes; the changed flags are atomics stored with release after the data.
#include <atomic>
#include <cstdint>

#include "common/base/CBitSet.h"
#include "common/records/ConfigurationLimits.h"
#include "server/session/CBitSetRows.h"
#include "server/session/CSelectorStateTable.h"

namespace orun {

constexpr int kPartyLineRowBase = kMaxClients;                    // row of party line 0
constexpr int kTalkerRows = kMaxClients + kMaxPartyLines;         // 1,050

class CSessionTables {
 public:
  CSessionTables();
  CSessionTables(const CSessionTables&) = delete;
  CSessionTables& operator=(const CSessionTables&) = delete;

  // Sets or clears the client; true (and the changed flag raised) when the
  // bit really changed. A client outside 0..999 changes nothing.
  bool SetOnline(int client, bool online);
  // Called after every real change of a client's online bit, on the
  // changing thread (nullptr: none). A plain function, so it never outlives
  // what it reaches.
  using OnlineChangeHook = void (*)(int client, bool online);
  void SetOnlineChangeHook(OnlineChangeHook hook) { m_onlineHook.store(hook, std::memory_order_release); }
  bool IsOnline(int client) const;
  // Read and cleared by data processing.
  std::atomic<std::uint8_t>& OnlineChanged() { return m_onlineChanged; }
  CBitSet& OnlineClients() { return m_online; }

  bool SetRemoteSystemConnected(int system, bool connected);
  std::atomic<std::uint8_t>& RemoteSystemsChanged() { return m_remoteSystemsChanged; }
  CBitSet& RemoteSystems() { return m_remoteSystems; }

  CSelectorStateTable& TalkStates() { return m_talkStates; }
  CSelectorStateTable& ListenStates() { return m_listenStates; }
  CBitSetRows& Talkers() { return m_talkers; }
  CBitSetRows& Listeners() { return m_listeners; }

  // The client's bit follows state; then the label's bit (labelId 10000..
  // 29999, else skipped) follows it too and a real change marks the label
  // in the changed set.
  void SetClientVoiceActivity(int client, int labelId, bool state);
  // A label's state alone (remote labels, from the Telex link); marks it changed.
  void SetLabelVoiceActivity(int labelId, bool state);
  bool IsClientVoiceActive(int client) const;
  CBitSet& ClientVoiceActivity() { return m_clientVoice; }
  CBitSet& LabelVoiceActivity() { return m_labelVoice; }
  CBitSet& LabelVoiceActivityChanged() { return m_labelVoiceChanged; }

  // Set when some session's mix set changed; cleared by data processing after the hand-over.
  std::atomic<std::uint32_t>& MixerUpdate() { return m_mixerUpdate; }

  // Everything empty (each server start) but the talk and listen states:
  // they are the panels' restore rows, which outlive a restart of the
  // server and which a standing-by failover partner has copied.
  void Reset();

 private:
  CBitSet m_online{kMaxClients};
  std::atomic<std::uint8_t> m_onlineChanged{0};
  std::atomic<OnlineChangeHook> m_onlineHook{nullptr};
  CBitSet m_remoteSystems{kMaxClients};
  std::atomic<std::uint8_t> m_remoteSystemsChanged{0};
  CSelectorStateTable m_talkStates;
  CSelectorStateTable m_listenStates;
  CBitSetRows m_talkers{kTalkerRows, kMaxClients};
  CBitSetRows m_listeners{kTalkerRows, kMaxClients};
  CBitSet m_clientVoice{kMaxClients};
  CBitSet m_labelVoice{kMaxLabels};
  CBitSet m_labelVoiceChanged{kMaxLabels};
  std::atomic<std::uint32_t> m_mixerUpdate{0};
};

// The process's tables, made on first use.
CSessionTables& SessionTables();

}  // namespace orun
