/*
 * Turns the section writers' calls into members of one JSON object. Key drops what the view must
 * not show, builds array elements for keys that refer to labels, and passes the other values
 * through JsonOf to Set. Selector and PartyLineMember append to arrays as well. The object is the
 * only state, so arrays are found again by name on each call, and the order of calls fixes the
 * order of the members.
 */
#include "server/config/CConfigurationJsonSink.h"

#include <string>

#include "common/records/ClientRecords.h"
#include "platform/Text.h"
#include "server/config/ConfigFileKeys.h"
#include "server/config/ConfigValueCodec.h"

namespace orun {
namespace {

using web::json::value;

constexpr char kMembers[] = "MEMBERS";
constexpr char kSelectors[] = "SELECTORS";

bool IsPassword(std::string_view key) {
  return key == cfgkey::kLoginPassword || key == cfgkey::kAdministratorLoginPassword;
}

// text is bound by reference, so a caller may fill the same array in its second argument: the
// string is built only after both arguments are evaluated, and length leaves out the unused rest
// of the buffer.
template <std::size_t N>
value Spelt(const char (&text)[N], std::size_t length) {
  return value::string(std::string(text, length));
}

value JsonOf(const ConfigValue& v) {
  char text[kNumberTextChars];
  switch (v.kind) {
    case ValueKind::Number: return value::number(v.number);
    case ValueKind::Switch: return value::string(SwitchText(v.number != 0));
    case ValueKind::Colour: return Spelt(text, FormatColour(static_cast<std::uint32_t>(v.number), text));
    case ValueKind::Ipv4: return Spelt(text, FormatIpv4(static_cast<std::uint32_t>(v.number), text));
    case ValueKind::Fraction: return value::number(v.fraction);
    case ValueKind::HoursMinutes:
      return Spelt(text, FormatHoursMinutes(static_cast<int>(v.number), static_cast<int>(v.number2), text));
    case ValueKind::Character:
      // A zero character becomes an empty string, not a string that holds a NUL.
      return value::string(v.number == 0 ? std::string() : std::string(1, static_cast<char>(v.number)));
    case ValueKind::WordReference: {
      std::string both = JsonText(v.text).as_string();
      both += ", ";
      both += JsonText(v.text2).as_string();
      return value::string(both);
    }
    default: return JsonText(v.text);  // texts, words, references, times
  }
}

value AliasObject(const ConfigText& reference) {
  value entry = value::object(true);
  entry["ALIAS"] = JsonText(reference);
  return entry;
}

value IdAliasObject(std::int64_t labelId, const ConfigText& reference) {
  value entry = value::object(true);
  entry["ID"] = value::number(labelId);
  entry["ALIAS"] = JsonText(reference);
  return entry;
}

}  // namespace

value JsonText(const ConfigText& text) {
  return value::string(text.wide ? Utf16ToUtf8(text.utf16) : std::string(text.utf8));
}

CConfigurationJsonSink::CConfigurationJsonSink(value& object) : m_object(object) { m_object = value::object(true); }

// Indexing by a new name adds a null member, which the test then turns into an empty array. The
// reference points into m_object, so use it before another member is added.
value& CConfigurationJsonSink::Array(const char* name) {
  value& member = m_object[name];
  if (!member.is_array()) member = value::array();
  return member;
}

// A single value stays plain. Values 3, 5 and 7 under one key give 3, then [3, 5], then [3, 5, 7].
void CConfigurationJsonSink::Set(std::string_view key, value v) {
  const std::string name(key);
  if (!m_object.has_field(name)) {
    m_object[name] = std::move(v);
    return;
  }
  // A key the file repeats (the selector restrictions): every value is kept.
  value& member = m_object[name];
  if (!member.is_array()) {
    // Copied out first, because the next line overwrites the member that holds it.
    value first = member;
    member = value::array();
    member[0] = std::move(first);
  }
  member[member.size()] = std::move(v);
}

void CConfigurationJsonSink::Key(std::string_view key, const ConfigValue& v, KeyUse use) {
  if (use == KeyUse::FileOnly || IsPassword(key)) return;
  if (key == cfgkey::kLabelId) return;  // the view's "ID" stands first instead
  if (key == cfgkey::kSelectorVolumeGain) {
    value entry = AliasObject(v.text);
    entry["VOLUME_GAIN"] = value::number(v.number);
    value& list = Array(cfgkey::kSelectorVolumeGain);
    list[list.size()] = std::move(entry);
    return;
  }
  // Tested before the Member kind below, which would keep the alias but drop the number.
  if (key == cfgkey::kMember) {
    value& list = Array(kMembers);
    list[list.size()] = IdAliasObject(v.number, v.text);
    return;
  }
  if (v.kind == ValueKind::Member) {  // the listen lists
    // A string_view need not end in a zero character, so a temporary string supplies one; it lives
    // until Array returns.
    value& list = Array(std::string(key).c_str());
    list[list.size()] = AliasObject(v.text);
    return;
  }
  Set(key, JsonOf(v));
}

void CConfigurationJsonSink::PartyLineMember(std::int16_t labelId, ConfigText reference) {
  value& list = Array(kMembers);
  list[list.size()] = IdAliasObject(labelId, reference);
}

void CConfigurationJsonSink::Selector(std::string_view key, const SelectorLineView& line) {
  if (line.kind == SelectorLineView::Kind::SplitMarker) return;
  value& list = Array(kSelectors);
  // A layout line gets no TYPE, and -1 stands in place of a label's ID.
  if (line.kind == SelectorLineView::Kind::Layout) {
    list[list.size()] = IdAliasObject(-1, line.reference);
    return;
  }
  value entry = value::object(true);
  entry["TYPE"] = value::string(std::string(key));
  entry["ID"] = value::number(line.labelId);
  entry["ALIAS"] = JsonText(line.reference);
  const auto on = [&](const char* name, bool set) {
    if (set) entry[name] = value::string(SwitchText(true));
  };
  on("LATCH_DISABLE", line.flags & kEntryLatchDisable);
  on("IFB_DESTINATION", line.flags & kEntryIfbDestination);
  on("ISO_DESTINATION", line.flags & kEntryIsoDestination);
  // The low byte alone decides whether there is a hot key, but the whole number is written: 0x0141
  // gives 321, 0x0100 gives no member.
  if ((line.hotkey & 0xFF) != 0) entry["HOTKEY"] = value::number(line.hotkey);
  if (line.rxGainStep != 0) entry["AUDIO_RX_LEVEL_GAIN_STEP"] = value::number(line.rxGainStep);
  on("SPEAKER_DIM", line.flags & kEntryNoSpeakerDim);
  on("ALWAYS_ON_VISIBLE", line.flags & kEntryAlwaysOnVisible);
  on("ALWAYS_ON_INVISIBLE", line.flags & kEntryAlwaysOnInvisible);
  list[list.size()] = std::move(entry);
}

}  // namespace orun
