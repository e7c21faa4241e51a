#include "tools/load/LoadConfiguration.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>

#include "common/records/ConfigurationLimits.h"

namespace orun {

namespace {

[[gnu::format(printf, 2, 3)]] void AddLine(std::string& text, const char* format, ...) {
  char line[160];
  va_list args;
  va_start(args, format);
  std::vsnprintf(line, sizeof line, format, args);
  va_end(args);
  text += line;
  text += '\n';
}

}  // namespace

std::string LoadStationName(int index) {
  char name[16];
  std::snprintf(name, sizeof name, "st%04d", index + 1);
  return name;
}

std::string BuildLoadConfiguration(const LoadConfigOptions& options) {
  std::string text;
  AddLine(text, "[FILE_INFORMATION]");
  AddLine(text, "FILE_VERSION = 5");
  AddLine(text, "[SYSTEM_SETTINGS]");
  AddLine(text, "IP_PORT_FOR_PRIMARY_SERVER_DATA = %u", static_cast<unsigned>(options.port));
  AddLine(text, "IP_PORT_FOR_PRIMARY_SERVER_AUDIO = %u", static_cast<unsigned>(options.audioPort));
  AddLine(text, "AUDIO_MIX_SAMPLE_RATE_IN_HZ = %d", options.mixRateHz != 0 ? options.mixRateHz : options.rateHz);
  AddLine(text, "AUDIO_OUTPUT_LEVEL_GAIN_STEP = 0");  // markers pass the mixer unchanged
  AddLine(text, "[ORUN_CLIENT_DEFAULTS]");
  AddLine(text, "AUDIO_CODEC = %d", options.codec);
  AddLine(text, "AUDIO_ENCODE_SAMPLE_RATE_IN_HZ = %d", options.rateHz);
  AddLine(text, "AUDIO_FRAMES_PER_PACKET = 1");
  for (int i = 0; i < options.stations; ++i) {
    const std::string name = LoadStationName(i);
    AddLine(text, "[%s]", name.c_str());
    AddLine(text, "LABEL_ID = %d", kFirstLabelId + 1 + i);
    AddLine(text, "LABEL_CATEGORY = ORUN_CLIENT");
    AddLine(text, "LABEL_INDEX = %d", i);
    AddLine(text, "LABEL_TYPE = DSK_DESKTOP_PANEL");
    AddLine(text, "SELECTOR_NAME = \"%s\"", name.c_str());
    AddLine(text, "LOGIN_NAME = \"%s\"", name.c_str());
    AddLine(text, "LOGIN_PASSWORD = \"%s\"", kLoadStationPassword);
    const int first = i / options.group * options.group;
    const int end = std::min(first + options.group, options.stations);
    for (int other = first; other < end; ++other)
      if (other != i) AddLine(text, "SELECTOR_TALK = %s", LoadStationName(other).c_str());
  }
  AddLine(text, "[EOF]");
  return text;
}

}  // namespace orun
