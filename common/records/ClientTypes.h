#pragma once
// Client types: the LABEL_TYPE code a local client's label carries, with the
// display names the clients show. Ranges classify them.
#include <cstdint>
#include <span>

namespace orun {

struct ClientTypeRow {
  std::uint8_t code;
  const char* longName;
  const char* shortName;
};

constexpr std::uint8_t kClientTypeEnd = 0xFF;  // the end row ("None", "None")
constexpr std::uint8_t kRtspVideoSourceType = 150;

// The rows in display order (codes 14/15 and 102/103 stand out of numeric
// order), ending with the end row.
std::span<const ClientTypeRow> ClientTypeTable();
// The row of a code, or nullptr when no row has it.
const ClientTypeRow* FindClientType(std::uint8_t code);

constexpr bool IsPanelType(int type) { return type >= 10 && type <= 49; }
constexpr bool IsPortlinkType(int type) { return type >= 50 && type <= 99; }
constexpr bool IsSipType(int type) { return type >= 100 && type <= 149; }
constexpr bool IsRtspType(int type) { return type == kRtspVideoSourceType; }
constexpr bool IsSipTrunkType(int type) { return type == 101 || type == 104 || type == 105; }
constexpr bool IsRtsTrunkType(int type) { return type == 53 || type == 107; }
constexpr bool IsTwoWayRadioType(int type) { return type == 52; }
constexpr bool IsFourWireType(int type) { return type == 50; }
constexpr std::uint8_t kDelecTrunkType = 54;  // the intercom interface of another maker
constexpr bool IsDelecTrunkType(int type) { return type == kDelecTrunkType; }

}  // namespace orun
