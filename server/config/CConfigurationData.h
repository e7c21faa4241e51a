#pragma once
// The server's whole configuration in one object: the label list, the
// system list, selector volume gains and last-connect times (its bases),
// and the per-client records with their defaults, the member sets, the
// system-wide records and the per-client change flags (its parts).
//
// Client-indexed operations take 0..999 or -1 for the default record of
// that kind (for client options -1 is the panel-layout default and -2 the
// SIP-layout default). Every index, id, number or count from outside is
// checked: one that finds nothing gives nullptr / false and changes nothing.
// Plain field setters store only; the operations below that mark changes
// or ask for a save say so. Changes are reported to the change tracker (or
// to another IConfigurationChangeSink a test installs); save requests reach
// it only while the loaded flag is set (the file reader clears it while it
// reads). The editing operations that keep records consistent live in their
// own classes (CSystemRecordEditor, CCredentialsEditor, CClientRecordEditor,
// CLabelEditor, CSelectorEditor, CPartyLineEditor, CListenSetEditor), which
// work on this object.
//
// Threads (the store's contract): one reader/writer lock, AccessMutex(),
// taken through CConfigurationEditLock and CConfigurationReadLock
// (ConfigurationLock.h), guards every record of the store: the label list,
// the system list, the gains, the client tables and their defaults, the
// member sets and the system records.
// - Editors hold the edit lock (exclusive) across each change, marks and
//   save request included: the client connection handlers while they handle
//   a message after login and while they log a client in or out, the
//   administration and failover links when they change the store, the
//   application thread while it reads the file, and the data-processing
//   pass while it resolves (a call notification may add a talk selector).
// - Readers on other threads hold the read lock (shared) across a whole
//   step, so they never see a record half changed: the data-processing pass
//   while it distributes changes, a handler's idle pass that queues changed
//   records, the application thread while it saves.
// - Order: the lock is the innermost. It is taken after the control mutexes
//   (data processing, then mixer) and released before one is taken; while it
//   is held no control mutex is taken and no thread that needs the store is
//   waited for. It is never taken twice by one thread.
// - The mixer and the audio threads never touch the store: they read only
//   the mix sets that data processing hands over and their sessions' own
//   state, so the 5 ms cycle never waits for it.
// - Outside the lock: the change flags and the change tracker's marks are
//   atomic (CClientChangeFlags, CConfigurationChangeTracker), and so are the
//   loaded flag and the change sink.
// The object is created once by the application thread and never copied; a
// thread that uses it alone (the application thread before the server
// threads start, a test) may take the lock or not.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <shared_mutex>
#include <string>

#include "common/records/ClientOptionsRecord.h"
#include "common/records/ClientRecords.h"
#include "server/config/CClientChangeFlags.h"
#include "common/records/CClientOptionsTable.h"
#include "common/records/CClientRecordTable.h"
#include "server/config/CConfigurationChangeTracker.h"
#include "server/config/CConfigurationDataClientStatistics.h"
#include "common/records/CConfigurationDataSelectorVolume.h"
#include "common/records/CCredentialsTable.h"
#include "common/records/CLabelList.h"
#include "common/records/CMembershipSets.h"
#include "common/records/CSystemList.h"
#include "server/config/CSystemSettings.h"
#include "server/config/IConfigurationChangeSink.h"

