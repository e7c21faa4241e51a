/*
 * Checks a codec, alone or with its encode rate, and builds the text that explains a refusal; an
 * empty string means accepted. The two functions taking a body pull the numbers out of the JSON
 * and hand them to CodecRefusal or AudioRefusal, which ask CanCreateAudioCodec.
 */
#include "server/config/CodecSetting.h"

#include <cstdint>
#include <cstdio>

#include "common/codec/AudioCodecTable.h"
#include "common/records/ClientRecords.h"
#include "server/config/ConfigFileKeys.h"
#include "server/config/LabelBodyForms.h"

namespace orun {

std::string CodecSettingText(int codec) {
  const char* name = GetAudioCodecName(codec, 0);
  char text[96];
  std::snprintf(text, sizeof text, "%s %d (%s)", cfgkey::kAudioCodec, codec,
                *name != '\0' ? name : GetAudioCodecName(kAudioCodecPcm20Ms, 0));
  return text;
}

std::string CodecRefusal(int codec) {
  if (CanCreateAudioCodec(codec)) return {};
  return CodecSettingText(codec) + " cannot be created here";
}

namespace {

// The body's number under key; false when it has none, or one of another form.
bool BodyMemberNumber(const web::json::value& body, const char* key, std::int64_t& number) {
  if (!body.is_object()) return false;
  const auto& object = body.as_object();
  const auto it = object.find(key);
  return it != object.end() && BodyNumber(it->second, number);
}

}  // namespace

std::string BodyCodecRefusal(const web::json::value& body) {
  std::int64_t number = 0;
  if (!BodyMemberNumber(body, cfgkey::kAudioCodec, number)) return {};
  // The cast keeps the low byte: a body giving 262 is checked as codec 6 (262 - 256).
  return CodecRefusal(static_cast<std::uint8_t>(number));
}

std::string AudioSettingText(int codec, int rateHz) {
  return CodecSettingText(codec) + " at " + cfgkey::kAudioEncodeSampleRate + " " + std::to_string(rateHz);
}

std::string AudioRefusal(int codec, int rateHz) {
  // The codec is tested alone first, so the rate is named in a refusal only when the codec itself
  // passes.
  if (std::string refusal = CodecRefusal(codec); !refusal.empty()) return refusal;
  if (CanCreateAudioCodec(codec, rateHz)) return {};
  return AudioSettingText(codec, rateHz) + " cannot be created here";
}

std::string BodyAudioRefusal(const web::json::value& body, const tagAudioSettings& held) {
  // The held values are the starting point: a body giving only a rate is checked with the codec
  // already held.
  std::int64_t codec = held.codec;
  std::int64_t rate = held.encodeSampleRateHz;
  const bool givesCodec = BodyMemberNumber(body, cfgkey::kAudioCodec, codec);
  const bool givesRate = BodyMemberNumber(body, cfgkey::kAudioEncodeSampleRate, rate);
  // An edit that touches neither setting is not refused over the held pair.
  if (!givesCodec && !givesRate) return {};
  return AudioRefusal(static_cast<std::uint8_t>(codec), static_cast<std::uint16_t>(rate));
}

}  // namespace orun
