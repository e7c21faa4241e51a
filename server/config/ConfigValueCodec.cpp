/*
 * Converts single configuration values to and from their text. The Format functions fill a fixed
 * buffer, end it with a NUL and return the length without it; the Parse functions work on UTF-16
 * views of the line. Those that return bool write their output only on success, so a default set
 * by the caller survives a bad value. A change to a spelling on one side has to be matched on the
 * other, or written files no longer read back.
 */
#include "server/config/ConfigValueCodec.h"

#include <charconv>
#include <cstdio>
#include <limits>

#include "platform/Ipv4Text.h"
#include "server/config/ConfigWordTables.h"

namespace orun {
namespace {

bool IsBlank(char16_t c) { return c == u' ' || c == u'\t'; }
bool IsDigit(char16_t c) { return c >= u'0' && c <= u'9'; }

int HexDigit(char16_t c) {
  if (c >= u'0' && c <= u'9') return c - u'0';
  if (c >= u'a' && c <= u'f') return c - u'a' + 10;
  if (c >= u'A' && c <= u'F') return c - u'A' + 10;
  return -1;
}

char16_t Upper(char16_t c) { return (c >= u'a' && c <= u'z') ? static_cast<char16_t>(c - 32) : c; }

// Only text is folded to upper case, so a prefix with a lower-case letter would never match.
bool StartsWithNoCase(std::u16string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    if (Upper(text[i]) != static_cast<unsigned char>(prefix[i])) return false;
  }
  return true;
}

// Reads the digits at value[pos...]; false when there is none.
bool TakeDigits(std::u16string_view value, std::size_t& pos, int& result) {
  const std::size_t start = pos;
  long long n = 0;
  while (pos < value.size() && IsDigit(value[pos])) {
    // Digits past the ninth are still consumed but no longer counted: n stops at 999999999 at
    // most, which fits an int, and pos still ends behind the whole run.
    if (n < 100000000) n = n * 10 + (value[pos] - u'0');
    ++pos;
  }
  result = static_cast<int>(n);
  return pos > start;
}

// Turns the result of snprintf into the length really stored: a negative result gives 0, and a
// result of N or more, meaning the text was cut, gives N - 1.
template <std::size_t N>
std::size_t Printed(int n) {
  return n < 0 ? 0 : (static_cast<std::size_t>(n) < N ? static_cast<std::size_t>(n) : N - 1);
}

}  // namespace

const char* SwitchText(bool on) { return on ? "ON" : "OFF"; }

std::size_t FormatNumber(std::int64_t value, char (&out)[kNumberTextChars]) {
  // An int64 takes at most 20 characters with its sign, so the 23 offered always suffice and the
  // result needs no error check. to_chars adds no terminator, hence the byte held back.
  const auto result = std::to_chars(out, out + kNumberTextChars - 1, value);
  *result.ptr = '\0';
  return static_cast<std::size_t>(result.ptr - out);
}

std::size_t FormatColour(std::uint32_t argb, char (&out)[kNumberTextChars]) {
  return Printed<kNumberTextChars>(std::snprintf(out, sizeof out, "0x%08x", argb));
}

// The first number of the address is in the lowest byte: 0x0100007F prints as 127.0.0.1.
std::size_t FormatIpv4(std::uint32_t address, char (&out)[kNumberTextChars]) {
  return Printed<kNumberTextChars>(std::snprintf(out, sizeof out, "%u.%u.%u.%u", address & 0xFFu,
                                                 (address >> 8) & 0xFFu, (address >> 16) & 0xFFu, address >> 24));
}

std::size_t FormatFraction(double value, char (&out)[kFractionTextChars]) {
  // to_chars never consults the locale, unlike printf's "%f".
  const auto result = std::to_chars(out, out + kFractionTextChars - 1, value, std::chars_format::fixed, 6);
  // The largest double needs 317 characters (sign, 309 digits, point, six decimals), well within
  // the buffer; should the conversion fail all the same, a readable "0" is written.
  if (result.ec != std::errc()) {
    out[0] = '0';
    out[1] = '\0';
    return 1;
  }
  *result.ptr = '\0';
  return static_cast<std::size_t>(result.ptr - out);
}

std::size_t FormatHoursMinutes(int hours, int minutes, char (&out)[kNumberTextChars]) {
  return Printed<kNumberTextChars>(std::snprintf(out, sizeof out, "%d:%d", hours, minutes));
}

std::size_t FormatLocalTimeStamp(const LocalTime& when, char (&out)[kNumberTextChars]) {
  // The remainders bound the width of each field, so the stamp fits the buffer whatever numbers
  // when holds.
  return Printed<kNumberTextChars>(std::snprintf(out, sizeof out, "%04d-%02d-%02d %02d:%02d", when.year % 10000,
                                                 when.month % 100, when.day % 100, when.hour % 100,
                                                 when.minute % 100));
}

std::size_t FormatHotKeyOption(std::uint16_t hotkey, char (&out)[kNumberTextChars]) {
  return Printed<kNumberTextChars>(std::snprintf(out, sizeof out, "%s0x%03x", kHotKeyOptionPrefix, hotkey));
}

