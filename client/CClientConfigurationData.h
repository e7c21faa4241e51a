#pragma once
// The client's copy of the configuration it needs, filled only from received
// configuration-data messages: the whole label list, the system list, the
// client's own selector block and selector volume gains, the system options,
// the user-interface settings and the audio settings and client options of
// the 1000 clients. It is made of the server store's own tables
// (common/records/) without change tracking, saves or file support: no
// setter here marks, reports or schedules anything.
//
// There is one selector block and one gain list: their accessors take a
// client index only where the server's do, and ignore it. Audio settings and
// client options are per client; there are no default records, so index -1
// finds nothing and an equals-default answer is always false.
//
// Every value from the wire is checked before it indexes a table; a bad one
// is refused (false) with a trace and changes nothing.
//
// Threads: the connection thread writes, the user-interface thread reads
// after the posted notification. Every operation holds one short lock and
// copies a record in or out whole, so no reader sees a record half written;
// nothing waits on the other thread beyond that copy.
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>

#include "common/records/ClientOptionsRecord.h"
#include "common/records/ClientRecords.h"
#include "common/records/LabelRecord.h"
#include "common/records/RecordFields.h"
#include "common/records/SystemRecords.h"
#include "common/records/CClientOptionsTable.h"
#include "common/records/CClientRecordTable.h"
#include "common/records/CConfigurationDataSelectorVolume.h"
#include "common/records/CCredentialsTable.h"
#include "common/records/CLabelList.h"
#include "common/records/CMembershipSets.h"
#include "common/records/CSystemList.h"
#include "common/records/SelectorBlock.h"

