/*
 * Walks a fixed table of settings, looks each key up in the JSON body and puts its value into the
 * edit. The row's form decides which JSON type is taken, how the value is parsed and which limits
 * hold; most values are written straight into the options record at the row's byte offset, while
 * text rows call a function of their own. A row may also carry a rule that runs after the store,
 * to fill in a default port or clear an interface. The first refused value ends the walk, with the
 * earlier rows already written into the edit.
 */
#include "server/web/SystemSettingsBody.h"

#include <cerrno>
#include <cstddef>
#include <cstdlib>
#include <cstring>

#include "common/base/StringHelpers.h"
#include "platform/Ipv4Text.h"
#include "platform/Text.h"
#include "server/config/CSystemSettings.h"
#include "server/config/SettingRanges.h"

namespace orun {
namespace {

// Picks both the JSON type TypedValue accepts and the branch ApplyRow takes. Number alone wants a
// JSON integer; the other forms want a string.
enum class Form : std::uint8_t { Address, Number, Flag, Colour, Text };

// A key's value once its JSON type matched its form.
struct Value {
  std::string text;         // address, flag, colour and text forms
  std::int64_t number = 0;  // number form
};

using Apply = bool (*)(const Value& value, SystemSettingsEdit& edit, std::string& why);
using After = void (*)(tagSystemOptions& options);

// One key of the table; the form tells which members count. A text row must have apply set,
// because ApplyRow calls it without a test, while after may stay null on any row.
struct Row {
  const char* key;
  Form form;
  std::size_t offset = 0;  // the field in tagSystemOptions (address, number, flag, colour rows)
  std::uint8_t bytes = 0;  // its width
  std::uint8_t mask = 0;   // flag rows: the bit of the flag byte
  std::size_t maxChars = 50;                 // address rows: the longest text taken
  After after = nullptr;                     // a rule applied once the field is stored
  Apply apply = nullptr;                     // text rows: their own handling
};

// The refusal text in MasterText spells this number out, so the two change together.
constexpr std::size_t kMasterChars = 20;
constexpr std::size_t kServerAddressChars = 19;
constexpr std::size_t kSipDomainChars = sizeof(tagSystemOptions::sipDomainName) - 1;
constexpr std::size_t kMissionChars = sizeof(tagSystemOptions::geoMappingMissionName) - 1;

// Reaches a field by its byte position, so that one piece of code can serve fields of different
// widths. Load and Store copy bytes through it, which keeps them independent of the field's type
// and alignment.
std::uint8_t* FieldAt(tagSystemOptions& options, std::size_t offset) {
  return reinterpret_cast<std::uint8_t*>(&options) + offset;
}

// A narrow field fills the first bytes of a zeroed 32-bit value, which gives its number on a
// little-endian machine: the bytes 0x34 0x12 load as 0x1234. More than 4 bytes would overrun the
// value.
std::uint32_t Load(tagSystemOptions& options, std::size_t offset, std::size_t bytes) {
  std::uint32_t value = 0;
  std::memcpy(&value, FieldAt(options, offset), bytes);
  return value;
}

// Copies just the low bytes on a little-endian machine, so the range has to be checked before:
// 70000 stored in two bytes would become 4464.
void Store(tagSystemOptions& options, std::size_t offset, std::size_t bytes, std::uint32_t value) {
  std::memcpy(FieldAt(options, offset), &value, bytes);
}

// Returns false so that a check can set its reason and leave in one statement. The reason is
// copied, so it may come from a temporary string.
bool Refuse(std::string& why, const char* reason) {
  why = reason;
  return false;
}

// Only plain ASCII fits an 8-bit field the same way in the file and on the wire.
bool IsAscii(std::string_view text) {
  // Control characters below 0x20 fail as well, among them a zero, which would end the text early
  // in its field. The casts matter where char is signed: there a byte such as 0xC3 would compare
  // as negative.
  for (const char c : text)
    if (static_cast<unsigned char>(c) > 0x7F || static_cast<unsigned char>(c) < 0x20) return false;
  return true;
}

// "%d" as scanf reads it: blanks, a sign, digits; false when no digit is there.
bool ScanInt(const char*& at, long& value) {
  char* end = nullptr;
  // strtol sets errno on overflow but does not clear it on success, so an old ERANGE would
  // otherwise count against this number.
  errno = 0;
  value = std::strtol(at, &end, 10);
  if (end == at) return false;
  at = end;
  // On overflow the result is false, yet value holds LONG_MAX or LONG_MIN and at has moved on;
  // FailbackTime relies on that value to refuse the text.
  return errno != ERANGE;
}

// An unset target means that the body did not give the credential, and an empty one that it is to
// be cleared, so the two must be kept apart when the edit is stored.
bool MasterText(const Value& value, std::optional<std::string>& target, std::string& why) {
  // A text that starts with a space clears the field.
  if (value.text.empty() || value.text.front() == ' ') {
    target = std::string();
    return true;
  }
  // Measured in UTF-16 units, as the label credentials are, so a character outside the basic plane
  // counts as two.
  if (Utf8ToUtf16(value.text).size() > kMasterChars) return Refuse(why, "longer than 20 characters");
  target = value.text;
  return true;
}

bool MasterName(const Value& value, SystemSettingsEdit& edit, std::string& why) {
  return MasterText(value, edit.masterName, why);
}

bool MasterPassword(const Value& value, SystemSettingsEdit& edit, std::string& why) {
  return MasterText(value, edit.masterPassword, why);
}

// N is deduced from the field, so the limit follows its declared size, less one byte for the
// closing zero. An empty text passes both checks and clears the field.
template <std::size_t N>
bool NarrowText(const Value& value, char (&field)[N], std::string& why) {
  if (value.text.size() > N - 1) return Refuse(why, "too long");
  if (!IsAscii(value.text)) return Refuse(why, "not plain ASCII");
  // Zeroing the whole field first ends the text and removes the rest of a longer old one: "AB"
  // over "ALPHA" must not leave "ABPHA".
  std::memset(field, 0, N);
  std::memcpy(field, value.text.data(), value.text.size());
  return true;
}

bool MissionName(const Value& value, SystemSettingsEdit& edit, std::string& why) {
  return NarrowText(value, edit.options.geoMappingMissionName, why);
}

bool SipDomain(const Value& value, SystemSettingsEdit& edit, std::string& why) {
  return NarrowText(value, edit.options.sipDomainName, why);
}

bool FailbackType(const Value& value, SystemSettingsEdit& edit, std::string&) {
  // Exact words only: "fixed" disables the failback, as any other text does.
  edit.options.failoverAutomaticFailbackType =
      value.text == "Fixed" ? kFailbackFixed : value.text == "Relative" ? kFailbackRelative : kFailbackDisabled;
  return true;
}

bool FailbackTime(const Value& value, SystemSettingsEdit& edit, std::string& why) {
  // "%d:%d"; a part that is missing counts as 0.
  long hours = 0;
  long minutes = 0;
  const char* at = value.text.c_str();
  // Minutes are read only after an hour and a colon: "7:30" gives 7 and 30, "7" gives 7 and 0, and
  // ":30" gives 0 and 0. Anything after the minutes is ignored.
  if (ScanInt(at, hours) && *at == ':') {
    ++at;
    (void)ScanInt(at, minutes);
  }
  // Tests the numbers instead of ScanInt's result, since a missing part is allowed; an overflowing
  // part is far outside these bounds and fails here too.
  if (hours < 0 || hours > 23 || minutes < 0 || minutes > 59) return Refuse(why, "not a time of day");
  edit.options.failoverAutomaticFailbackHours = static_cast<std::uint16_t>(hours);
  edit.options.failoverAutomaticFailbackMinutes = static_cast<std::uint16_t>(minutes);
  return true;
}

// Puts the default in place of a zero port. The offset and port are template arguments so that
// each instance is a plain function that fits After. It hangs on both the address and the port
// row: giving only an address fills an unset port, and an explicit port of 0 also ends as the
// default.
template <std::size_t kPortOffset, std::uint16_t kDefault>
void DefaultPort(tagSystemOptions& options) {
  if (Load(options, kPortOffset, 2) == 0) Store(options, kPortOffset, 2, kDefault);
}

// Compares with the primary address as the edit holds it at this moment, so the primary server's
// row has to stand before the interface rows in the table. It runs only when the body gives the
// interface's key.
template <std::size_t kInterfaceOffset>
void ClearIfPrimary(tagSystemOptions& options) {
  if (Load(options, kInterfaceOffset, 4) == options.primaryServerAddress) Store(options, kInterfaceOffset, 4, 0);
}

// Expands to two arguments, offset and size, so a Number row takes its width from the member's
// declaration and follows it when the type changes.
#define ORUN_FIELD(member) offsetof(tagSystemOptions, member), sizeof(tagSystemOptions::member)

Row Address(const char* key, std::size_t offset, std::size_t maxChars = 50, After after = nullptr) {
  Row row{key, Form::Address, offset, 4};
  row.maxChars = maxChars;
  row.after = after;
  return row;
}

// The width sets both the highest number ApplyRow accepts and how many bytes it writes, so it must
// be the field's real size.
Row Number(const char* key, std::size_t offset, std::size_t bytes, After after = nullptr) {
  Row row{key, Form::Number, offset, static_cast<std::uint8_t>(bytes)};
  row.after = after;
  return row;
}

// Flag rows share the one flags byte of the options and differ only in their bit.
Row Flag(const char* key, std::uint8_t mask) {
  Row row{key, Form::Flag, offsetof(tagSystemOptions, flags), 1};
  row.mask = mask;
  return row;
}

Row Colour(const char* key, std::size_t offset) { return Row{key, Form::Colour, offset, 4}; }

// Offset and width stay 0, as the function given here stores the value itself.
Row Text(const char* key, Apply apply) {
  Row row{key, Form::Text};
  row.apply = apply;
  return row;
}

// An address row and its port row must pass the same port offset to DefaultPort; naming the
// offsets once keeps the pairs together.
constexpr std::size_t kTelexPort = offsetof(tagSystemOptions, telexTrunkMasterPort);
constexpr std::size_t kTelexBackupPort = offsetof(tagSystemOptions, telexTrunkMasterBackupPort);
constexpr std::size_t kTifPort = offsetof(tagSystemOptions, telexTifMasterPort);
constexpr std::size_t kTifBackupPort = offsetof(tagSystemOptions, telexTifMasterBackupPort);
constexpr std::size_t kGeoPort = offsetof(tagSystemOptions, geoMappingServerPort);
constexpr std::size_t kOratis1Port = offsetof(tagSystemOptions, delecOratisPort);
constexpr std::uint16_t kTelexDefault = CSystemSettings::kTelexDefaultPort;

// The keys in the order they are applied.
const Row* Rows(std::size_t& count) {
  // Built on the first call and kept for the life of the program, so the returned pointer stays
  // valid. Order matters where a rule reads another field: the primary address precedes the
  // interfaces compared with it.
  static const Row rows[] = {
      Text("OVERSEER_LOGIN_NAME", MasterName),
      Text("OVERSEER_LOGIN_PASSWORD", MasterPassword),
      Number("AUDIO_MIX_SAMPLE_RATE_IN_HZ", ORUN_FIELD(audioMixSampleRateHz)),
      Address("IP_ADDRESS_FOR_PRIMARY_SERVER", offsetof(tagSystemOptions, primaryServerAddress), kServerAddressChars),
      Address("IP_ADDRESS_OF_NAT_FOR_PRIMARY_SERVER", offsetof(tagSystemOptions, primaryServerNatAddress)),
      Number("IP_PORT_FOR_PRIMARY_SERVER_DATA", ORUN_FIELD(primaryServerDataPort)),
      Number("IP_PORT_FOR_PRIMARY_SERVER_AUDIO", ORUN_FIELD(primaryServerAudioPort)),
      Number("IP_PORT_FOR_PRIMARY_SERVER_SIP", ORUN_FIELD(primaryServerSipPort)),
      Number("IP_PORT_FOR_RTP_AUDIO_BASE", ORUN_FIELD(rtpAudioPortBase)),
      Address("IP_ADDRESS_FOR_SECONDARY_SERVER", offsetof(tagSystemOptions, secondaryServerAddress),
              kServerAddressChars),
      Address("IP_ADDRESS_OF_NAT_FOR_SECONDARY_SERVER", offsetof(tagSystemOptions, secondaryServerNatAddress)),
      Number("IP_PORT_FOR_SECONDARY_SERVER_DATA", ORUN_FIELD(secondaryServerDataPort)),
      Number("IP_PORT_FOR_SECONDARY_SERVER_AUDIO", ORUN_FIELD(secondaryServerAudioPort)),
      Number("IP_PORT_FOR_FAILOVER_DATA", ORUN_FIELD(failoverDataPort)),
      Address("IP_ADDRESS_OF_INTERFACE_FOR_TELEX_TRUNK_MASTER", offsetof(tagSystemOptions, telexTrunkMasterInterface),
              50, ClearIfPrimary<offsetof(tagSystemOptions, telexTrunkMasterInterface)>),
      Address("IP_ADDRESS_FOR_TELEX_TRUNK_MASTER", offsetof(tagSystemOptions, telexTrunkMasterAddress), 50,
              DefaultPort<kTelexPort, kTelexDefault>),
      Number("IP_PORT_FOR_TELEX_TRUNK_MASTER_DATA", ORUN_FIELD(telexTrunkMasterPort),
             DefaultPort<kTelexPort, kTelexDefault>),
      Address("IP_ADDRESS_FOR_TELEX_TRUNK_MASTER_BACKUP", offsetof(tagSystemOptions, telexTrunkMasterBackupAddress), 50,
              DefaultPort<kTelexBackupPort, kTelexDefault>),
      Number("IP_PORT_FOR_TELEX_TRUNK_MASTER_BACKUP", ORUN_FIELD(telexTrunkMasterBackupPort),
             DefaultPort<kTelexBackupPort, kTelexDefault>),
      Flag("IGNORE_8_CHARACTER_UNICODE_ALPHAS", kIgnore8CharacterUnicodeAlphas),
      Address("IP_ADDRESS_OF_INTERFACE_FOR_DELEC_ORATIS", offsetof(tagSystemOptions, delecOratisInterface)),
      Address("IP_ADDRESS_FOR_DELEC_ORATIS", offsetof(tagSystemOptions, delecOratisAddress), 50,
              DefaultPort<kOratis1Port, CSystemSettings::kDelecOratisDefaultPort>),
      Number("IP_PORT_FOR_DELEC_ORATIS_DATA", kOratis1Port, 2,
             DefaultPort<kOratis1Port, CSystemSettings::kDelecOratisDefaultPort>),
      Address("IP_ADDRESS_FOR_GEO_MAPPING_SERVER", offsetof(tagSystemOptions, geoMappingServerAddress), 50,
              DefaultPort<kGeoPort, CSystemSettings::kGeoMappingDefaultPort>),
      Number("IP_PORT_FOR_GEO_MAPPING_SERVER", ORUN_FIELD(geoMappingServerPort),
             DefaultPort<kGeoPort, CSystemSettings::kGeoMappingDefaultPort>),
      Text("GEO_MAPPING_MISSION_NAME", MissionName),
      Address("IP_ADDRESS_FOR_LUMICAST", offsetof(tagSystemOptions, lumicastAddress)),
      Number("IP_PORT_FOR_LUMICAST_RTSP", ORUN_FIELD(lumicastRtspPort)),
      Number("IP_PORT_FOR_LUMICAST_RTSP_AND_RTP_OVER_HTTP", ORUN_FIELD(lumicastRtspOverHttpPort)),
      Number("IP_PORT_FOR_WEB_SERVER_HTTP", ORUN_FIELD(webServerHttpPort)),
      Number("IP_PORT_FOR_WEB_SERVER_HTTPS", ORUN_FIELD(webServerHttpsPort)),
      Address("IP_ADDRESS_OF_INTERFACE_FOR_TELEX_TIF_MASTER", offsetof(tagSystemOptions, telexTifMasterInterface), 50,
              ClearIfPrimary<offsetof(tagSystemOptions, telexTifMasterInterface)>),
      Address("IP_ADDRESS_FOR_TELEX_TIF_MASTER", offsetof(tagSystemOptions, telexTifMasterAddress), 50,
              DefaultPort<kTifPort, kTelexDefault>),
      Number("IP_PORT_FOR_TELEX_TIF_MASTER_DATA", ORUN_FIELD(telexTifMasterPort), DefaultPort<kTifPort, kTelexDefault>),
      Address("IP_ADDRESS_FOR_TELEX_TIF_MASTER_BACKUP", offsetof(tagSystemOptions, telexTifMasterBackupAddress), 50,
              DefaultPort<kTifBackupPort, kTelexDefault>),
      Number("IP_PORT_FOR_TELEX_TIF_MASTER_BACKUP", ORUN_FIELD(telexTifMasterBackupPort),
             DefaultPort<kTifBackupPort, kTelexDefault>),
      Colour("VOICE_ACTIVITY_INDICATION_TEXT_COLOR", offsetof(tagSystemOptions, voiceActivityTextColor)),
      Colour("VOICE_ACTIVITY_INDICATION_BACKGROUND_COLOR", offsetof(tagSystemOptions, voiceActivityBackgroundColor)),
      Number("AUDIO_OUTPUT_LEVEL_GAIN_STEP", ORUN_FIELD(audioOutputLevelGainStep)),
      Text("SIP_DOMAIN_NAME", SipDomain),
      Flag("SIP_DOMAIN_AUTHENTICATION", kSipDomainAuthentication),
      Number("SIP_REGISTRATION_EXPIRATION_DELAY_TIME_IN_SECONDS", ORUN_FIELD(sipRegistrationExpirationDelaySeconds)),
      Number("FAILOVER_ACTIVATION_DELAY", ORUN_FIELD(failoverActivationDelay)),
      Text("FAILOVER_AUTOMATIC_FAILBACK_TYPE", FailbackType),
      Text("FAILOVER_AUTOMATIC_FAILBACK_TIME", FailbackTime),
      Number("CONFIGURATION_ARCHIVE_INTERVAL_TIME_IN_HOURS", ORUN_FIELD(configurationArchiveIntervalHours)),
  };
  // Stops the build when a key is added or dropped without this count being changed as well.
  static_assert(sizeof rows / sizeof rows[0] == 46);
  count = sizeof rows / sizeof rows[0];
  return rows;
}

#undef ORUN_FIELD

// The value of a key whose JSON type matches its form; false to skip the key.
bool TypedValue(const web::json::value& json, Form form, Value& value) {
  if (form == Form::Number) {
    // A number held as floating point, such as 2.5, is no integer here, so its key is skipped and
    // not refused.
    if (!json.is_integer()) return false;
    const web::json::number& number = json.as_number();
    // Beyond 64 bits it cannot fit any field: taken as too large.
    value.number = number.is_int64() ? number.to_int64() : std::numeric_limits<std::int64_t>::max();
    return true;
  }
  // This covers flags too: a JSON true is not a string, so it changes nothing.
  if (!json.is_string()) return false;
  value.text = json.as_string();
  return true;
}

// Each branch checks its value before storing, so a refused value leaves its own field unchanged.
bool ApplyRow(const Row& row, const Value& value, SystemSettingsEdit& edit, std::string& why) {
  tagSystemOptions& options = edit.options;
  switch (row.form) {
    case Form::Address: {
      if (value.text.size() > row.maxChars) return Refuse(why, "too long");
      const std::uint32_t address = Ipv4FromText(value.text);
      // The parser reports a bad text through its result, so the address equal to kInvalidIpv4 can
      // never be stored.
      if (address == kInvalidIpv4) return Refuse(why, "not an IPv4 address");
      Store(options, row.offset, 4, address);
      break;
    }
    case Form::Number: {
      // The field's width gives the ceiling, 255 for one byte and 65535 for two; checking it
      // before the cast keeps 65536 from being stored in two bytes as 0.
      const std::int64_t highest = row.bytes == 1 ? 0xFF : row.bytes == 2 ? 0xFFFF : 0xFFFFFFFF;
      if (value.number < 0 || value.number > highest) return Refuse(why, "out of range");
      // The setting's own range, as every other door checks it.
      if (const SettingRange* range = FindSettingRange(SettingSection::System, row.key)) {
        // An empty fault means the number is in range. A key without a range of its own is bounded
        // by its width alone.
        if (std::string fault = RangeFault(*range, value.number); !fault.empty()) return Refuse(why, fault.c_str());
      }
      Store(options, row.offset, row.bytes, static_cast<std::uint32_t>(value.number));
      break;
    }
    case Form::Flag: {
      std::uint8_t flags = options.flags;
      SetFlag(flags, row.mask, ParseBooleanText(value.text));
      options.flags = flags;
      break;
    }
    case Form::Colour: {
      // Hexadecimal with or without "0x", as "%x" reads it.
      const char* start = value.text.c_str();
      // strtoul accepts a minus sign and returns the negated value as unsigned, so a minus is
      // refused before parsing.
      if (std::strchr(start, '-') != nullptr) return Refuse(why, "not a colour");
      char* end = nullptr;
      errno = 0;
      const unsigned long colour = std::strtoul(start, &end, 16);
      // The explicit ceiling matters where unsigned long has 64 bits and ERANGE would come too
      // late. "FF8000" gives 0xFF8000, "red" has no leading hexadecimal digit and is refused, and
      // characters after the number are ignored.
      if (end == start || errno == ERANGE || colour > 0xFFFFFFFFul) return Refuse(why, "not a colour");
      Store(options, row.offset, 4, static_cast<std::uint32_t>(colour));
      break;
    }
    case Form::Text:
      if (!row.apply(value, edit, why)) return false;
      break;
  }
  // Has to follow the store, because the rules read the new field back from the record.
  if (row.after != nullptr) row.after(options);
  return true;
}

}  // namespace

bool ReadSystemSettingsBody(const web::json::value& body, SystemSettingsEdit& edit, std::string& reason) {
  if (!body.is_object()) return true;  // nothing to apply
  const web::json::object& object = body.as_object();
  std::size_t count = 0;
  const Row* rows = Rows(count);
  // Going through the table and not the body makes the order of the JSON members irrelevant and
  // leaves unknown keys untouched.
  for (std::size_t i = 0; i < count; ++i) {
    const Row& row = rows[i];
    const auto found = object.find(row.key);
    if (found == object.end()) continue;
    Value value;
    if (!TypedValue(found->second, row.form, value)) continue;
    std::string why;
    if (!ApplyRow(row, value, edit, why)) {
      // Names the key before the cause: -1 for the failover delay gives
      // "FAILOVER_ACTIVATION_DELAY: out of range".
      reason = std::string(row.key) + ": " + why;
      return false;
    }
  }
  return true;
}

}  // namespace orun