std::int64_t ParseNumber(std::u16string_view value) {
  std::size_t pos = 0;
  while (pos < value.size() && IsBlank(value[pos])) ++pos;
  bool negative = false;
  if (pos < value.size() && (value[pos] == u'-' || value[pos] == u'+')) negative = value[pos++] == u'-';
  constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
  std::int64_t n = 0;
  for (; pos < value.size() && IsDigit(value[pos]); ++pos) {
    const int digit = value[pos] - u'0';
    // The test comes before the multiplication, as signed overflow is undefined. Once n is kMax it
    // stays there for the remaining digits, and the lowest result is -kMax, so the negation below
    // cannot overflow either.
    n = n > (kMax - digit) / 10 ? kMax : n * 10 + digit;
  }
  return negative ? -n : n;
}

bool ParseWholeNumber(std::u16string_view value, std::int64_t& number) {
  std::size_t pos = 0;
  while (pos < value.size() && IsBlank(value[pos])) ++pos;
  if (pos < value.size() && (value[pos] == u'-' || value[pos] == u'+')) ++pos;
  const std::size_t digits = pos;
  while (pos < value.size() && IsDigit(value[pos])) ++pos;
  if (pos == digits) return false;
  const std::size_t end = pos;
  while (pos < value.size() && IsBlank(value[pos])) ++pos;
  if (pos != value.size()) return false;
  // Only blanks, a sign and digits precede end, so ParseNumber reads all of it: " -12 " gives -12,
  // while "12 x" was refused above. A number too large saturates here as well.
  number = ParseNumber(value.substr(0, end));
  return true;
}

bool ParseSwitch(std::u16string_view value) {
  return EqualsAscii(value, "ON") || EqualsAscii(value, "YES") || EqualsAscii(value, "1");
}

// Stops at the first character that is no hexadecimal digit and accepts what came before it.
// ParseSelectorOption also uses this for hot key codes.
bool ParseColour(std::u16string_view value, std::uint32_t& argb) {
  std::size_t pos = 0;
  while (pos < value.size() && IsBlank(value[pos])) ++pos;
  if (value.size() - pos >= 2 && value[pos] == u'0' && (value[pos + 1] == u'x' || value[pos + 1] == u'X')) pos += 2;
  std::uint32_t n = 0;
  int digits = 0;
  for (; pos < value.size() && HexDigit(value[pos]) >= 0; ++pos) {
    // Leading zeros count too; eight digits fill the 32 bits, and a ninth would shift the first
    // one out.
    if (++digits > 8) return false;
    n = n << 4 | static_cast<std::uint32_t>(HexDigit(value[pos]));
  }
  if (digits == 0) return false;
  argb = n;
  return true;
}

bool ParseQuoted(std::u16string_view value, std::u16string_view& text) {
  const std::size_t open = value.find(u'"');
  if (open == std::u16string_view::npos) return false;
  std::size_t close = open + 1;
  for (; close < value.size(); ++close) {
    if (value[close] != u'"') continue;
    if (close + 1 < value.size() && value[close + 1] == u'"') {
      ++close;  // a doubled quote belongs to the text
      continue;
    }
    break;
  }
  // Without a closing quote the loop ends with close at the size of the value, so the text runs to
  // the end.
  text = value.substr(open + 1, close - open - 1);
  return true;
}

std::u16string QuotedOrWhole(std::u16string_view value) {
  std::u16string_view quoted;
  if (!ParseQuoted(value, quoted)) return std::u16string(value);
  std::u16string text;
  text.reserve(quoted.size());
  for (std::size_t i = 0; i < quoted.size(); ++i) {
    text.push_back(quoted[i]);
    // ParseQuoted stops at the first quote that is not doubled, so a quote met here always has its
    // twin right behind it and skipping one character is enough.
    if (quoted[i] == u'"') ++i;  // the second of a doubled quote
  }
  return text;
}

std::u16string PlainOrQuoted(std::u16string_view value) {
  // Only a leading quote counts as quoting. A value like 5" disc is kept whole, where
  // QuotedOrWhole would return just the part behind the quote.
  if (!value.empty() && value.front() == u'"') return QuotedOrWhole(value);
  return std::u16string(value);
}

bool PlainTextNeedsQuotes(std::u16string_view text) {
  if (text.empty()) return false;
  if (IsBlank(text.front()) || IsBlank(text.back())) return true;
  return text.find_first_of(u"\",") != std::u16string_view::npos;
}

// Searching single bytes works for UTF-8, as the bytes of a non-ASCII character are all 0x80 or
// above and cannot be mistaken for a quote, comma or blank. Both overloads must apply the same
// rule.
bool PlainTextNeedsQuotes(std::string_view utf8) {
  if (utf8.empty()) return false;
  if (utf8.front() == ' ' || utf8.front() == '\t' || utf8.back() == ' ' || utf8.back() == '\t') return true;
  return utf8.find_first_of("\",") != std::string_view::npos;
}

std::u16string_view TrimTrailingBlanks(std::u16string_view value) {
  while (!value.empty() && IsBlank(value.back())) value.remove_suffix(1);
  return value;
}

