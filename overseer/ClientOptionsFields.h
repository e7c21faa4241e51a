#pragma once
// Reading and writing one row of the client options layouts in a record's
// bytes, and the texts the dialog shows for them.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "overseer/ClientOptionsLayout.h"

namespace orun {

inline constexpr std::uint16_t kRtspDefaultHttpPort = 8080;
inline constexpr std::size_t kMaxAddressTextLength = 25;

// The value a check box, list or number edit shows: 0/1, the index, the number.
int OptionValue(const OptionRow& row, const std::uint8_t* record);
// The text an edit shows for a text, character, sound, address, decimal or number row.
std::string OptionText(const OptionRow& row, const std::uint8_t* record);

// Writes a check box's state or a list's index (panel clients also get the
// copy of the geo-mapping bit) or a checked number.
void StoreOptionValue(const OptionRow& row, std::uint8_t* record, int value, int clientType);
// Writes an edit's or a combo's text: texts cut to their fields, the first
// character of a one-character field (empty keeps it), an address and port,
// a decimal (empty or unreadable: 0).
void StoreOptionText(const OptionRow& row, std::uint8_t* record, std::string_view text);

// A number edit's text: digits only, 0..limit; nothing otherwise.
std::optional<unsigned> ParseOptionNumber(std::string_view text, unsigned limit);

struct AddressAndPort {
  std::uint32_t address = 0;  // network order; 0 when the host does not convert
  std::uint16_t port = 0;
};
// "a.b.c.d[:port]": host (at most 15 characters), separator, port. Nothing
// for a port that is no 16-bit number.
std::optional<AddressAndPort> ParseAddressText(std::string_view text);

}  // namespace orun