namespace orun {

class CClientConfigurationData : private CLabelList,
                                 private CSystemList,
                                 private CConfigurationDataSelectorVolume {
 public:
  CClientConfigurationData();
  ~CClientConfigurationData() override;
  CClientConfigurationData(const CClientConfigurationData&) = delete;
  CClientConfigurationData& operator=(const CClientConfigurationData&) = delete;

  // Runs read(const CLabelList&) or read(const CSystemList&) under the lock
  // and returns its result; read must not call back into this object.
  template <typename Read>
  auto ReadLabels(Read&& read) const {
    std::lock_guard lock(m_lock);
    return read(static_cast<const CLabelList&>(*this));
  }
  template <typename Read>
  auto ReadSystemList(Read&& read) const {
    std::lock_guard lock(m_lock);
    return read(static_cast<const CSystemList&>(*this));
  }

  // --- Label list ---
  // Label -1 (0xFFFF on the wire) resets the list. Otherwise label must be
  // 10000..29999 and the block (at most 300 bytes, holding the identity) must
  // carry that id: a label not present is created with its id and identity,
  // a present one whose identity changed moves in the index, then the block
  // is copied over the record.
  bool SetLabelRecord(int label, const void* block, std::size_t size);
  // A whole list: count 0..20000 and exactly count x 300 bytes, then rebuilt.
  bool SetLabelList(int count, const void* block, std::size_t size);
  void RebuildIndexTables();
  bool GetLabelRecord(int label, tagLabelInfo& record) const;
  // GetLabelTypeName of the label's identity; "INVALID LABEL TYPE" when not found.
  std::string GetLabelTypeText(int label, bool longName) const;
  bool IsPartyLineLabel(int label) const;
  bool IsFixedGroupLabel(int label) const;
  // The label id of a bit of the old 300-bit form (local system 0); -1 when none.
  std::int16_t LabelFromLegacyIndex(int bit) const;

  // --- System list ---
  // Count 0..96 and exactly count x 100 bytes.
  bool SetSystemList(int count, const void* block, std::size_t size);
  // Advances position by one and gives that record's category and index;
  // false at the end or at an empty record.
  bool GetNextSystem(int& position, int& category, int& index) const;

  // --- Selector volume gains (the client's own list) ---
  void ClearSelectorVolumeGains();
  bool GetSelectorVolumeGain(int labelId, std::int16_t& gain) const;
  bool SetSelectorVolumeGain(int labelId, std::int16_t gain);
  // At most 82 bytes holding the count and every entry it announces.
  bool SetSelectorVolumeGainList(const void* block, std::size_t size);
  // Copies the list out; returns its used size (2 + 4 x count).
  std::size_t GetSelectorVolumeGainList(tagSelectorVolumeGains& gains) const;
  // The system's output level step; always true.
  bool GetAudioOutputLevelGainStep(std::uint8_t& step) const override;
  // The client's own output level step; false, as there is no default to equal.
  bool GetClientAudioOutputLevelGainStep(int client, std::uint8_t& step) const override;

  // --- Selector block (client index ignored) ---
  // At most 11028 bytes holding the header, a count of 0..1100 and every entry.
  bool SetSelectorAssignmentsRecord(const void* block, std::size_t size);
  // Copies the block out; returns its used size (28 + 10 x count).
  std::size_t GetSelectorAssignmentsRecord(int client, tagSelectorAssignments& block) const;
  int GetSelectorsPerRow(int client) const;
  void SetSelectorsPerRow(int client, std::int16_t perRow);
  int GetSplitScreenPosition(int client) const;
  void SetSplitScreenPosition(int client, std::uint16_t position);
  int GetSelectorCount(int client) const;
  void GetSelectorActivation(int client, std::uint8_t& event, std::int16_t& label) const;
  void SetSelectorActivation(int client, std::uint8_t event, std::int16_t label);
  std::int16_t GetSelectorLabelId(int client, int entry) const;
  bool GetSelectorAssignment(int client, int entry, SelectorEntryInfo& info) const;
  bool SetSelectorAssignment(int client, int entry, tagSelectorAssignment& given);
  // As the server's editing operations: at most 1100 entries (position -1
  // when full); position -1 appends.
  bool InsertSelectorAssignment(int client, int& position, int labelId, std::uint8_t type);
  bool RemoveSelectorAssignment(int client, int entry);
  // MoveSelectorEntry under one lock: where the entry went, or -1.
  int MoveSelectorAssignment(int client, int from, int to);
  // The first entry after start (-1: from the first) up to last inclusive
  // (-1: the last entry) that shows the label with a type sharing a bit with
  // the mask; -1 when none. A mask of 0 finds nothing.
  int FindNextSelectorForLabel(int client, int label, std::uint8_t typeMask, int start, int last) const;
  // The entry's type byte; -1 for entry -1 or an entry not below the count.
  int GetSelectorType(int entry) const;
  // Label id, type and the latch, IFB and ISO bits of entry 0..1099; entry
  // -1 changes nothing.
  bool SetSelectorFields(int entry, int labelId, std::uint8_t type, bool latch, bool ifb, bool iso);

  // --- Audio settings and client options of a client 0..999 ---
  bool SetAudioSettings(int client, const void* block, std::size_t size);   // at most 50 bytes
  bool SetClientOptions(int client, const void* block, std::size_t size);   // at most 550 bytes
  // Copy out; return 50 and 250 (whatever the client's type), 0 when not found.
  std::size_t GetAudioSettingsRecord(int client, tagAudioSettings& record) const;
  std::size_t GetClientOptionsRecord(int client, tagClientOptions& slot) const;
  // RTSP_STREAMING_METHOD at offset 21 whatever the client's type.
  bool GetRtspStreamingMethod(int client, std::uint8_t& method) const;
  // Button 0..6; button 0 is also bit 3 of the flags at offset 2.
  bool GetButtonEnable(int client, int button, bool& on) const;
  // The panel's own display options (HIDE_DISABLED_SELECTORS, HIDE_SELECTOR_LEGENDS),
  // which the operator changes locally: 1 on, 0 off.
  enum class DisplayOption { HideDisabledSelectors, HideSelectorLegends };
  bool GetDisplayOption(int client, DisplayOption option, bool& on) const;
  bool SetDisplayOption(int client, DisplayOption option, bool on);
  // AUTO_ANSWER_RING_COUNT (byte 5): rings before a telephone line answers
  // by itself, 0 never.
  bool GetAutoAnswerRingCount(int client, std::uint8_t& rings) const;
  bool SetAutoAnswerRingCount(int client, std::uint8_t rings);

  // --- System options and user-interface settings ---
  bool SetSystemOptions(const void* block, std::size_t size);          // at most 400 bytes
  bool SetUserInterfaceSettings(const void* block, std::size_t size);  // at most 200 bytes
  // Copy out; return 400, 200 (what a login needs) and 200.
  std::size_t GetSystemOptionsRecord(tagSystemOptions& options) const;
  std::size_t GetSystemOptionsLoginRecord(tagSystemOptions& options) const;
  std::size_t GetUserInterfaceSettingsRecord(tagUserInterfaceSettings& settings) const;

  // One system-options field, e.g. SystemOption(&tagSystemOptions::webServerHttpPort).
  template <typename T>
  T SystemOption(T tagSystemOptions::*field) const {
    std::lock_guard lock(m_lock);
    return LoadField(m_systemOptions, field);
  }
  std::uint32_t GetPrimaryServerAddress() const { return SystemOption(&tagSystemOptions::primaryServerAddress); }
  std::uint16_t GetPrimaryServerDataPort() const { return SystemOption(&tagSystemOptions::primaryServerDataPort); }
  std::uint16_t GetPrimaryServerAudioPort() const { return SystemOption(&tagSystemOptions::primaryServerAudioPort); }
  std::uint32_t GetSecondaryServerAddress() const { return SystemOption(&tagSystemOptions::secondaryServerAddress); }
  std::uint16_t GetSecondaryServerDataPort() const { return SystemOption(&tagSystemOptions::secondaryServerDataPort); }
  std::uint16_t GetSecondaryServerAudioPort() const {
    return SystemOption(&tagSystemOptions::secondaryServerAudioPort);
  }
  std::uint32_t GetPrimaryServerNatAddress() const { return SystemOption(&tagSystemOptions::primaryServerNatAddress); }
  std::uint32_t GetSecondaryServerNatAddress() const {
    return SystemOption(&tagSystemOptions::secondaryServerNatAddress);
  }
  std::uint32_t GetLumicastAddress() const { return SystemOption(&tagSystemOptions::lumicastAddress); }
  std::uint16_t GetWebServerHttpPort() const { return SystemOption(&tagSystemOptions::webServerHttpPort); }
  std::uint16_t GetWebServerHttpsPort() const { return SystemOption(&tagSystemOptions::webServerHttpsPort); }
  std::uint32_t GetVoiceActivityIndicationTextColor() const {
    return SystemOption(&tagSystemOptions::voiceActivityTextColor);
  }
  std::uint32_t GetVoiceActivityIndicationBackgroundColor() const {
    return SystemOption(&tagSystemOptions::voiceActivityBackgroundColor);
  }
  // BATTERY_LEVEL_MESSAGE_5..30_PERCENT, bits 0-5.
  std::uint8_t GetBatteryMessages() const { return SystemOption(&tagSystemOptions::batteryMessages); }
  void SetBatteryMessages(std::uint8_t bits);
  void GetGeoMappingServerAddress(std::uint32_t& address, std::uint16_t& port) const;
  // 8554 and 8080 when the stored port is 0.
  std::uint16_t GetLumicastRtspPort() const;
  std::uint16_t GetLumicastHttpPort() const;
  // The main (backup false) or backup address and port.
  void GetTelexTrunkMasterAddress(bool backup, std::uint32_t& address, std::uint16_t& port) const;
  // With fallback, a field of 0 gives the primary server's address.
  std::uint32_t GetTelexTrunkMasterInterface(bool fallback) const;
  std::uint32_t GetDelecOratisInterface(bool fallback) const;
  // Delec system 0..5; false for any other.
  bool GetDelecOratisAddress(int system, std::uint32_t& address, std::uint16_t& port) const;

  void GetSelectorSpacing(std::uint16_t& vertical, std::uint16_t& horizontal) const;
  // File 0 window background, 1 selector background, 2 logo; false otherwise.
  bool GetUserInterfaceFile(int file, std::string& name, std::uint16_t& checksum) const;
  // 0 the top border colour, 1..8 the colours the server numbers 0..7; any
  // other number the top border colour.
  std::uint32_t GetUserInterfaceColor(int colour) const;

  // Present for the layout of the whole store; a client never fills them.
  const CCredentialsTable& Credentials() const { return m_credentials; }
  const CMembershipSets& ListenSets() const { return m_listenSets; }

 private:
  // The hooks of the shared tables: nothing to report in this build.
  void ScheduleSave(std::uint32_t delayMs) override { (void)delayMs; }
  void OnSelectorVolumeChanged(int client) override { (void)client; }

  // Copies a checked block into a record under the lock.
  bool CopyIn(const char* what, void* record, std::size_t capacity, const void* block, std::size_t size);

  static constexpr int kOwnList = 0;  // the one gain list lives in the table's first record

  mutable std::mutex m_lock;
  CCredentialsTable m_credentials;
  CMembershipSets m_listenSets;
  tagSelectorAssignments m_selectors;
  tagSystemOptions m_systemOptions;
  tagUserInterfaceSettings m_userInterface;
  CClientRecordTable<tagAudioSettings> m_audio;
  CClientOptionsTable m_options;
};

}  // namespace orun
