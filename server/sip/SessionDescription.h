#pragma once
// The session descriptions of SIP calls, as pure functions: the offer or
// answer we send, and the codec chosen from what the peer sent.
//
// The codec table gives each known encoding its system codec number and a
// priority: an offer is answered with the highest-priority codec the peer
// offers (on equal priority the earlier one), unless the peer offers the
// client's configured codec, which always wins; an answer takes the peer's
// first known codec. iLBC and G.722.1 rows are known, so offers are read
// right, but neither offered nor chosen: the codec layer cannot create them.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace orun {

struct tagSdpCodec {
  int payloadType;
  const char* encodingName;
  int clockRate;
  int codecNumber;  // 0: telephone events
  int priority;     // -1: not an audio codec
};

inline constexpr std::array<tagSdpCodec, 13> kSdpCodecs = {{
    {102, "SPEEX", 32000, 1, 7},
    {100, "SPEEX", 16000, 1, 6},
    {9, "G722", 8000, 2, 5},
    {103, "G722-64", 8000, 2, 5},
    {99, "SPEEX", 8000, 1, 4},
    {97, "iLBC20ms", 8000, 3, 3},
    {98, "iLBC", 8000, 3, 3},
    {8, "PCMA", 8000, 5, 2},
    {0, "PCMU", 8000, 4, 1},
    {3, "GSM", 8000, 6, 0},
    {104, "G7221", 32000, 8, 0},
    {105, "G7221", 16000, 8, 0},
    {101, "telephone-event", 8000, 0, -1},
}};

// Whether a row can be offered and chosen now.
bool IsUsableSdpCodec(const tagSdpCodec& row);

// What our side of a call brings to a description.
struct SdpParty {
  std::string logName;         // first field of trace lines
  std::string ownAddress;      // IPv4 text
  std::uint16_t configuredRtpPort = 0;  // 0: a random even port from 10000
  int preferredCodec = 255;    // 255: none
  int preferredRate = 0;
};

// The outcome of reading the peer's description.
struct SdpChoice {
  int selectedPayloadType = -1;
  int telephoneEventPayloadType = -1;
  std::string codecName;
  int codecNumber = 0;
  int clockRate = 0;             // G722 is 16000 whatever the text says
  std::uint32_t remoteAddress = 0;  // host order; 0 unknown
  std::uint16_t remoteRtpPort = 0;
};

struct SdpText {
  std::string text;
  std::uint16_t rtpPort = 0;
};

// Our description: an offer of every usable codec (the configured one
// first) when payloadType is -1, else an answer with choice's codec under
// payloadType; telephone events under telephoneEventType unless -1.
// sessionId is the millisecond tick; random15 feeds the random port.
SdpText MakeSdp(const SdpParty& party, const SdpChoice& choice, int payloadType, int telephoneEventType,
                std::uint64_t sessionId, std::uint16_t random15);

// Reads the peer's description into choice (answer: the peer answered our
// offer). Returns the number of usable audio codecs offered that the table
// knows; 0 (traced "No matching codec") when none can be chosen.
int ProcessSdp(std::string_view sdp, bool answer, const SdpParty& party, SdpChoice& choice);

}  // namespace orun
