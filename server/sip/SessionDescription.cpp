/*
 * Writes and reads the SDP text of a call's audio. MakeSdp lists the usable rows of the codec
 * table as an offer, or the one codec of an earlier choice as an answer. ProcessSdp first collects
 * the peer's media with their formats and addresses, then matches the formats against the same
 * table and keeps the best. The functions hold no state between calls; the SdpChoice that
 * ProcessSdp fills is what MakeSdp needs for an answer.
 */
#include "server/sip/SessionDescription.h"

#include <charconv>
#include <cstdio>
#include <strings.h>
#include <vector>

#include "common/codec/AudioCodecTable.h"
#include "common/log/Trace.h"

namespace orun {
namespace {

constexpr std::size_t kMaxSdpBytes = 8192;
constexpr std::size_t kMaxNameBytes = 50;
constexpr std::uint16_t kRandomPortBase = 10000;

bool SameText(std::string_view a, std::string_view b) {
  return a.size() == b.size() && strncasecmp(a.data(), b.data(), a.size()) == 0;
}

bool ToInt(std::string_view text, int& value) {
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  return error == std::errc() && end == text.data() + text.size();
}

// Lines are split at the newline alone, so this removes the carriage return left at the end.
std::string_view Trim(std::string_view text) {
  while (!text.empty() && (text.back() == '\r' || text.back() == ' ')) text.remove_suffix(1);
  return text;
}

// The words are views into text and live only as long as it does. Runs of spaces count as one, and
// the limit of 64 words leaves an m= line at most 61 formats after media, port and protocol.
std::vector<std::string_view> Words(std::string_view text) {
  std::vector<std::string_view> words;
  while (!text.empty() && words.size() < 64) {
    const std::size_t start = text.find_first_not_of(' ');
    if (start == std::string_view::npos) break;
    text.remove_prefix(start);
    const std::size_t end = text.find(' ');
    words.push_back(text.substr(0, end));
    if (end == std::string_view::npos) break;
    text.remove_prefix(end);
  }
  return words;
}

// "IN IP4 a.b.c.d": the address in host order, 0 when it is not one.
std::uint32_t ConnectionAddress(std::string_view value) {
  const auto words = Words(value);
  if (words.size() < 3 || words[0] != "IN" || words[1] != "IP4") return 0;
  unsigned a = 0, b = 0, c = 0, d = 0;
  char tail = 0;
  const std::string text(words[2].substr(0, 15));
  if (std::sscanf(text.c_str(), "%3u.%3u.%3u.%3u%c", &a, &b, &c, &d, &tail) != 4 || a > 255 || b > 255 || c > 255 ||
      d > 255) {
    return 0;
  }
  return a << 24 | b << 16 | c << 8 | d;
}

struct Format {
  int payloadType = -1;
  std::string_view name;
  int clockRate = 0;
};

struct Medium {
  bool audio = false;
  int port = 0;
  std::uint32_t address = 0;
  std::vector<Format> formats;
};

// Static payload types a peer may list without an rtpmap.
Format StaticFormat(int payloadType) {
  switch (payloadType) {
    case 0: return {0, "PCMU", 8000};
    case 3: return {3, "GSM", 8000};
    case 8: return {8, "PCMA", 8000};
    case 9: return {9, "G722", 8000};
    // With an empty name and rate 0 it matches no table row until an rtpmap line fills it in.
    default: return {payloadType, {}, 0};
  }
}

void ReadRtpmap(std::string_view value, Medium& medium) {
  // "<pt> <name>/<rate>[/<channels>]"
  const std::size_t space = value.find(' ');
  int payloadType = -1;
  if (space == std::string_view::npos || !ToInt(value.substr(0, space), payloadType)) return;
  std::string_view encoding = value.substr(space + 1);
  const std::size_t slash = encoding.find('/');
  if (slash == std::string_view::npos) return;
  int rate = 0;
  std::string_view rateText = encoding.substr(slash + 1);
  // Drops a channel count: "48000/2" gives 48000. Without a second slash the whole text stays.
  rateText = rateText.substr(0, rateText.find('/'));
  if (!ToInt(rateText, rate) || slash > kMaxNameBytes) return;
  // Only types the m= line listed are filled in, and an rtpmap replaces a static type's name and
  // rate as well.
  for (Format& format : medium.formats) {
    if (format.payloadType == payloadType) {
      format.name = encoding.substr(0, slash);
      format.clockRate = rate;
    }
  }
}

const tagSdpCodec* FindRow(const Format& format) {
  for (const tagSdpCodec& row : kSdpCodecs) {
    // Name and rate must both match, since SPEEX has three rows that differ in rate.
    if (SameText(row.encodingName, format.name) && row.clockRate == format.clockRate) return &row;
  }
  return nullptr;
}

void AddRtpmap(std::string& text, int payloadType, std::string_view name, int rate) {
  // A name of 50 bytes and two ints of full width need 86 bytes with the terminator, so a name
  // ReadRtpmap accepted fits uncut.
  char line[96];
  std::snprintf(line, sizeof(line), "a=rtpmap:%d %.*s/%d\r\n", payloadType, static_cast<int>(name.size()),
                name.data(), rate);
  text += line;
}

}  // namespace

bool IsUsableSdpCodec(const tagSdpCodec& row) { return CanCreateAudioCodec(row.codecNumber); }

SdpText MakeSdp(const SdpParty& party, const SdpChoice& choice, int payloadType, int telephoneEventType,
                std::uint64_t sessionId, std::uint16_t random15) {
  SdpText result;
  // A configured port is used as it is. Otherwise 15 bits with the lowest cleared are added to the
  // base: 0x7FFF gives 32766 and so port 42766, and the range is the even ports from 10000 to
  // 42766.
  result.rtpPort = party.configuredRtpPort != 0
                       ? party.configuredRtpPort
                       : static_cast<std::uint16_t>(kRandomPortBase + ((random15 & 0x7FFF) & ~1u));
  std::string formats;
  std::string maps;
  auto add = [&](int type, std::string_view name, int rate) {
    // Each call extends both the m= line's list and the rtpmap lines, so the two keep the same
    // order.
    formats += " " + std::to_string(type);
    AddRtpmap(maps, type, name, rate);
  };
  if (payloadType < 0) {
    const tagSdpCodec* preferred = nullptr;
    for (const tagSdpCodec& row : kSdpCodecs) {
      // Codec number 0 is no audio codec of a call (telephone events; the
      // stations' own PCM as a client's setting).
      if (row.codecNumber != 0 && row.codecNumber == party.preferredCodec && row.clockRate == party.preferredRate &&
          IsUsableSdpCodec(row)) {
        preferred = &row;
        add(row.payloadType, row.encodingName, row.clockRate);
        break;
      }
    }
    for (const tagSdpCodec& row : kSdpCodecs) {
      // The row already put first is skipped by its address, so it is not listed twice.
      if (&row != preferred && row.codecNumber != 0 && IsUsableSdpCodec(row)) {
        add(row.payloadType, row.encodingName, row.clockRate);
      }
    }
  } else {
    // G.722 keeps 8000 in its rtpmap whatever its payload type (RFC 3551).
    add(payloadType, choice.codecName, SameText(choice.codecName, "G722") ? 8000 : choice.clockRate);
  }
  maps += "a=ptime:20\r\n";
  if (telephoneEventType >= 0) {
    add(telephoneEventType, "telephone-event", 8000);
    maps += "a=fmtp:" + std::to_string(telephoneEventType) + " 0-15\r\n";
  }
  maps += "a=sendrecv\r\n";
  const std::string id = std::to_string(sessionId);
  result.text = "v=0\r\no=- " + id + " " + id + " IN IP4 " + party.ownAddress + "\r\ns=Orun\r\nc=IN IP4 " +
                party.ownAddress + "\r\nt=0 0\r\nm=audio " + std::to_string(result.rtpPort) + " RTP/AVP" + formats +
                "\r\n" + maps;
  return result;
}

int ProcessSdp(std::string_view sdp, bool answer, const SdpParty& party, SdpChoice& choice) {
  const std::uint32_t code = TraceCode(kTraceSipClient);
  choice = SdpChoice{};
  std::uint32_t sessionAddress = 0;
  // Collected first and judged later, because a medium's rtpmap and c= lines come after its m=
  // line.
  std::vector<Medium> media;
  // An oversized description is read as empty and so ends with no matching codec.
  if (sdp.size() > kMaxSdpBytes) sdp = {};
  while (!sdp.empty()) {
    const std::size_t end = sdp.find('\n');
    const std::string_view line = Trim(sdp.substr(0, end));
    // Without a newline this was the last line, and removing everything ends the loop.
    sdp.remove_prefix(end == std::string_view::npos ? sdp.size() : end + 1);
    if (line.size() < 2 || line[1] != '=') continue;
    const std::string_view value = line.substr(2);
    if (line[0] == 'm') {
      const auto words = Words(value);
      // Added even when the line proves malformed, so that the c= and a= lines after it do not
      // change the medium before.
      Medium& medium = media.emplace_back();
      medium.audio = !words.empty() && SameText(words[0], "audio");
      if (words.size() < 3 || !ToInt(words[1], medium.port) || medium.port < 0 || medium.port > 65535) {
        medium.audio = false;
        continue;
      }
      for (std::size_t i = 3; i < words.size(); ++i) {
        int type = -1;
        if (ToInt(words[i], type) && type >= 0 && type <= 127) medium.formats.push_back(StaticFormat(type));
      }
    } else if (line[0] == 'c') {
      (media.empty() ? sessionAddress : media.back().address) = ConnectionAddress(value);
    } else if (line[0] == 'a' && !media.empty() && value.starts_with("rtpmap:")) {
      ReadRtpmap(value.substr(7), media.back());
    }
  }

  int count = 0;
  // -1 means nothing chosen yet, 0 to 7 is a table priority and 255 marks the configured codec.
  // Audio rows start at 0, so the first usable one is always taken.
  int best = -1;
  const Medium* chosenMedium = nullptr;
  for (const Medium& medium : media) {
    if (!medium.audio) continue;
    for (const Format& format : medium.formats) {
      const tagSdpCodec* row = FindRow(format);
      if (row == nullptr) continue;
      if (row->codecNumber == 0) {
        // Recorded without being counted; if several are listed, the last one stays.
        choice.telephoneEventPayloadType = format.payloadType;
        continue;
      }
      // In an answer the codecs after the first usable one are passed over, but the loop goes on
      // so that a later telephone-event type is still found.
      if (!IsUsableSdpCodec(*row) || (answer && count > 0)) continue;
      ++count;
      // The rate compared is the table's, so G722 matches a configured rate of 8000, not 16000.
      const bool preferred = row->codecNumber == party.preferredCodec && row->clockRate == party.preferredRate;
      // The strict comparison keeps the earlier codec on a tie. If all are usable, types 0, 9, 8
      // have priorities 1, 5, 2 and G722 wins; with PCMA configured, the 8 still replaces it and
      // sets best to 255, which nothing can exceed.
      if (row->priority > best || (preferred && best != 255)) {
        choice.selectedPayloadType = format.payloadType;
        choice.codecName = std::string(format.name);
        choice.codecNumber = row->codecNumber;
        // The table was matched with the 8000 of the text; the result carries the sampling rate,
        // which MakeSdp turns back into 8000.
        choice.clockRate = SameText(format.name, "G722") ? 16000 : format.clockRate;
        best = preferred ? 255 : row->priority;
        chosenMedium = &medium;
      }
    }
  }
  // The address and port of the medium the codec came from.
  const Medium* medium = chosenMedium != nullptr ? chosenMedium : (media.empty() ? nullptr : &media.front());
  // When no codec was chosen, the first medium still supplies an address and port for the trace.
  if (medium != nullptr) {
    // The medium's own c= line wins over the session's; 0 means it had none that reads as IPv4.
    choice.remoteAddress = medium->address != 0 ? medium->address : sessionAddress;
    choice.remoteRtpPort = static_cast<std::uint16_t>(medium->port);
  }
  const std::uint32_t a = choice.remoteAddress;
  TraceInfo(code, "%s : SDP IP Address: %u.%u.%u.%u:%d", party.logName.c_str(), a >> 24, a >> 16 & 255, a >> 8 & 255,
            a & 255, choice.remoteRtpPort);
  if (choice.selectedPayloadType < 0) {
    TraceError(code, "%s : ERROR: No matching codec", party.logName.c_str());
    return 0;
  }
  TraceInfo(code, "%s : # of Offered Codecs: %d, Selected Codec %s @ %d KHz (Payload Type: %d)",
            party.logName.c_str(), count, choice.codecName.c_str(), choice.clockRate / 1000,
            choice.selectedPayloadType);
  return count;
}

}  // namespace orun
