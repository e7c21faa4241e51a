/*
 * Holds the allowed range of each numeric setting in one table and answers questions about it:
 * whether a value fits, what to use instead, and how to word a refusal. Each row ties a key and
 * section to its limits, to the bytes of its record field and to the doors it applies to. Record
 * checks read the fields straight through those offsets, while checks of a JSON body start from
 * the body key rules and look the rows up by name. Both end in the same refusal text.
 */
#include "server/config/SettingRanges.h"

#include <cstddef>
#include <cstring>

#include "common/records/ClientRecords.h"
#include "common/records/SystemRecords.h"
#include "server/config/ConfigFileKeys.h"
#include "server/config/LabelBodyForms.h"
#include "server/config/LabelBodyKeys.h"

namespace orun {
namespace {

namespace k = cfgkey;
using S = SettingSection;

// Captures where a member lies and how many bytes it has, so the record check can read any field
// without knowing its type.
#define ORUN_FIELD(Record, member) ByteField{offsetof(Record, member), sizeof(Record::member)}
#define ORUN_AUDIO(member) ORUN_FIELD(tagAudioSettings, member)
#define ORUN_SYSTEM(member) ORUN_FIELD(tagSystemOptions, member)

// Every door: the file, REST, and the records the consoles send (from
// their dialogs and command files).
constexpr std::uint8_t kEveryDoor = kDoorFile | kDoorRest | kDoorRecord | kDoorCommandFile | kDoorDialog;
// The system settings the consoles' system dialog does not show.
constexpr std::uint8_t kNoDialog = kDoorFile | kDoorRest | kDoorRecord | kDoorCommandFile;

// The mixer runs at these rates only.
constexpr std::int64_t kMixRatesHz[] = {8000, 16000, 32000, 48000};
constexpr std::int64_t kDefaultMixRateHz = 32000;
constexpr std::int64_t kHighestPort = 65535;

// An empty value list marks the row as a plain interval. The fallback of 0 is then never used,
// because an interval is corrected to its nearer limit.
constexpr SettingRange Interval(const char* key, S section, std::int64_t minimum, std::int64_t maximum,
                                ByteField field, bool isSigned = false, std::uint8_t doors = kEveryDoor) {
  return {key, section, minimum, maximum, {}, 0, field, isSigned, doors};
}

// Allows 0 as well as real port numbers, and leaves out the dialog door.
constexpr SettingRange Port(const char* key, ByteField field) {
  return Interval(key, S::System, 0, kHighestPort, field, false, kNoDialog);
}

// The client ranges are those the consoles' audio dialog offers: gain and
// dim steps are shifts of the mix (-3 to 3 is 1/8 to 8 times), frames per
// packet 1 to 5, and so on. AUDIO_CODEC and the encode rate are further
// judged by what this build can create (CodecSetting.h).
constexpr SettingRange kRows[] = {
    {k::kAudioMixSampleRate, S::System, 8000, 48000, kMixRatesHz, kDefaultMixRateHz,
     ORUN_SYSTEM(audioMixSampleRateHz), false, kEveryDoor},
    Interval(k::kAudioOutputLevelGainStep, S::System, 0, 3, ORUN_SYSTEM(audioOutputLevelGainStep)),
    Interval(k::kFailoverActivationDelay, S::System, 0, 0xFFFF, ORUN_SYSTEM(failoverActivationDelay)),
    Interval(k::kSipRegistrationExpirationDelay, S::System, 0, 0xFF, ORUN_SYSTEM(sipRegistrationExpirationDelaySeconds)),
    Interval(k::kConfigurationArchiveInterval, S::System, 0, 0xFFFF, ORUN_SYSTEM(configurationArchiveIntervalHours)),
    Port(k::kPrimaryServerDataPort, ORUN_SYSTEM(primaryServerDataPort)),
    Port(k::kPrimaryServerAudioPort, ORUN_SYSTEM(primaryServerAudioPort)),
    Port(k::kPrimaryServerSipPort, ORUN_SYSTEM(primaryServerSipPort)),
    Port(k::kRtpAudioPortBase, ORUN_SYSTEM(rtpAudioPortBase)),
    Port(k::kSecondaryServerDataPort, ORUN_SYSTEM(secondaryServerDataPort)),
    Port(k::kSecondaryServerAudioPort, ORUN_SYSTEM(secondaryServerAudioPort)),
    Port(k::kFailoverDataPort, ORUN_SYSTEM(failoverDataPort)),
    Port(k::kLumicastRtspPort, ORUN_SYSTEM(lumicastRtspPort)),
    Port(k::kLumicastRtspOverHttpPort, ORUN_SYSTEM(lumicastRtspOverHttpPort)),
    Port(k::kWebServerHttpPort, ORUN_SYSTEM(webServerHttpPort)),
    Port(k::kWebServerHttpsPort, ORUN_SYSTEM(webServerHttpsPort)),
    Interval(k::kAudioCodec, S::Client, 0, 0xFF, ORUN_AUDIO(codec)),
    Interval(k::kAudioEncodeSampleRate, S::Client, 0, 0xFFFF, ORUN_AUDIO(encodeSampleRateHz)),
    Interval(k::kSpeakerDimReductionStep, S::Client, 0, 7, ORUN_AUDIO(speakerDimReductionStep)),
    Interval(k::kAudioInputLevelGainStep, S::Client, -3, 3, ORUN_AUDIO(inputLevelGainStep), true),
    Interval(k::kAudioOutputLevelGainStep, S::Client, -3, 3, ORUN_AUDIO(outputLevelGainStep), true),
    Interval(k::kSilenceSuppressionTime, S::Client, 0, 1000, ORUN_AUDIO(silenceSuppressionTimeMs)),
    Interval(k::kAudioPacketResequencerDepth, S::Client, 1, 10, ORUN_AUDIO(packetResequencerDepth)),
    Interval(k::kAudioFramesPerPacket, S::Client, 1, 5, ORUN_AUDIO(framesPerPacket)),
    Interval(k::kAudioAgcThreshold, S::Client, -8, 23, ORUN_AUDIO(agcThreshold), true),
    Interval(k::kAudioEncodingComplexity, S::Client, -1, 8, ORUN_AUDIO(encodingComplexity), true),
    Interval(k::kAudioEncodingQuality, S::Client, -8, 2, ORUN_AUDIO(encodingQuality), true),
    Interval(k::kAudioJitterBufferSize, S::Client, 0, 1000, ORUN_AUDIO(jitterBufferSizeMs)),
    Interval(k::kAudioEchoCancellationTailLength, S::Client, 50, 300, ORUN_AUDIO(echoCancellationTailLength)),
    Interval(k::kAudioCaptureBufferSize, S::Client, 5, 50, ORUN_AUDIO(captureBufferSizeMs)),
};

#undef ORUN_SYSTEM
#undef ORUN_AUDIO
#undef ORUN_FIELD

std::string ValuesText(const SettingRange& range) {
  if (range.values.empty()) return std::to_string(range.minimum) + " to " + std::to_string(range.maximum);
  std::string text;
  for (const std::int64_t value : range.values) {
    if (!text.empty()) text += ", ";
    text += std::to_string(value);
  }
  return text;
}

}  // namespace

std::span<const SettingRange> SettingRanges() { return kRows; }

// The section is part of the key: kAudioOutputLevelGainStep has two rows, 0 to 3 for the system
// and -3 to 3 for a client. The pointer refers to the constant table, so it stays valid and the
// caller does not own it.
const SettingRange* FindSettingRange(SettingSection section, std::string_view key) {
  for (const SettingRange& range : kRows)
    if (range.section == section && key == range.key) return &range;
  return nullptr;
}

bool IsWithinRange(const SettingRange& range, std::int64_t value) {
  // When values are listed, they alone decide and the limits are not consulted: 44100 lies between
  // 8000 and 48000 but is still refused as a mix rate.
  if (range.values.empty()) return value >= range.minimum && value <= range.maximum;
  for (const std::int64_t allowed : range.values)
    if (value == allowed) return true;
  return false;
}

std::int64_t NearestValid(const SettingRange& range, std::int64_t value) {
  if (IsWithinRange(range, value)) return value;
  // Listed values have no nearest match; anything else becomes the fallback. A mix rate of 47999
  // therefore turns into 32000, not 48000.
  if (!range.values.empty()) return range.fallback;
  // The value is known to be outside, so not being below the minimum means it is above the
  // maximum: for 1 to 5, 0 becomes 1 and 9 becomes 5.
  return value < range.minimum ? range.minimum : range.maximum;
}

std::string RangeFault(const SettingRange& range, std::int64_t value) {
  if (IsWithinRange(range, value)) return {};
  // Gives "6 is outside 1 to 5" for an interval, or "44100 is not one of 8000, 16000, 32000,
  // 48000" for a list.
  return std::to_string(value) + (range.values.empty() ? " is outside " : " is not one of ") + ValuesText(range);
}

std::string RangeRefusal(const SettingRange& range, std::int64_t value) {
  // Needed although RangeFault tests the same thing: without it a good value would return the bare
  // key, and callers take any text as a refusal.
  if (IsWithinRange(range, value)) return {};
  return std::string(range.key) + " " + RangeFault(range, value);
}

std::int64_t RecordFieldValue(const SettingRange& range, const void* record) {
  // Starting from zero matters, because only the field's own bytes are copied and the upper ones
  // must read as 0.
  std::uint64_t bits = 0;  // little-endian records on a little-endian machine
  std::memcpy(&bits, static_cast<const std::uint8_t*>(record) + range.field.offset, range.field.width);
  // Moves the field's top bit to bit 63, so that shifting back as a signed number copies the sign.
  // A one-byte field holding 0xFD is shifted by 56 each way and gives -3; unsigned it would be
  // 253. A width of 0 would make the shift 64, which is undefined for signed fields, so such rows
  // must not get here.
  const int shift = static_cast<int>(64 - 8 * range.field.width);
  if (range.isSigned) return static_cast<std::int64_t>(bits << shift) >> shift;
  return static_cast<std::int64_t>(bits);
}

// Both pointers must refer to whole records of the section's type, since the offsets are applied
// to them unchecked. The first refused field in table order is the one reported.
std::string RecordRangeRefusal(SettingSection section, const void* record, const void* held) {
  for (const SettingRange& range : kRows) {
    if (range.section != section || range.field.width == 0 || !(range.doors & kDoorRecord)) continue;
    const std::int64_t value = RecordFieldValue(range, record);
    // An unchanged value passes even when it is out of range. If the held record already has a
    // tail length of 400, other fields can still be edited, but changing it to 350 is refused.
    if (value == RecordFieldValue(range, held)) continue;
    if (std::string refusal = RangeRefusal(range, value); !refusal.empty()) return refusal;
  }
  return {};
}

std::string BodyRangeRefusal(const web::json::value& body) {
  if (!body.is_object()) return {};
  const auto& object = body.as_object();
  for (const BodyKeyRule& rule : LabelBodyKeyRules()) {
    // Only rules that carry a number, plain or written as a string, can have a range; the others
    // are passed over.
    if (rule.form != BodyForm::Number && rule.form != BodyForm::StringNumber) continue;
    const SettingRange* range = FindSettingRange(SettingSection::Client, rule.name);
    const auto it = object.find(rule.name);
    // A key that is absent from the body is not being changed, so it is not judged.
    if (range == nullptr || !(range->doors & kDoorRest) || it == object.end()) continue;
    std::int64_t number = 0;
    const bool read = rule.form == BodyForm::Number ? BodyNumber(it->second, number)
                                                    : BodyStringNumber(it->second, number);
    // A value that cannot be read as a number is left alone here, as this check speaks only about
    // ranges; an empty result does not mean the body is well formed.
    if (!read) continue;
    if (std::string refusal = RangeRefusal(*range, number); !refusal.empty()) return refusal;
  }
  return {};
}

}  // namespace orun
