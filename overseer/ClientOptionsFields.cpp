/*
 * Translates between the raw bytes of a client options record and the values and texts of its
 * controls. The row's field kind selects the encoding, and its offsets, masks and limit say where
 * and how much. OptionValue and StoreOptionValue serve flags, list indexes and numbers; OptionText
 * and StoreOptionText serve texts, addresses and decimals. OptionText hands the numeric kinds to
 * OptionValue, while the two store functions ignore a kind they do not handle. The record is a
 * bare pointer, so the caller must supply a buffer that covers the row's offsets.
 */
#include "overseer/ClientOptionsFields.h"

#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "common/base/LittleEndian.h"
#include "common/records/ClientTypes.h"
#include "common/records/ClientOptionsRecord.h"
#include "common/records/RecordFields.h"
#include "platform/Ipv4Text.h"

namespace orun {
namespace {

using F = OptionField;
constexpr std::size_t kMaxHostLength = 15;
constexpr std::size_t kWideUnits = 21;
constexpr std::uint8_t kPanelGeoDisableCopy = 0x40;

using WideName = WideTextBytes<kWideUnits>;

// Mask 0 means the flag owns the whole byte: any nonzero value reads as on, though PutFlag writes
// exactly 1.
bool FlagOf(std::uint8_t byte, std::uint8_t mask) { return mask == 0 ? byte != 0 : (byte & mask) != 0; }
void PutFlag(std::uint8_t& byte, std::uint8_t mask, bool on) {
  if (mask == 0) byte = on ? 1 : 0;
  else SetFlag(byte, mask, on);
}

// Stops at the first zero byte or at size, so a field filled to its last byte without a terminator
// is still read within bounds.
std::string NarrowText(const std::uint8_t* at, std::size_t size) {
  std::size_t n = 0;
  while (n < size && at[n] != 0) ++n;
  return std::string(reinterpret_cast<const char*>(at), n);
}

// The text's bytes up to size - 1, not ending inside a UTF-8 character.
void PutNarrowText(std::uint8_t* at, std::size_t size, std::string_view text) {
  // One byte is kept for the terminator, so size must be at least 1; a field of 11 bytes takes 10
  // bytes of text.
  std::size_t n = text.size() < size - 1 ? text.size() : size - 1;
  // Looks at the first byte left out: if it continues a character, the cut moves back to that
  // character's start. With size 5, "abcé" has 5 bytes, n starts at 4 on the second byte of "é",
  // drops to 3, and "abc" is stored.
  if (n < text.size())
    while (n > 0 && (static_cast<std::uint8_t>(text[n]) & 0xC0) == 0x80) --n;
  // Clearing the whole field first supplies the terminator and leaves no remains of a longer old
  // text.
  std::memset(at, 0, size);
  std::memcpy(at, text.data(), n);
}

std::string Printf(const char* format, double value) {
  char text[64];
  // A text longer than 63 characters is cut here and still terminated.
  std::snprintf(text, sizeof text, format, value);
  return text;
}

}  // namespace

int OptionValue(const OptionRow& row, const std::uint8_t* record) {
  const std::uint8_t byte = record[row.at];
  switch (row.field) {
    case F::Flag:
    case F::GeoDisable: return FlagOf(byte, row.mask) ? 1 : 0;
    case F::LowNibble: return orun::LowNibble(byte);
    case F::HighNibble: return orun::HighNibble(byte);
    case F::Byte: return byte;
    case F::Word:
    case F::VadWord: return GetLe16(record + row.at);
    case F::RtspPort: {
      const std::uint16_t port = GetLe16(record + row.at);
      // The default is put in for display; the record keeps its 0 until a value is stored.
      return port == 0 ? kRtspDefaultHttpPort : port;
    }
    default: return 0;
  }
}

std::string OptionText(const OptionRow& row, const std::uint8_t* record) {
  switch (row.field) {
    case F::Text8: return NarrowText(record + row.at, row.limit);
    case F::Char: return record[row.at] == 0 ? std::string() : std::string(1, static_cast<char>(record[row.at]));
    case F::Wide: return WideFieldToUtf8(*reinterpret_cast<const WideName*>(record + row.at));
    case F::Address: {
      const std::uint32_t address = GetLe32(record + row.at);
      // An address of 0 counts as unset and shows nothing, even when a port is stored.
      if (address == 0) return {};
      std::string text = Ipv4ToText(address);
      const std::uint16_t port = GetLe16(record + row.at2);
      // The default port is left out: with limit 5060, port 5060 shows the bare address and 5061
      // adds ":5061". Storing the bare address again writes port 0, which also shows no suffix.
      if (port != 0 && port != row.limit) text += ":" + std::to_string(port);
      return text;
    }
    case F::Double: {
      const double value = GetLeDouble(record + row.at);
      return value == 0 ? std::string() : Printf("%f", value);
    }
    default: return std::to_string(OptionValue(row, record));
  }
}

// The casts below keep just the low bits of value, so numbers must be checked against the row's
// limit first, as ParseOptionNumber does.
void StoreOptionValue(const OptionRow& row, std::uint8_t* record, int value, int clientType) {
  std::uint8_t& byte = record[row.at];
  switch (row.field) {
    case F::Flag:
      PutFlag(byte, row.mask, value != 0);
      // Here mask2 of 0 means there is no second place, unlike mask, where 0 means the whole byte.
      if (row.mask2 != 0) PutFlag(record[row.at2], row.mask2, value != 0);
      break;
    case F::GeoDisable:
      PutFlag(byte, row.mask, value != 0);
      // The copy must stay limited to panel clients: in the SIP and RTSP layouts byte 2 is the
      // upper half of a port stored at offset 1, and setting this bit would change that port.
      if (IsPanelType(clientType)) PutFlag(record[2], kPanelGeoDisableCopy, value != 0);
      break;
    case F::LowNibble: SetLowNibble(byte, static_cast<std::uint8_t>(value)); break;
    case F::HighNibble: SetHighNibble(byte, static_cast<std::uint8_t>(value)); break;
    case F::Byte: byte = static_cast<std::uint8_t>(value); break;
    case F::Word:
    case F::RtspPort: PutLe16(record + row.at, static_cast<std::uint16_t>(value)); break;
    case F::VadWord:
      PutLe16(record + row.at, static_cast<std::uint16_t>(value));
      // The one-byte copy saturates instead of wrapping: 300 is stored as 300 in the word and 255
      // here, where a plain cast would leave 44.
      record[row.at2] = static_cast<std::uint8_t>(value > 255 ? 255 : value);
      break;
    default: break;
  }
}

void StoreOptionText(const OptionRow& row, std::uint8_t* record, std::string_view text) {
  switch (row.field) {
    case F::Text8: PutNarrowText(record + row.at, row.limit, text); break;
    case F::Char:
      if (!text.empty()) record[row.at] = static_cast<std::uint8_t>(text.front());
      break;
    case F::Wide: SetWideField(*reinterpret_cast<WideName*>(record + row.at), text); break;
    case F::Address: {
      // A text that ParseAddressText rejects clears both address and port; the old values are not
      // kept.
      const AddressAndPort parsed = ParseAddressText(text).value_or(AddressAndPort{});
      PutLe32(record + row.at, parsed.address);
      PutLe16(record + row.at2, parsed.port);
      break;
    }
    case F::Double: {
      // strtod needs a terminated string, which a string_view does not promise.
      const std::string copy(text);
      char* end = nullptr;
      const double value = copy.empty() ? 0.0 : std::strtod(copy.c_str(), &end);
      // An end pointer still at the start means that no number was read. Text after a number is
      // ignored, so "12.5x" stores 12.5.
      const double stored = copy.empty() || end == copy.c_str() ? 0.0 : value;
      std::uint8_t bytes[8];
      std::memcpy(bytes, &stored, sizeof bytes);
      std::memcpy(record + row.at, bytes, sizeof bytes);
      break;
    }
    default: break;
  }
}

// from_chars takes neither spaces nor a plus sign, and for an unsigned value no minus either. The
// comparison of stop with end rejects trailing text: with limit 127, "127" passes while "128" and
// "12a" give nothing.
std::optional<unsigned> ParseOptionNumber(std::string_view text, unsigned limit) {
  unsigned value = 0;
  const char* end = text.data() + text.size();
  const auto [stop, error] = std::from_chars(text.data(), end, value);
  if (text.empty() || error != std::errc() || stop != end || value > limit) return std::nullopt;
  return value;
}

std::optional<AddressAndPort> ParseAddressText(std::string_view text) {
  AddressAndPort result;
  const std::size_t colon = text.find(':');
  // Nothing before a separator: the whole text as an address.
  const std::string_view host = colon == 0 ? text : text.substr(0, colon);
  // An overlong host leaves the address at 0, but the port is still read.
  if (host.size() <= kMaxHostLength) {
    const std::uint32_t address = Ipv4FromText(host);
    result.address = address == kInvalidIpv4 ? 0 : address;
  }
  if (colon == 0 || colon == std::string_view::npos) return result;
  // The port as "%d" reads it: an optional sign, then digits; what follows is ignored.
  std::string_view port = text.substr(colon + 1);
  while (!port.empty() && (port.front() == ' ' || port.front() == '\t')) port.remove_prefix(1);
  long value = 0;
  const auto [stop, error] = std::from_chars(port.data(), port.data() + port.size(), value);
  if (error == std::errc::result_out_of_range) return std::nullopt;
  if (error != std::errc()) return result;  // no readable port: 0
  (void)stop;
  if (value < 0 || value > 0xFFFF) return std::nullopt;
  result.port = static_cast<std::uint16_t>(value);
  return result;
}

}  // namespace orun
