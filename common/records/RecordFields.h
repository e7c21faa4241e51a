#pragma once
// Helpers for the fields of packed configuration records. Records are byte
// images that travel and are stored unchanged, so a field may sit at an odd
// offset: wide text, doubles and bit fields are read and written through
// these helpers, which copy through aligned locals instead of dereferencing
// a possibly misaligned pointer.
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "platform/Text.h"

namespace orun {

// Every record is a little-endian byte image; this build stores integers as
// they are, which is right only on a little-endian host.
static_assert(std::endian::native == std::endian::little, "records assume a little-endian host");

// wchar[N]: UTF-16LE text, zero-terminated inside N code units. A field at
// an odd offset of its record is a WideTextBytes<N> instead: the same bytes
// without char16_t's alignment, so no char16_t reference or pointer ever
// points into it.
template <std::size_t N>
struct WideTextBytes {
  std::uint8_t bytes[2 * N];
};

// Copies between a field and an aligned local array.
template <std::size_t N>
void LoadWideField(const char16_t (&field)[N], char16_t (&local)[N]) {
  std::memcpy(local, static_cast<const void*>(field), sizeof local);
}
template <std::size_t N>
void LoadWideField(const WideTextBytes<N>& field, char16_t (&local)[N]) {
  std::memcpy(local, field.bytes, sizeof local);
}
template <std::size_t N>
void StoreWideField(char16_t (&field)[N], const char16_t (&local)[N]) {
  std::memcpy(static_cast<void*>(field), local, sizeof local);
}
template <std::size_t N>
void StoreWideField(WideTextBytes<N>& field, const char16_t (&local)[N]) {
  std::memcpy(field.bytes, local, sizeof local);
}

template <typename Field>
struct WideFieldUnits;
template <std::size_t N>
struct WideFieldUnits<char16_t[N]> {
  static constexpr std::size_t kUnits = N;
};
template <std::size_t N>
struct WideFieldUnits<WideTextBytes<N>> {
  static constexpr std::size_t kUnits = N;
};

// An aligned copy of a wide field, for writers that need a view of its text
// without allocating.
template <std::size_t N>
struct WideFieldText {
  char16_t text[N];
  std::size_t length = 0;
  std::u16string_view View() const { return {text, length}; }
};

template <typename Field, std::size_t N = WideFieldUnits<Field>::kUnits>
WideFieldText<N> CopyWideField(const Field& field) {
  WideFieldText<N> copy;
  LoadWideField(field, copy.text);
  while (copy.length < N && copy.text[copy.length] != u'\0') ++copy.length;
  return copy;
}

template <typename Field, std::size_t N = WideFieldUnits<Field>::kUnits>
std::string WideFieldToUtf8(const Field& field) {
  char16_t local[N];
  LoadWideField(field, local);
  return FieldToUtf8(local, N);
}

// Stores at most N-1 code units (a longer text is cut) and zero-fills the rest.
template <typename Field, std::size_t N = WideFieldUnits<Field>::kUnits>
void SetWideField(Field& field, std::string_view utf8) {
  char16_t local[N];
  Utf8ToField(utf8, local, N);
  StoreWideField(field, local);
}

template <typename Field, std::size_t N = WideFieldUnits<Field>::kUnits>
bool IsWideFieldEmpty(const Field& field) {
  return CopyWideField(field).length == 0;
}

// Number of code units before the terminator (at most N).
template <typename Field, std::size_t N = WideFieldUnits<Field>::kUnits>
std::size_t WideFieldLength(const Field& field) {
  return CopyWideField(field).length;
}

// char[N]: 8-bit text, zero-terminated inside N bytes.
template <std::size_t N>
std::string NarrowFieldToString(const char (&field)[N]) {
  std::size_t n = 0;
  while (n < N && field[n] != '\0') ++n;
  return std::string(field, n);
}

// A view of a narrow field's text (up to its terminator or its size).
template <std::size_t N>
std::string_view NarrowFieldView(const char (&field)[N]) {
  std::size_t n = 0;
  while (n < N && field[n] != '\0') ++n;
  return std::string_view(field, n);
}

template <std::size_t N>
void SetNarrowField(char (&field)[N], std::string_view text) {
  const std::size_t n = text.size() < N - 1 ? text.size() : N - 1;
  std::memset(field, 0, N);
  std::memcpy(field, text.data(), n);
}

// An IEEE double stored as 8 bytes at any offset.
inline double LoadF64(const std::uint8_t (&bytes)[8]) {
  double value;
  std::memcpy(&value, bytes, sizeof value);
  return value;
}

inline void StoreF64(std::uint8_t (&bytes)[8], double value) { std::memcpy(bytes, &value, sizeof value); }

// A field of a packed record named by a member pointer. A member pointer
// carries no packing: reading or writing through it assumes the field's
// natural alignment, which an odd offset breaks. These copy the bytes.
template <typename Record, typename T>
T LoadField(const Record& record, T Record::*field) {
  T value;
  std::memcpy(&value, static_cast<const void*>(&(record.*field)), sizeof value);
  return value;
}

template <typename Record, typename T>
void StoreField(Record& record, T Record::*field, T value) {
  std::memcpy(static_cast<void*>(&(record.*field)), &value, sizeof value);
}

// Bit helpers for the flag bytes.
inline bool TestFlag(std::uint8_t byte, std::uint8_t mask) { return (byte & mask) != 0; }

inline void SetFlag(std::uint8_t& byte, std::uint8_t mask, bool on) {
  byte = static_cast<std::uint8_t>(on ? (byte | mask) : (byte & ~mask));
}

// An IPv4 address field holds the octets in network order, first octet in
// the lowest byte: 0x0100007F is 127.0.0.1.
std::string Ipv4FieldToText(std::uint32_t address);

}  // namespace orun
