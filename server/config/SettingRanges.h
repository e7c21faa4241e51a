#pragma once
// What each numeric setting may hold, in one table: its key, the section
// it belongs to, its range (or its few allowed values), the record field it
// fills, and the doors it comes through. Every door checks a value against
// the same row before anything is stored:
//   the file read at start   a value outside is replaced by the nearest
//                            valid one (or the default) and logged
//   REST                     the request is refused (422) naming the key
//   administration records   the record is refused and sent back
//   Overseer's command files and dialogs build the same records, so the
//                            server's check of the record is theirs too
// A new setting is checked everywhere by one row here.
//
// Threads: the table is constant.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include <cpprest/json.h>

#include "server/config/ByteField.h"

namespace orun {

enum class SettingSection : std::uint8_t {
  System,  // [SYSTEM_SETTINGS], tagSystemOptions, /config/system
  Client,  // a client's section or the client defaults, tagAudioSettings, /config/clients
};

// The doors a setting comes through (a bit set).
enum SettingDoor : std::uint8_t {
  kDoorFile = 0x01,         // the file read at start
  kDoorRest = 0x02,         // the REST body
  kDoorRecord = 0x04,       // a record of the administration link or of the failover partner
  kDoorCommandFile = 0x08,  // Overseer's command files (they send records)
  kDoorDialog = 0x10,       // Overseer's dialogs (they send records)
};

struct SettingRange {
  const char* key;
  SettingSection section;
  std::int64_t minimum;
  std::int64_t maximum;
  std::span<const std::int64_t> values;  // when not empty: the only values allowed
  std::int64_t fallback;                 // used in place of a value that is none of `values`
  ByteField field;                       // the record field (width 0: none)
  bool isSigned;                         // the field holds a two's-complement number
  std::uint8_t doors;
};

// Every row of the table.
std::span<const SettingRange> SettingRanges();
// The row of a key of a section; nullptr when the setting has none.
const SettingRange* FindSettingRange(SettingSection section, std::string_view key);

bool IsWithinRange(const SettingRange& range, std::int64_t value);
// The value the file reader uses in place of one outside: the nearest end
// of the interval, or the fallback of a row of allowed values.
std::int64_t NearestValid(const SettingRange& range, std::int64_t value);
// "100000 is outside 1 to 5"; empty when the value is within.
std::string RangeFault(const SettingRange& range, std::int64_t value);
// "AUDIO_FRAMES_PER_PACKET 100000 is outside 1 to 5" ("... is not one of
// 8000, 16000, 32000, 48000"); empty when the value is within.
std::string RangeRefusal(const SettingRange& range, std::int64_t value);
// The number a row's field holds in a record of its section.
std::int64_t RecordFieldValue(const SettingRange& range, const void* record);
// The first field of a record of the section that differs from the record
// held and is outside its row; empty when none is. A field left as it was
// is never judged: a record kept from an older file stays editable.
std::string RecordRangeRefusal(SettingSection section, const void* record, const void* held);
// The first client setting of a REST body outside its row (a key of another
// form is skipped, as the body's reading skips it); empty when none is.
std::string BodyRangeRefusal(const web::json::value& body);

}  // namespace orun
