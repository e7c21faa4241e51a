/*
 * Writes the configuration text line by line: file and system settings first, then the client
 * defaults, then one section per label. Stations, softphones and trunks follow in that order and
 * share one running client number, from which label ids and indexes come. A key belongs to the
 * section header last written, so the order of the calls decides what each line applies to.
 */
#include "tools/load/LoadConfiguration.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>

#include "common/records/ConfigurationLimits.h"

namespace orun {

namespace {

// The attribute has the compiler check the arguments against the format, whose position counts
// from 1. A line holds at most 159 characters; vsnprintf cuts a longer one short and the newline
// still follows.
[[gnu::format(printf, 2, 3)]] void AddLine(std::string& text, const char* format, ...) {
  char line[160];
  va_list args;
  va_start(args, format);
  std::vsnprintf(line, sizeof line, format, args);
  va_end(args);
  text += line;
  text += '\n';
}

std::string NumberedName(const char* prefix, int index) {
  char name[16];
  // Names count from 1 while indexes count from 0: prefix "st" and index 0 give "st0001".
  std::snprintf(name, sizeof name, "%s%04d", prefix, index + 1);
  return name;
}

// The head of a label section; client is its index among all labels.
void AddLabel(std::string& text, const std::string& name, int client, const char* type) {
  AddLine(text, "[%s]", name.c_str());
  // Ids run on from the client number without gaps, so two labels given the same client would
  // share an id.
  AddLine(text, "LABEL_ID = %d", kFirstLabelId + 1 + client);
  AddLine(text, "LABEL_CATEGORY = ORUN_CLIENT");
  AddLine(text, "LABEL_INDEX = %d", client);
  AddLine(text, "LABEL_TYPE = %s", type);
  AddLine(text, "SELECTOR_NAME = \"%s\"", name.c_str());
  AddLine(text, "LOGIN_NAME = \"%s\"", name.c_str());
  AddLine(text, "LOGIN_PASSWORD = \"%s\"", kLoadStationPassword);
}

// Member i of count, in blocks of block, names each other of its block under key.
void AddGroupKeys(std::string& text, const char* key, int i, int count, int block, std::string (*name)(int)) {
  // Integer division finds the block's start: with i 13, block 12 and count 20, first is 12 and
  // end is 20 rather than 24, so member 13 names 12 and 14 to 19. The cut at count keeps a short
  // last block from naming labels that are not in the file.
  const int first = i / block * block;
  const int end = std::min(first + block, count);
  for (int other = first; other < end; ++other)
    if (other != i) AddLine(text, "%s = %s", key, name(other).c_str());
}

}  // namespace

std::string LoadStationName(int index) { return NumberedName("st", index); }
std::string LoadSipDeviceName(int index) { return NumberedName("sp", index); }
std::string LoadSipTrunkName(int index) { return NumberedName("tr", index); }

std::string BuildLoadConfiguration(const LoadConfigOptions& options) {
  std::string text;
  AddLine(text, "[FILE_INFORMATION]");
  AddLine(text, "FILE_VERSION = 5");
  AddLine(text, "[SYSTEM_SETTINGS]");
  AddLine(text, "IP_PORT_FOR_PRIMARY_SERVER_DATA = %u", static_cast<unsigned>(options.port));
  AddLine(text, "IP_PORT_FOR_PRIMARY_SERVER_AUDIO = %u", static_cast<unsigned>(options.audioPort));
  // A mix rate of 0 means none was asked for, so the mixer takes the stations' rate.
  AddLine(text, "AUDIO_MIX_SAMPLE_RATE_IN_HZ = %d", options.mixRateHz != 0 ? options.mixRateHz : options.rateHz);
  AddLine(text, "AUDIO_OUTPUT_LEVEL_GAIN_STEP = 0");  // markers pass the mixer unchanged
  if (options.sipPort != 0) {
    AddLine(text, "IP_PORT_FOR_PRIMARY_SERVER_SIP = %u", static_cast<unsigned>(options.sipPort));
    AddLine(text, "SIP_DOMAIN_AUTHENTICATION = OFF");  // devices register without a challenge
    if (options.rtpPortBase != 0)
      AddLine(text, "IP_PORT_FOR_RTP_AUDIO_BASE = %u", static_cast<unsigned>(options.rtpPortBase));
  }
  if (options.webPort != 0) {
    AddLine(text, "IP_PORT_FOR_WEB_SERVER_HTTP = %u", static_cast<unsigned>(options.webPort));
    AddLine(text, "SYSTEM_ADMINISTRATOR_LOGIN_NAME = \"%s\"", kLoadAdministrator);
    AddLine(text, "SYSTEM_ADMINISTRATOR_LOGIN_PASSWORD = \"%s\"", kLoadStationPassword);
  }
  AddLine(text, "[ORUN_CLIENT_DEFAULTS]");
  AddLine(text, "AUDIO_CODEC = %d", options.codec);
  AddLine(text, "AUDIO_ENCODE_SAMPLE_RATE_IN_HZ = %d", options.rateHz);
  AddLine(text, "AUDIO_FRAMES_PER_PACKET = 1");
  // Carried on through all three loops and not reset: after 20 stations and 2 softphones, the
  // first trunk is client 22.
  int client = 0;
  for (int i = 0; i < options.stations; ++i, ++client) {
    AddLabel(text, LoadStationName(i), client, "DSK_DESKTOP_PANEL");
    // A talker's keys reach its group and the group's listeners; a listener's none.
    if (options.Talks(i)) AddGroupKeys(text, "SELECTOR_TALK", i, options.stations, options.Block(), LoadStationName);
  }
  for (int i = 0; i < options.sipDevices; ++i, ++client) AddLabel(text, LoadSipDeviceName(i), client, "SIP_SOFTPHONE");
  // Blocks of 2 pair trunks 0 and 1, 2 and 3 and so on; with an odd count the last trunk has no
  // partner and gets no listen key.
  for (int i = 0; i < options.sipTrunks; ++i, ++client) {
    AddLabel(text, LoadSipTrunkName(i), client, "SIP_DIRECT_IP_TRUNK");
    // Written after AddLabel so that these two land in the trunk's own section, not among the
    // client defaults.
    AddLine(text, "AUDIO_CODEC = 4");  // G.711 u-law: PCMU
    AddLine(text, "AUDIO_ENCODE_SAMPLE_RATE_IN_HZ = 8000");
    // Heard whatever the partner's state: a talk would reach a trunk only once both calls are up.
    AddGroupKeys(text, "FORCED_LISTEN", i, options.sipTrunks, 2, LoadSipTrunkName);
  }
  AddLine(text, "[EOF]");
  return text;
}

}  // namespace orun