std::uint32_t ParseIpv4(std::u16string_view value) {
  char narrow[64];
  std::size_t length = 0;
  // Non-ASCII text and text of 64 characters or more cannot be narrowed and count as no address.
  if (!NarrowAscii(value, narrow, sizeof narrow, length)) return kInvalidIpv4;
  return Ipv4FromText(std::string_view(narrow, length));
}

bool ParseFraction(std::u16string_view value, double& result) {
  char narrow[kFractionTextChars];
  std::size_t n = 0;
  std::size_t pos = 0;
  while (pos < value.size() && IsBlank(value[pos])) ++pos;
  // Copy the characters a number can hold; from_chars stops where the number ends.
  for (; pos < value.size() && n + 1 < sizeof narrow; ++pos) {
    const char16_t c = value[pos];
    if (!(IsDigit(c) || c == u'.' || c == u'-' || c == u'+' || c == u'e' || c == u'E')) break;
    narrow[n++] = static_cast<char>(c);
  }
  const char* begin = narrow;
  if (n > 0 && narrow[0] == '+') ++begin;  // from_chars takes no plus sign
  double parsed = 0.0;
  const auto r = std::from_chars(begin, narrow + n, parsed, std::chars_format::general);
  // A number too large or too small for a double also ends here, as from_chars reports it as out
  // of range.
  if (r.ec != std::errc() || r.ptr == begin) return false;
  result = parsed;
  return true;
}

// Neither number is held to a range, and text behind the minutes is ignored; leading zeros are
// optional, so "7:5" and "07:05" read alike.
bool ParseHoursMinutes(std::u16string_view value, int& hours, int& minutes) {
  std::size_t pos = 0;
  while (pos < value.size() && IsBlank(value[pos])) ++pos;
  int h = 0;
  int m = 0;
  if (!TakeDigits(value, pos, h) || pos >= value.size() || value[pos] != u':') return false;
  ++pos;
  if (!TakeDigits(value, pos, m)) return false;
  hours = h;
  minutes = m;
  return true;
}

bool ParseLocalTimeStamp(std::u16string_view value, LocalTime& when) {
  int parts[5] = {};
  std::size_t pos = 0;
  while (pos < value.size() && IsBlank(value[pos])) ++pos;
  for (int i = 0; i < 5; ++i) {
    if (i > 0) {
      if (pos >= value.size()) return false;
      // Exactly one character is skipped, so "2024-03-05T07:30" is accepted but two blanks before
      // the hour are not.
      ++pos;  // one separating character of any kind
    }
    if (!TakeDigits(value, pos, parts[i])) return false;
  }
  // TakeDigits accepts no sign, so hour and minute cannot be negative and need only an upper
  // limit.
  if (parts[0] < 1970 || parts[0] > 9999 || parts[1] < 1 || parts[1] > 12 || parts[2] < 1 || parts[2] > 31 ||
      parts[3] > 23 || parts[4] > 59) {
    return false;
  }
  when = LocalTime{parts[0], parts[1], parts[2], parts[3], parts[4], 0, 0};
  return true;
}

char ParseCharacter(std::u16string_view value) {
  if (value.empty() || value[0] >= 0x80) return 0;
  return static_cast<char>(value[0]);
}

// Tries the exact flag words first, then the prefixes. An option that matches nothing keeps the
// kind Unknown, and only the field belonging to the kind found is filled.
SelectorOption ParseSelectorOption(std::u16string_view option) {
  SelectorOption result;
  int value = 0;
  if (FindWord(kSelectorOptionWords, option, value)) {
    result.kind = SelectorOption::Kind::Flag;
    result.flag = static_cast<std::uint8_t>(value);
  } else if (StartsWithNoCase(option, kHotKeyOptionPrefix)) {
    std::uint32_t code = 0;
    result.kind = SelectorOption::Kind::HotKey;
    if (ParseColour(option.substr(std::string_view(kHotKeyOptionPrefix).size()), code)) {
      // Keeps the low 11 bits: 0x1841 becomes 0x041. If the code cannot be read, the kind is still
      // HotKey and hotkey stays 0.
      result.hotkey = static_cast<std::uint16_t>(code & 0x7FF);
    }
  } else if (StartsWithNoCase(option, kReceiveGainOptionPrefix)) {
    result.kind = SelectorOption::Kind::ReceiveGain;
    const std::int64_t gain = ParseNumber(option.substr(std::string_view(kReceiveGainOptionPrefix).size()));
    // Clamped while still 64 bits wide; casting to int first could turn a huge number into one
    // that looks valid.
    result.receiveGain = static_cast<int>(gain < -32768 ? -32768 : gain > 32767 ? 32767 : gain);
  } else if (StartsWithNoCase(option, kRxGainStepOptionPrefix)) {
    result.kind = SelectorOption::Kind::RxGainStep;
    const std::int64_t step = ParseNumber(option.substr(std::string_view(kRxGainStepOptionPrefix).size()));
    result.rxGainStep = static_cast<int>(step < -8 ? -8 : step > 7 ? 7 : step);
  }
  return result;
}

}  // namespace orun
