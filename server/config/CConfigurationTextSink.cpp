/*
 * Builds each line in the fixed buffer m_line and appends it to the caller's text. Key and
 * Selector start a line with PutKey, add the value through the other Put helpers and finish with
 * EndLine, which empties the buffer for the next line. The helpers share m_lineLength and keep it
 * within kMaxLineChars, so what does not fit is dropped instead of running past the buffer.
 * Nothing reaches the text before EndLine, except the byte-order mark.
 */
#include "server/config/CConfigurationTextSink.h"

#include <cstring>

#include "common/records/ClientRecords.h"
#include "platform/Text.h"
#include "server/config/ConfigFileKeys.h"
#include "server/config/ConfigKeyLine.h"
#include "server/config/ConfigValueCodec.h"
#include "server/config/ConfigWordTables.h"

namespace orun {
namespace {

constexpr char16_t kByteOrderMark = 0xFEFF;

bool IsHighSurrogate(char16_t c) { return c >= 0xD800 && c <= 0xDBFF; }

}  // namespace

// The view points into the text and takes the units in the machine's own byte order. Lines
// appended later may move the storage, so fetch it again after writing.
std::string_view CConfigurationTextSink::Bytes() const {
  return {reinterpret_cast<const char*>(m_text.data()), m_text.size() * sizeof(char16_t)};
}

void CConfigurationTextSink::BeginFile() { m_text.push_back(kByteOrderMark); }

void CConfigurationTextSink::EndFile() {
  PutAscii("[");
  PutAscii(cfgkey::kEndOfFile);
  PutAscii("]");
  EndLine();
}

void CConfigurationTextSink::EmptyLine() { EndLine(); }

void CConfigurationTextSink::BeginSection(ConfigText name) {
  PutAscii("[");
  PutText(name);
  PutAscii("]");
  EndLine();
  EmptyLine();
}

void CConfigurationTextSink::EndSection() {
  EmptyLine();
  EmptyLine();
}

void CConfigurationTextSink::Key(std::string_view key, const ConfigValue& value, KeyUse use) {
  if (use == KeyUse::FileOmits) return;
  PutKey(key);
  PutValue(value);
  EndLine();
}

// The kind of the line is not looked at: split markers and layouts are written from their key and
// reference like other selectors.
void CConfigurationTextSink::Selector(std::string_view key, const SelectorLineView& line) {
  PutKey(key);
  PutReference(line.reference);
  // Options in the file's order: latch, IFB, ISO, hot key, speaker dim, always-on,
  // then the receive step (older readers skip the word).
  for (const std::uint8_t flag : {kEntryLatchDisable, kEntryIfbDestination, kEntryIsoDestination}) {
    if (line.flags & flag) {
      PutAscii(", ");
      PutAscii(WordOf(kSelectorOptionWords, flag));
    }
  }
  // Bits above the low byte do not make a hot key by themselves, the same test as in the JSON
  // view.
  if ((line.hotkey & 0xFF) != 0) {
    char text[kNumberTextChars];
    const std::size_t n = FormatHotKeyOption(line.hotkey, text);
    PutAscii(", ");
    PutAscii(std::string_view(text, n));
  }
  if (line.flags & kEntryNoSpeakerDim) {
    PutAscii(", ");
    PutAscii(WordOf(kSelectorOptionWords, kEntryNoSpeakerDim));
  }
  // The file gets one always-on word at most; with both flags set, the visible one wins.
  if (line.flags & kEntryAlwaysOnVisible) {
    PutAscii(", ");
    PutAscii(WordOf(kSelectorOptionWords, kEntryAlwaysOnVisible));
  } else if (line.flags & kEntryAlwaysOnInvisible) {
    PutAscii(", ");
    PutAscii(WordOf(kSelectorOptionWords, kEntryAlwaysOnInvisible));
  }
  if (line.rxGainStep != 0) {
    char text[kNumberTextChars];
    const std::size_t n = FormatNumber(line.rxGainStep, text);
    PutAscii(", ");
    PutAscii(kRxGainStepOptionPrefix);
    PutAscii(std::string_view(text, n));
  }
  EndLine();
}

// Must start on an empty buffer, since the padding counts from the start of the line. A key of 12
// characters gets 38 spaces, so its value begins after 52 characters; a key as long as the column
// or longer gets none.
void CConfigurationTextSink::PutKey(std::string_view key) {
  PutAscii(key);
  // The key column is far below the line limit, so the padding always fits.
  static_assert(kKeyColumnChars + 2 < kMaxLineChars);
  while (m_lineLength < kKeyColumnChars) m_line[m_lineLength++] = u' ';
  PutAscii("= ");
}

void CConfigurationTextSink::PutValue(const ConfigValue& value) {
  char text[kNumberTextChars];
  switch (value.kind) {
    // FormatNumber fills text and returns the length; the view only takes the array's address, so
    // the order in which the two arguments are evaluated does not matter.
    case ValueKind::Number: PutAscii(std::string_view(text, FormatNumber(value.number, text))); break;
    case ValueKind::Switch: PutAscii(SwitchText(value.number != 0)); break;
    case ValueKind::Colour:
      PutAscii(std::string_view(text, FormatColour(static_cast<std::uint32_t>(value.number), text)));
      break;
    case ValueKind::Ipv4: PutAscii(std::string_view(text, FormatIpv4(static_cast<std::uint32_t>(value.number), text))); break;
    case ValueKind::QuotedText: PutQuoted(value.text); break;
    case ValueKind::PlainText: PutReference(value.text); break;
    case ValueKind::Word:
    case ValueKind::Time: PutText(value.text); break;
    case ValueKind::Reference:
    case ValueKind::Member: PutReference(value.text); break;
    // Only codes 1 to 127 are written, because PutAscii takes ASCII alone.
    case ValueKind::Character:
      // A zero character has no spelling; the value stays empty.
      if (value.number > 0 && value.number < 0x80) {
        text[0] = static_cast<char>(value.number);
        PutAscii(std::string_view(text, 1));
      }
      break;
    case ValueKind::Fraction: {
      char fraction[kFractionTextChars];
      PutAscii(std::string_view(fraction, FormatFraction(value.fraction, fraction)));
      break;
    }
    case ValueKind::HoursMinutes:
      PutAscii(std::string_view(text, FormatHoursMinutes(static_cast<int>(value.number), static_cast<int>(value.number2), text)));
      break;
    case ValueKind::ReferenceGain:
      PutReference(value.text);
      PutAscii(", ");
      PutAscii(std::string_view(text, FormatNumber(value.number, text)));
      break;
    case ValueKind::WordReference:
      PutText(value.text);
      PutAscii(", ");
      PutReference(value.text2);
      break;
  }
}

void CConfigurationTextSink::PutAscii(std::string_view ascii) {
  // Keys, words and numbers are ASCII; other texts go through PutText.
  for (const char c : ascii) {
    if (m_lineLength >= kMaxLineChars) return;
    // The cast to unsigned keeps a byte above 0x7F from being sign-extended into 0xFFxx where char
    // is signed.
    m_line[m_lineLength++] = static_cast<unsigned char>(c);
  }
}

void CConfigurationTextSink::PutText(const ConfigText& text) {
  // Cannot wrap below zero, as m_lineLength never exceeds the limit. After a padded key and "= "
  // 52 places are used and 147 are left.
  const std::size_t room = kMaxLineChars - m_lineLength;
  if (!text.wide) {
    m_lineLength += Utf8ToUtf16Units(text.utf8, m_line + m_lineLength, room);
    return;
  }
  // With room for 147 units a text of 200 is cut to 147, or to 146 when the last unit kept would
  // be a high surrogate.
  std::size_t n = text.utf16.size() < room ? text.utf16.size() : room;
  // A cut must not leave half of a surrogate pair behind.
  if (n < text.utf16.size() && n > 0 && IsHighSurrogate(text.utf16[n - 1])) --n;
  std::memcpy(m_line + m_lineLength, text.utf16.data(), n * sizeof(char16_t));
  m_lineLength += n;
}

void CConfigurationTextSink::PutReference(const ConfigText& text) {
  // A login name is a reference: one holding a comma or a double quote would
  // not read back whole as a value, so it is quoted as a plain text is.
  if (text.wide ? PlainTextNeedsQuotes(text.utf16) : PlainTextNeedsQuotes(text.utf8)) PutQuoted(text);
  else PutText(text);
}

void CConfigurationTextSink::PutQuoted(const ConfigText& text) {
  // Each double quote of the text is written twice; the reader makes it one again.
  PutAscii("\"");
  if (text.wide) {
    std::u16string_view rest = text.utf16;
    // Copies the piece before each quote, then the doubled quote, then steps past the original.
    // For 5" pipe it writes 5, two quotes and, after the loop, the rest, giving "5"" pipe" with
    // the outer quotes. Pieces may be empty when quotes stand side by side.
    for (std::size_t quote; (quote = rest.find(u'"')) != std::u16string_view::npos; rest.remove_prefix(quote + 1)) {
      PutText(ConfigText(rest.substr(0, quote)));
      PutAscii("\"\"");
    }
    PutText(ConfigText(rest));
  } else {
    std::string_view rest = text.utf8;
    for (std::size_t quote; (quote = rest.find('"')) != std::string_view::npos; rest.remove_prefix(quote + 1)) {
      PutText(ConfigText(rest.substr(0, quote)));
      PutAscii("\"\"");
    }
    PutText(ConfigText(rest));
  }
  PutAscii("\"");
}

// Resetting the length is what starts the next line. With nothing in the buffer this writes a bare
// CR LF, which is how EmptyLine works.
void CConfigurationTextSink::EndLine() {
  m_text.append(m_line, m_lineLength);
  m_text.append(u"\r\n", 2);
  m_lineLength = 0;
}

}  // namespace orun