namespace orun {

// A record as it travels: its bytes and its used size.
struct RecordView {
  const void* data = nullptr;
  std::size_t size = 0;
  explicit operator bool() const { return data != nullptr; }
};

class CConfigurationData : public CLabelList,
                           public CSystemList,
                           public CConfigurationDataSelectorVolume,
                           public CConfigurationDataClientStatistics {
 public:
  // soundFolder: where the connect and disconnect sounds are summed
  // (normally the "Sound Files" folder of the data folder).
  // clock: the save schedule's clock; nullptr reads the process clock.
  explicit CConfigurationData(std::string soundFolder, const IClock* clock = nullptr);
  ~CConfigurationData() override;
  CConfigurationData(const CConfigurationData&) = delete;
  CConfigurationData& operator=(const CConfigurationData&) = delete;

  // Where changes are reported; nullptr restores the change tracker. The
  // sink must outlive the object or be replaced first.
  void SetChangeSink(IConfigurationChangeSink* sink);
  // The observers' marks and the save schedule.
  CConfigurationChangeTracker& ChangeTracker() { return m_changeTracker; }
  // Marks a member of a family (item at index), then the family's summary:
  // in this order, so an observer that clears the summary first loses nothing.
  void MarkMember(ChangeItem item, int index);
  // Sets the client's change flag (ignored for -1), then MarkMember.
  void MarkClientChange(ClientFlag flag, ChangeItem item, int client);
  // The store's lock (see the contract above).
  std::shared_mutex& AccessMutex() const { return m_access; }
  void SetLoaded(bool loaded) { m_loaded.store(loaded, std::memory_order_release); }
  bool IsLoaded() const { return m_loaded.load(std::memory_order_acquire); }

  // The wall-clock time (ms since 1970, UTC) of the configuration's last
  // edit; 0 when it was never edited since that was first recorded. Every
  // edit that asks for the ordinary save sets it, to this machine's time or
  // 1 ms past the time it had when that is later (not last-connect times,
  // not the system list the trunks learn, not copies of the failover
  // partner's records: CAdoptedRecordsScope). Saved in the file; the
  // failover pair keeps the newer configuration by it. Any thread.
  std::uint64_t LastChangeMs() const { return m_lastChangeMs.load(std::memory_order_acquire); }
  void SetLastChangeMs(std::uint64_t ms) { m_lastChangeMs.store(ms, std::memory_order_release); }
  // The configuration's lineage (ConfigurationLineage.h); 0 while it has
  // none. Saved in the file; the first own edit of a configuration without
  // one gives it one (StampEdit), a whole copy from the failover partner
  // hands on the partner's. Any thread.
  std::uint64_t Lineage() const { return m_lineage.load(std::memory_order_acquire); }
  void SetLineage(std::uint64_t lineage) { m_lineage.store(lineage, std::memory_order_release); }

  // The parts.
  CClientRecordTable<tagAudioSettings>& AudioSettings() { return m_audio; }
  const CClientRecordTable<tagAudioSettings>& AudioSettings() const { return m_audio; }
  CClientOptionsTable& ClientOptions() { return m_options; }
  const CClientOptionsTable& ClientOptions() const { return m_options; }
  CClientRecordTable<tagSelectorAssignments>& SelectorAssignments() { return m_selectors; }
  const CClientRecordTable<tagSelectorAssignments>& SelectorAssignments() const { return m_selectors; }
  CCredentialsTable& Credentials() { return m_credentials; }
  const CCredentialsTable& Credentials() const { return m_credentials; }
  CMembershipSets& Memberships() { return m_memberships; }
  const CMembershipSets& Memberships() const { return m_memberships; }
  CClientChangeFlags& ClientFlags() { return m_clientFlags; }
  CSystemSettings& System() { return m_system; }
  const CSystemSettings& System() const { return m_system; }

  // The label's record for the editing operations; nullptr when not found.
  tagLabelInfo* LabelRecordForEdit(int label) { return FindRecord(label); }

  // Client types of a label (id or client index); false when not found.
  bool IsPanelClient(int label) const;
  bool IsPortlinkClient(int label) const;
  bool IsSipClient(int label) const;
  bool IsRtspClient(int label) const;
  bool IsSipTrunkClient(int label) const;
  bool IsRtsTrunkClient(int label) const;
  bool IsTwoWayRadioClient(int label) const;
  // The client type of a client's label; 0 when the client has no label.
  std::uint8_t ClientTypeOf(int client) const;

  // Records as they travel; an empty view when the index finds nothing.
  RecordView GetClientCredentialsRecord(int index) const;  // -1 master administrator
  RecordView GetClientOptionsRecord(int index) const;       // 250 or 550 bytes by layout
  RecordView GetAudioSettingsRecord(int index) const;       // 50 bytes
  RecordView GetSelectorAssignmentsRecord(int index) const;  // 28 + 10 x count
  RecordView GetFixedGroupMembers(int group) const;         // 125 bytes
  // True once after the client's options, audio or selectors changed; false for -1.
  bool TestAndClearClientOptionsChanged(int client) { return m_clientFlags.TestAndClear(ClientFlag::Options, client); }
  bool TestAndClearAudioSettingsChanged(int client) { return m_clientFlags.TestAndClear(ClientFlag::Audio, client); }
  bool TestAndClearSelectorAssignmentsChanged(int client) {
    return m_clientFlags.TestAndClear(ClientFlag::Selectors, client);
  }

  // Client options whose place depends on the client's layout.
  bool SetVoiceActivityDetectionTime(int index, std::uint16_t ms);
  bool GetVoiceActivityDetectionTime(int index, std::uint16_t& ms, bool& equalsDefault) const;
  bool SetVoiceActivityDetectionOffDelay(int index, std::uint16_t ms);
  bool SetAutoAnswerDelayTime(int index, std::uint16_t ms);
  std::uint16_t GetAutoAnswerDelayTime(int index) const;
  bool SetGeoMappingDisable(int index, bool on);
  bool SetRtspStreamingMethod(int client, std::uint8_t method);
  bool GetRtspStreamingMethod(int client, std::uint8_t& method) const;
  // A client's slot from its layout's default (all zero for RTSP).
  bool InitClientOptions(int client) { return m_options.InitClientOptions(client, ClientTypeOf(client)); }
  // SIP session activation tests (client, -1 or -2: the SIP default).
  bool IsSipInboundActivationDisabled(int index) const;
  bool IsSipInboundActivationOnCallReceived(int index) const;
  bool IsSipInboundActivationOnTalkSelector(int index) const;
  bool IsSipOutboundActivationOnRegistration(int index) const;
  bool IsSipOutboundActivationOnTalkSelector(int index) const;

  // Stores a client's RTP port; marks its audio settings and asks for a save.
  bool SetRtpAudioPort(int client, std::uint16_t port);
  // The client's RTP port; when it has none and the base is set, hands out
  // the next one (base, then last + 2). 0 when there is none to give.
  std::uint16_t GetRtpAudioPort(int client);
  // Forgets the last port handed out (the base changed).
  void ResetLastRtpPort() { m_lastRtpPort = 0; }

  // A client's selector count (0..1100): sets its flag, marks, asks for a
  // save; -1 stores only. False for any other index or count.
  bool SetSelectorCount(int index, int count);

  // System settings that ask for a save.
  void SetPrimaryServerIpAddress(std::uint32_t address);
  void SetGeoMappingMissionName(std::string_view name);

  // Every ScheduleSave of the bases lands here.
  void ScheduleSave(std::uint32_t delayMs) override;
  void OnLabelChanged(std::int16_t labelId) override;
  void NotifyChange(ChangeItem item, int index) override;
  // Sets the time of the last edit to nowMs, or 1 ms past the time it had;
  // a configuration without a lineage gets a new one.
  void StampEdit(std::uint64_t nowMs);
  void OnSelectorVolumeChanged(int client) override;
  void OnSystemListChanged() override;
  bool GetAudioOutputLevelGainStep(std::uint8_t& step) const override;
  bool GetClientAudioOutputLevelGainStep(int client, std::uint8_t& step) const override;

 protected:
  // A deleted client leaves nothing behind for a later client at its number;
  // a deleted fixed group leaves no members.
  void OnLabelDeleted(std::int16_t labelId, const LabelIdentity& identity) override;

 private:
  void ClearClientRecords(int client);
  bool HasClientType(int label, bool (*predicate)(int)) const;
  std::uint8_t SipActivationByte(int index, bool inbound) const;

  mutable std::shared_mutex m_access;
  CConfigurationChangeTracker m_changeTracker;
  std::atomic<IConfigurationChangeSink*> m_sink{&m_changeTracker};
  CMembershipSets m_memberships;
  CCredentialsTable m_credentials;
  CClientRecordTable<tagSelectorAssignments> m_selectors;
  CSystemSettings m_system;
  CClientRecordTable<tagAudioSettings> m_audio;
  CClientOptionsTable m_options;
  CClientChangeFlags m_clientFlags;
  std::atomic<bool> m_loaded{false};
  std::atomic<std::uint64_t> m_lastChangeMs{0};
  std::atomic<std::uint64_t> m_lineage{0};
  std::uint16_t m_lastRtpPort = 0;  // 0 = none handed out yet
};

}  // namespace orun
