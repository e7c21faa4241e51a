#pragma once
// A client's AUDIO_CODEC as every door that stores it checks it (the file
// read at start, REST, the administration link, the clients' own requests,
// the failover partner's records): a codec this build cannot create is
// refused, so no client is left with a stream that can never carry audio.
// The codec table (common/codec/AudioCodecTable) says what can be created.
//
// Threads: no state.
#include <string>

#include <cpprest/json.h>

namespace orun {

// "AUDIO_CODEC 6 (GSM)": the setting with its codec's short name (an
// unlisted number is named as the 20 ms PCM it makes).
std::string CodecSettingText(int codec);
// Why a codec number about to be stored is refused: "AUDIO_CODEC 3 (iLBC)
// cannot be created here"; empty when it can be created.
std::string CodecRefusal(int codec);
// The refusal of a REST body's AUDIO_CODEC, an integer narrowed to a byte
// as the file reader narrows it; empty when the body has none (or one of
// another form, which the body's reading skips) or a creatable one.
std::string BodyCodecRefusal(const web::json::value& body);

}  // namespace orun
