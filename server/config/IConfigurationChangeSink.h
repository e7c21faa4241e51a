#pragma once
// Where the configuration object reports its changes: observer marks by item
// type and index, and requests to write the configuration file after a delay.
// CConfigurationChangeTracker implements it with the observer marks and the
// save schedule; tests may install a recording sink instead.
#include <cstdint>

namespace orun {

// Item types of the change marks (an index selects one member of a family;
// -1 selects the default record for types 9, 11 and 13).
enum class ChangeItem : int {
  SystemOptions = 0,
  MasterCredentials = 1,
  SomeCredentials = 2,
  ClientCredentials = 3,
  SomeLabel = 4,
  Label = 5,  // index: label id - 10000
  SomeFixedGroup = 6,
  FixedGroup = 7,
  SomeClientOptions = 8,
  ClientOptions = 9,
  SomeAudioSettings = 10,
  AudioSettings = 11,
  SomeSelectorAssignments = 12,
  SelectorAssignments = 13,
  AudioRestart = 14,
  ListenSets = 15,
  BlockedListenSets = 16,
  ForcedListenSets = 17,
  NearbyListenSets = 18,
  UserInterfaceSettings = 20,
  LastConnectTimes = 21,
  LastConnectTime = 22,
  SomeSelectorVolumeGains = 23,
  SelectorVolumeGains = 24,
  SystemList = 25,
};

constexpr int kChangeItemCount = 26;  // types 0..25; type 19 has no mark

// The summary item marked alongside a member of a family (a client's
// credentials, a label, a fixed group ...); the item itself when it has none.
constexpr ChangeItem SummaryOf(ChangeItem item) {
  switch (item) {
    case ChangeItem::ClientCredentials: return ChangeItem::SomeCredentials;
    case ChangeItem::Label: return ChangeItem::SomeLabel;
    case ChangeItem::FixedGroup: return ChangeItem::SomeFixedGroup;
    case ChangeItem::ClientOptions: return ChangeItem::SomeClientOptions;
    case ChangeItem::AudioSettings: return ChangeItem::SomeAudioSettings;
    case ChangeItem::SelectorAssignments: return ChangeItem::SomeSelectorAssignments;
    case ChangeItem::LastConnectTime: return ChangeItem::LastConnectTimes;
    case ChangeItem::SelectorVolumeGains: return ChangeItem::SomeSelectorVolumeGains;
    default: return item;
  }
}

// Save delays used across the store.
constexpr std::uint32_t kSaveDelayEditMs = 10000;
constexpr std::uint32_t kSaveDelaySystemListMs = 5000;
constexpr std::uint32_t kSaveDelayLastConnectMs = 600000;

class IConfigurationChangeSink {
 public:
  virtual ~IConfigurationChangeSink() = default;
  virtual void MarkChanged(ChangeItem item, int index) = 0;
  virtual void ScheduleSave(std::uint32_t delayMs) = 0;
};

class CNullChangeSink final : public IConfigurationChangeSink {
 public:
  void MarkChanged(ChangeItem, int) override {}
  void ScheduleSave(std::uint32_t) override {}
};

}  // namespace orun
