#pragma once
// A client's AUDIO_CODEC and AUDIO_ENCODE_SAMPLE_RATE_IN_HZ as every door
// that stores them checks them (the file read at start, REST, the
// administration link, the clients' own requests, the failover partner's
// records): a codec this build cannot create, or cannot create at that
// rate, is refused, so no client is left with a stream that can never carry
// audio. The codec table (common/codec/AudioCodecTable) says what can be
// created.
//
// Threads: no state.
#include <string>

#include <cpprest/json.h>

namespace orun {

struct tagAudioSettings;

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

// "AUDIO_CODEC 6 (GSM) at AUDIO_ENCODE_SAMPLE_RATE_IN_HZ 16000".
std::string AudioSettingText(int codec, int rateHz);
// Why a codec and rate about to be stored together are refused: the
// codec's own refusal, else "AUDIO_CODEC 6 (GSM) at
// AUDIO_ENCODE_SAMPLE_RATE_IN_HZ 16000 cannot be created here"; empty when
// they can be created.
std::string AudioRefusal(int codec, int rateHz);
// The refusal of a REST body's codec and rate together, each taken from
// `held` when the body has none (or one of another form); a byte and a
// 16-bit number as the file reader narrows them. Empty when the body names
// neither, or what it gives can be created.
std::string BodyAudioRefusal(const web::json::value& body, const tagAudioSettings& held);

}  // namespace orun
