#pragma once
// UTF-8 <-> UTF-16LE at the edges of the program: inside, text is UTF-8
// std::string; on the wire and in files it is UTF-16LE char16_t.
#include <cstddef>
#include <string>
#include <string_view>

namespace orun {

// Invalid input never fails: a bad UTF-8 sequence or a lone surrogate becomes
// U+FFFD, so a corrupt name can still be shown and logged.
std::u16string Utf8ToUtf16(std::string_view text);
std::string Utf16ToUtf8(std::u16string_view text);

// Fixed-size char16_t fields of records: NUL-terminated when shorter.
std::string FieldToUtf8(const char16_t* field, std::size_t capacity);
// Copies at most capacity-1 code units (never splitting a surrogate pair),
// NUL-terminates and zero-fills the rest, so records compare byte for byte.
void Utf8ToField(std::string_view text, char16_t* field, std::size_t capacity);

// Converts into out without allocating: at most maxUnits code units, never
// splitting a surrogate pair; returns the units written. For hot writers that
// build UTF-16 text in a preallocated buffer.
std::size_t Utf8ToUtf16Units(std::string_view text, char16_t* out, std::size_t maxUnits);

// Bytes of the longest prefix of text that holds at most maxChars UTF-16
// code units and ends on a whole character (for cutting lines to a length).
std::size_t Utf8PrefixBytes(std::string_view text, std::size_t maxChars);

// Little-endian byte images of UTF-16 text, as files hold them.
std::string Utf16ToLeBytes(std::u16string_view text);
std::u16string LeBytesToUtf16(std::string_view bytes);

}  // namespace orun
