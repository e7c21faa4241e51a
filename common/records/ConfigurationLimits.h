#pragma once
// Capacities of the system configuration. Tables are sized for them once, so
// every index from outside is checked against these numbers before use.
#include <cstdint>

namespace orun {

constexpr int kMaxClients = 1000;          // client indexes 0..999
constexpr int kMaxLabels = 20000;          // label records and label ids
constexpr int kFirstLabelId = 10000;       // label ids run 10000..29999
constexpr int kLastLabelId = kFirstLabelId + kMaxLabels - 1;
constexpr std::int16_t kNoLabel = -1;      // "no label" wherever a label is taken
// A mixer gain (shift steps) meaning "no selector gain applies".
constexpr std::int8_t kNoSelectorGain = -4;
constexpr int kMaxPartyLines = 50;
constexpr int kMaxFixedGroups = 100;
constexpr int kMaxLocalSystems = 32;       // local system 0 is this system
constexpr int kMaxRtsSystems = 31;
constexpr int kRtsKinds = 9;
constexpr int kRtsNumbers = 960;           // RTS ports 0..959
constexpr int kMaxDelecSystems = 6;
constexpr int kDelecChannels = 64;
constexpr int kDelecKeys = 200;
constexpr int kMaxSystems = 96;            // system-list records (3 categories x 32)
constexpr int kMaxSelectors = 1100;        // selector entries per client
constexpr int kMaxSelectorVolumeGains = 20;
constexpr int kMaxListenPairs = 200;

// Client indexes that select a default record instead of a client's.
constexpr std::int16_t kDefaultRecord = -1;     // audio, selectors, panel options
constexpr std::int16_t kSipDefaultOptions = -2; // SIP-layout client options

// System categories of a label identity.
enum LabelSystemCategory : std::uint8_t {
  kSystemLocal = 0,
  kSystemRts = 1,
  kSystemDelec = 2,
  kNotPlaced = 255,  // category, system index and kind not yet known
};

// Kinds of local labels; only clients, party lines and fixed groups have index tables.
enum LocalLabelKind : std::uint8_t {
  kKindClient = 0,
  kKindPartyLine = 1,
  kKindFixedGroup = 2,
  kKindRoute = 3,
  kKindRelay = 4,
};

inline bool IsClientIndex(int index) { return index >= 0 && index < kMaxClients; }
inline bool IsLabelIdInRange(int id) { return id >= kFirstLabelId && id <= kLastLabelId; }

}  // namespace orun
