#pragma once
// Where the section writers of the configuration put their output. The file
// writer's sink turns each call into one line of SystemConfiguration.txt; a
// JSON view can take the same calls and fill an object instead, so both
// views come from one set of section writers and never drift apart.
//
// Every call carries what the value is (ConfigValue's kind), not how it is
// spelt: the sink chooses the spelling. Texts come as UTF-8 or as UTF-16
// straight from a record, so writing a record field copies no string.
#include <cstdint>
#include <string>
#include <string_view>

namespace orun {

// A text handed to a sink: UTF-8, or UTF-16 from a record field.
struct ConfigText {
  std::string_view utf8;
  std::u16string_view utf16;
  bool wide = false;

  ConfigText() = default;
  ConfigText(const char* text) : utf8(text) {}  // NOLINT: keys and words are literals
  ConfigText(std::string_view text) : utf8(text) {}
  ConfigText(const std::string& text) : utf8(text) {}
  ConfigText(const char16_t* text) : utf16(text), wide(true) {}
  ConfigText(std::u16string_view text) : utf16(text), wide(true) {}
  bool empty() const { return wide ? utf16.empty() : utf8.empty(); }
};

enum class ValueKind : std::uint8_t {
  Number,        // number: decimal
  Switch,        // number 0/1: "ON" / "OFF"
  Colour,        // number: "0x%08x"
  Ipv4,          // number: dotted decimal, lowest byte first
  QuotedText,    // text between double quotes
  PlainText,     // text as it is
  Word,          // text: a word of a word table
  Reference,     // text: a label reference
  Time,          // text: a time already spelt ("%Y-%m-%d %H:%M")
  Character,     // number: one character (0: none)
  Fraction,      // fraction: "%f" in the C locale
  HoursMinutes,  // number, number2: "%d:%d"
  ReferenceGain, // text (reference), number (gain): "%s, %d"
  WordReference, // text (word), text2 (reference): "%s, %s"
  Member,        // text (reference), number (the member's label id): one entry of a list
};

struct ConfigValue {
  ValueKind kind = ValueKind::Number;
  std::int64_t number = 0;
  std::int64_t number2 = 0;
  double fraction = 0.0;
  ConfigText text;
  ConfigText text2;

  static ConfigValue Number(std::int64_t n) { return {ValueKind::Number, n}; }
  static ConfigValue Switch(bool on) { return {ValueKind::Switch, on ? 1 : 0}; }
  static ConfigValue Colour(std::uint32_t argb) { return {ValueKind::Colour, argb}; }
  static ConfigValue Ipv4(std::uint32_t address) { return {ValueKind::Ipv4, address}; }
  static ConfigValue Character(char c) { return {ValueKind::Character, static_cast<unsigned char>(c)}; }
  static ConfigValue HoursMinutes(int hours, int minutes) { return {ValueKind::HoursMinutes, hours, minutes}; }
  static ConfigValue Fraction(double value) { return {ValueKind::Fraction, 0, 0, value}; }
  static ConfigValue Text(ValueKind kind, ConfigText text) { return {kind, 0, 0, 0.0, text}; }
  static ConfigValue Quoted(ConfigText text) { return Text(ValueKind::QuotedText, text); }
  static ConfigValue Plain(ConfigText text) { return Text(ValueKind::PlainText, text); }
  static ConfigValue Word(ConfigText word) { return Text(ValueKind::Word, word); }
  static ConfigValue Reference(ConfigText reference) { return Text(ValueKind::Reference, reference); }
  static ConfigValue Time(ConfigText text) { return Text(ValueKind::Time, text); }
  static ConfigValue ReferenceGain(ConfigText reference, int gain) {
    return {ValueKind::ReferenceGain, gain, 0, 0.0, reference};
  }
  static ConfigValue WordReference(ConfigText word, ConfigText reference) {
    return {ValueKind::WordReference, 0, 0, 0.0, word, reference};
  }
  static ConfigValue Member(ConfigText reference, int labelId) {
    return {ValueKind::Member, labelId, 0, 0.0, reference};
  }
};

// Which views show a key.
enum class KeyUse : std::uint8_t {
  Both,       // the file and the JSON view
  FileOmits,  // a value the file leaves out (it equals its default); the JSON view shows it
  FileOnly,   // the file alone (battery messages, the "PLAY_" options)
};

// One selector entry: a label key or a layout entry (labelId -1), or the
// split marker, which stands before the entry at the split position.
struct SelectorLineView {
  enum class Kind : std::uint8_t { Label, Layout, SplitMarker };
  Kind kind = Kind::Label;
  std::int16_t labelId = -1;
  ConfigText reference;     // the label's reference or the pseudo reference
  std::uint8_t flags = 0;   // SelectorEntryFlags
  std::uint16_t hotkey = 0; // written when its low byte is not 0
  int rxGainStep = 0;       // the entry's receive step, -8..7
};

class IConfigurationSink {
 public:
  virtual ~IConfigurationSink() = default;
  // A section: its name without brackets (a section name or a reference).
  virtual void BeginSection(ConfigText name) = 0;
  virtual void EndSection() = 0;
  virtual void Key(std::string_view key, const ConfigValue& value, KeyUse use = KeyUse::Both) = 0;
  // One selector entry under its key ("SELECTOR", "SELECTOR_TALK", "SELECTOR_LISTEN").
  virtual void Selector(std::string_view key, const SelectorLineView& line) = 0;
  // One client of a party line: a client whose selector list names the
  // party line. Views show them; the file has no line for them (the
  // members' selector lists already say it).
  virtual void PartyLineMember(std::int16_t labelId, ConfigText reference) = 0;
  // Whether the sink takes PartyLineMember calls: finding the members reads
  // every client's selector list, which the file does without.
  virtual bool ShowsPartyLineMembers() const = 0;
};

}  // namespace orun
