#pragma once
// The tally display's messages (little-endian, packed). The display sends
// PI_CLIENT_MESSAGE, which the server ignores; the server sends the phone
// lines' levels, the connection states of clients 0-99 and the phone lines'
// names and numbers. Texts are UTF-16, zero-filled after their terminator.
#include <bit>
#include <cstddef>
#include <cstdint>
#include <limits>

namespace orun {

enum class TallyMessageId : std::uint16_t {
  PI_CLIENT_MESSAGE = 8000,
  PI_PHONE_LINE_AUDIO_SIGNAL_LEVELS = 8002,
  PI_PHONE_LINE_CONNECTION_STATES = 8003,
  PI_PHONE_LINE_DESCRIPTIONS = 8004,
};

inline constexpr int kTallyMaxEntries = 100;          // phone lines per message
inline constexpr int kTallyStateClients = 100;        // clients 0-99 in the state message
inline constexpr float kTallyLevelNotRead = -100.0f;  // dBFS of a side not read this pass
inline constexpr int kTallyTextUnits = 21;            // 20 characters and the terminator

static_assert(std::endian::native == std::endian::little && std::numeric_limits<float>::is_iec559,
              "the tally records are written as they lie in memory: IEEE floats, little-endian");

struct TallyLevelHeader {
  std::uint16_t count;
  std::uint16_t spare;
};
struct TallyLevelEntry {
  std::uint16_t client;
  std::uint16_t spare;
  float receiveAverageDb;
  float receivePeakDb;
  float transmitAverageDb;
  float transmitPeakDb;
};
static_assert(sizeof(TallyLevelHeader) == 4);
static_assert(sizeof(TallyLevelEntry) == 20);
static_assert(offsetof(TallyLevelEntry, receiveAverageDb) == 4 && offsetof(TallyLevelEntry, transmitPeakDb) == 16);

struct TallyDescriptionEntry {
  std::uint16_t client;
  char16_t name[kTallyTextUnits];
  char16_t number[kTallyTextUnits];
};
static_assert(sizeof(TallyDescriptionEntry) == 86);
static_assert(offsetof(TallyDescriptionEntry, name) == 2 && offsetof(TallyDescriptionEntry, number) == 44);
inline constexpr std::size_t kTallyDescriptionHeaderBytes = 2;  // the u16 count

}  // namespace orun
