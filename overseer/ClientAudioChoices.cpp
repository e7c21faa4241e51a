/*
 * Builds the codec and sample rate lists from two constant tables. CodecChoices picks a column of
 * kCodecRows by client type, lets IsOffered judge each row and then makes sure the stored codec is
 * present. SampleRateChoices tests the codec's bit and the mix rate against kRateRows. Entries
 * come out in table order, so moving a row moves its entry in the list.
 */
#include "overseer/ClientAudioChoices.h"

#include <algorithm>
#include <initializer_list>

#include "common/codec/AudioCodecTable.h"
#include "common/records/ClientTypes.h"

namespace orun {
namespace {

// When an entry is offered, by the client's kind.
enum Offer : unsigned char { No, Yes, Current, Debug, DebugOrCurrent };

struct CodecRow {
  int code;
  Offer panel;  // types 16-19
  Offer sip;    // types 100-149
  Offer other;
};

// Codecs this build cannot create (iLBC, G.722.1) are offered only as stored.
constexpr CodecRow kCodecRows[] = {
    {0, DebugOrCurrent, Current, DebugOrCurrent}, {1, Yes, Yes, Yes},
    {10, No, No, Debug},                          {11, No, No, Debug},
    {2, No, Yes, Yes},                            {3, Current, Current, Current},
    {4, Current, Yes, DebugOrCurrent},            {5, Current, Yes, DebugOrCurrent},
    {6, Current, Yes, DebugOrCurrent},            {7, Current, Current, DebugOrCurrent},
    {8, Current, Current, Current},               {9, Yes, No, Yes},
};

// `stored` is true when the row's code is the client's stored codec. Codec 4 is Current for a
// panel, so a panel sees it only while already using it.
bool IsOffered(Offer offer, bool debugMode, bool stored) {
  switch (offer) {
    case Yes: return true;
    case Current: return stored;
    case Debug: return debugMode;
    case DebugOrCurrent: return debugMode || stored;
    // Leaves the switch for the final false, which also answers a value outside the enum.
    case No: break;
  }
  return false;
}

// Codes 0, 10 and 11 take the codec table's name through the default case. Code 9 goes by
// debugMode, not by `technical`, so a SIP client outside debug mode gets the plain wording.
std::string KnownCodecText(int code, bool technical, bool debugMode) {
  switch (code) {
    case 1: return technical ? "Speex (Code Excited Linear Prediction)" : "High Compression Codec / Low Bitrate (Default)";
    case 2: return technical ? "G.722 (Adaptive Differential PCM)" : "Low Compression Codec / High Bitrate";
    case 3: return "iLBC (Internet Low Bit Rate)";
    case 4: return "G.711 u-Law (Logarithmic PCM)";
    case 5: return "G.711 A-Law (Logarithmic PCM)";
    case 6: return "GSM (Global System for Mobile)";
    case 7: return "Speex #2 (Code Excited Linear Prediction)";
    case 8: return "G.722.1 (Adaptive Differential PCM)";
    case 9: return debugMode ? GetAudioCodecName(9, 1) : "No Compression / Very High Bitrate";
    default: return GetAudioCodecName(code, 1);
  }
}

std::string CodecText(int code, bool technical, bool debugMode) {
  const std::string text = KnownCodecText(code, technical, debugMode);
  return CanCreateAudioCodec(code) ? text : text + kUnavailableCodecSuffix;
}

struct RateRow {
  const char* text;
  int hz;
  unsigned codecs;  // bit n: codec n
  int minimumMixHz;  // not offered below this mix rate
};

// Sets bit n for codec n: Codecs({10, 11}) is 0x400 | 0x800 = 0xC00. A code must fit the bits of
// an unsigned.
constexpr unsigned Codecs(std::initializer_list<int> codes) {
  unsigned mask = 0;
  for (const int code : codes) mask |= 1u << code;
  return mask;
}

constexpr RateRow kRateRows[] = {
    {"Narrowband (8 KHz)", 8000, Codecs({0, 1, 3, 4, 5, 6, 7, 9, 10, 11}), 0},
    {"Wideband (16 KHz)", 16000, Codecs({0, 1, 2, 7, 8, 9, 10, 11}), 16000},
    {"Super Wideband (24 KHz)", 24000, Codecs({10, 11}), 0},
    {"Ultra Wideband (32 KHz)", 32000, Codecs({0, 1, 7, 8, 9}), 32000},
    {"Full Band (48 KHz)", 48000, Codecs({0, 9, 10, 11}), 48000},
};

}  // namespace

std::vector<AudioChoice> CodecChoices(int clientType, bool debugMode, int storedCodec) {
  const bool panel = clientType >= 16 && clientType <= 19;
  const bool sip = IsSipType(clientType);
  std::vector<AudioChoice> choices;
  for (const CodecRow& row : kCodecRows) {
    const Offer offer = panel ? row.panel : sip ? row.sip : row.other;
    if (IsOffered(offer, debugMode, row.code == storedCodec))
      choices.push_back({CodecText(row.code, debugMode || sip, debugMode), row.code});
  }
  // Keeps the stored codec from appearing twice. One that no row offered goes last, unless its
  // frame duration is 0, in which case it is left out.
  const bool listed = std::any_of(choices.begin(), choices.end(), [&](const AudioChoice& c) { return c.value == storedCodec; });
  if (!listed && GetAudioCodecFrameDuration(storedCodec) != 0)
    choices.push_back({CodecText(storedCodec, debugMode || sip, debugMode), storedCodec});
  return choices;
}

std::vector<AudioChoice> SampleRateChoices(int codec, int mixRateHz) {
  std::vector<AudioChoice> choices;
  for (const RateRow& row : kRateRows) {
    // The range test comes first because shifting by a negative count or by 32 or more is
    // undefined. Codec 2 gets only 16000 at a 16000 Hz mix, and an empty list at 8000.
    const bool forCodec = codec >= 0 && codec < 32 && (row.codecs >> codec & 1u) != 0;
    if (forCodec && mixRateHz >= row.minimumMixHz) choices.push_back({row.text, row.hz});
  }
  return choices;
}

}  // namespace orun
