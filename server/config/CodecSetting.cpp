#include "server/config/CodecSetting.h"

#include <cstdint>
#include <cstdio>

#include "common/codec/AudioCodecTable.h"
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

std::string BodyCodecRefusal(const web::json::value& body) {
  if (!body.is_object()) return {};
  const auto& object = body.as_object();
  const auto it = object.find(cfgkey::kAudioCodec);
  std::int64_t number = 0;
  if (it == object.end() || !BodyNumber(it->second, number)) return {};
  return CodecRefusal(static_cast<std::uint8_t>(number));
}

}  // namespace orun
