#include "server/config/CodecSetting.h"

#include <cstdint>
#include <cstdio>

#include "common/codec/AudioCodecTable.h"
#include "server/config/ConfigFileKeys.h"
#include "server/config/LabelBodyForms.h"

namespace orun {

std::string CodecRefusal(int codec) {
  if (CanCreateAudioCodec(codec)) return {};
  char text[96];
  std::snprintf(text, sizeof text, "%s %d (%s) cannot be created here", cfgkey::kAudioCodec, codec,
                GetAudioCodecName(codec, 0));
  return text;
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
