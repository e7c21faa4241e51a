#pragma once
// Small text helpers shared by the configuration reader and the programs.
#include <cstddef>
#include <string>
#include <string_view>

namespace orun {

// True for exactly "ON", "YES" or "1" (case matters: "on" is false).
bool ParseBooleanText(std::string_view text);
// ASCII letters to upper case, in place; other bytes (UTF-8 sequences) unchanged.
void ToUpperString(std::string& text);
// Removes every trailing character that belongs to set.
void TrimTrailingChars(std::string& text, std::string_view set);
// Removes trailing spaces, tabs and line breaks.
void TrimTrailingWhitespace(std::string& text);
// 8-bit text (each byte one character, U+0000..U+00FF) as UTF-8, up to its
// first NUL and never past maxBytes bytes of it.
std::string Latin1ToUtf8(std::string_view text, std::size_t maxBytes);
// UTF-8 text as 8-bit text: U+0000..U+00FF become their byte; every other
// character, and every invalid sequence, becomes one '?'.
std::string Utf8ToLatin1(std::string_view text);
// The text without control characters (below 0x20, and DEL), as a name from
// a peer may appear in a trace or log line.
std::string PrintableText(std::string_view text);
// At most chars characters (code points) of UTF-8 text, never cutting one.
std::string_view CutUtf8Characters(std::string_view text, std::size_t chars);
// At most maxBytes bytes of UTF-8 text, never cutting a character.
std::string_view CutUtf8Bytes(std::string_view text, std::size_t maxBytes);

}  // namespace orun
