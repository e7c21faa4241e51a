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

// wchar[N]: UTF-16LE text, zero-terminated inside N code units.
template <std::size_t N>
std::string WideFieldToUtf8(const char16_t (&field)[N]) {
  char16_t local[N];
  std::memcpy(local, static_cast<const void*>(field), sizeof local);
  return FieldToUtf8(local, N);
}

// Stores at most N-1 code units (a longer text is cut) and zero-fills the rest.
template <std::size_t N>
void SetWideField(char16_t (&field)[N], std::string_view utf8) {
  char16_t local[N];
  Utf8ToField(utf8, local, N);
  std::memcpy(static_cast<void*>(field), local, sizeof local);
}

template <std::size_t N>
bool IsWideFieldEmpty(const char16_t (&field)[N]) {
  char16_t first;
  std::memcpy(&first, static_cast<const void*>(field), sizeof first);
  return first == u'\0';
}

// Number of code units before the terminator (at most N).
template <std::size_t N>
std::size_t WideFieldLength(const char16_t (&field)[N]) {
  char16_t local[N];
  std::memcpy(local, static_cast<const void*>(field), sizeof local);
  std::size_t n = 0;
  while (n < N && local[n] != u'\0') ++n;
  return n;
}

// An aligned copy of a wide field, for writers that need a view of its text
// without allocating.
template <std::size_t N>
struct WideFieldText {
  char16_t text[N];
  std::size_t length = 0;
  std::u16string_view View() const { return {text, length}; }
};

template <std::size_t N>
WideFieldText<N> CopyWideField(const char16_t (&field)[N]) {
  WideFieldText<N> copy;
  std::memcpy(copy.text, static_cast<const void*>(field), sizeof copy.text);
  while (copy.length < N && copy.text[copy.length] != u'\0') ++copy.length;
  return copy;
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

// Bit helpers for the flag bytes.
inline bool TestFlag(std::uint8_t byte, std::uint8_t mask) { return (byte & mask) != 0; }

inline void SetFlag(std::uint8_t& byte, std::uint8_t mask, bool on) {
  byte = static_cast<std::uint8_t>(on ? (byte | mask) : (byte & ~mask));
}

// An IPv4 address field holds the octets in network order, first octet in
// the lowest byte: 0x0100007F is 127.0.0.1.
std::string Ipv4FieldToText(std::uint32_t address);

}  // namespace orun
