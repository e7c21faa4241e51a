#pragma once
// The value syntax of SystemConfiguration.txt in both directions: the
// spellings the writer produces and the lenient decoders the reader applies
// to the same values. Numbers with a fraction are always spelt and read in
// the C locale ("1.500000"), whatever locale the program runs in.
//
// Writers fill caller-provided buffers and return the length; nothing on the
// writing side allocates. Decoders take the value as it stands in the file
// (UTF-16).
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/LocalTime.h"

namespace orun {

// Buffer sizes that every spelling below fits.
constexpr std::size_t kNumberTextChars = 24;    // int64 with sign and terminator
constexpr std::size_t kFractionTextChars = 330; // "%f" of the largest double

// --- writing ---
const char* SwitchText(bool on);  // "ON" / "OFF"
std::size_t FormatNumber(std::int64_t value, char (&out)[kNumberTextChars]);
std::size_t FormatColour(std::uint32_t argb, char (&out)[kNumberTextChars]);             // "0x%08x"
std::size_t FormatIpv4(std::uint32_t address, char (&out)[kNumberTextChars]);            // "%d.%d.%d.%d"
std::size_t FormatFraction(double value, char (&out)[kFractionTextChars]);               // "%f", C locale
std::size_t FormatHoursMinutes(int hours, int minutes, char (&out)[kNumberTextChars]);  // "%d:%d"
std::size_t FormatLocalTimeStamp(const LocalTime& when, char (&out)[kNumberTextChars]);  // "%Y-%m-%d %H:%M"
std::size_t FormatHotKeyOption(std::uint16_t hotkey, char (&out)[kNumberTextChars]);    // "HOT_KEY=0x%03x"

// --- reading ---
// Leading blanks, an optional sign, then the leading decimal digits; no
// digits gives 0. Saturates instead of overflowing.
std::int64_t ParseNumber(std::u16string_view value);
// A value that is a decimal number and nothing else (blanks around it and a
// sign allowed); false for junk, where ParseNumber would read 0.
bool ParseWholeNumber(std::u16string_view value, std::int64_t& number);
// Exactly "ON", "YES" or "1" (case matters).
bool ParseSwitch(std::u16string_view value);
// Hexadecimal with or without "0x"; false when no digit or more than 8 digits.
bool ParseColour(std::u16string_view value, std::uint32_t& argb);
// A quoted text holds a double quote as two ("O""Brien" is O"Brien): the
// text ends at the first double quote that is not doubled. Files written
// before texts could hold one never have two side by side inside a text, so
// they read as they always did.
//
// The characters between the first double quote and its closing one (or the
// end of the value), doubled quotes still doubled; false when the value holds
// no double quote.
bool ParseQuoted(std::u16string_view value, std::u16string_view& text);
// The text of ParseQuoted with doubled quotes made single, or the whole value
// when it holds no double quote (a hand edit that left the quotes out).
std::u16string QuotedOrWhole(std::u16string_view value);
// A plain text as written: quoted (as above) when it begins with a double
// quote, else the whole value.
std::u16string PlainOrQuoted(std::u16string_view value);
// Whether the writer quotes a plain text: one holding a double quote or a
// comma, or beginning or ending with a blank, would not read back whole.
bool PlainTextNeedsQuotes(std::u16string_view text);
bool PlainTextNeedsQuotes(std::string_view utf8);
// The value without blanks at its end.
std::u16string_view TrimTrailingBlanks(std::u16string_view value);
// Dotted decimal as the platform reads it: text that is no address gives
// 0xFFFFFFFF, an empty value 0.
std::uint32_t ParseIpv4(std::u16string_view value);
// "%f" as the C locale writes it (a leading sign and an exponent accepted);
// false when the value does not start with a number.
bool ParseFraction(std::u16string_view value, double& result);
// "%d:%d"; false unless both numbers are there.
bool ParseHoursMinutes(std::u16string_view value, int& hours, int& minutes);
// Five numbers separated by single characters (year, month, day, hour,
// minute), seconds 0; false when any is missing or out of its range.
bool ParseLocalTimeStamp(std::u16string_view value, LocalTime& when);
// The first character of the value; 0 for an empty value or one that is
// not a single byte character.
char ParseCharacter(std::u16string_view value);

// One option of a selector line. Words are compared exactly; "HOT_KEY=" and
// "RECEIVE_GAIN=" are prefixes compared without regard to case.
struct SelectorOption {
  enum class Kind : std::uint8_t { Unknown, Flag, HotKey, ReceiveGain, RxGainStep };
  Kind kind = Kind::Unknown;
  std::uint8_t flag = 0;      // SelectorEntryFlags mask for Flag
  std::uint16_t hotkey = 0;   // low 8 bits and the next 3 for HotKey
  int receiveGain = 0;        // for ReceiveGain
  int rxGainStep = 0;         // -8..7 for RxGainStep
};
SelectorOption ParseSelectorOption(std::u16string_view option);

}  // namespace orun
