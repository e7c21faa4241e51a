#pragma once
// The voice-activity detector of libwebrtc-audio-processing 0.3. The library
// exports these C functions but installs no header for them, so they are
// declared here, once, for the whole program.
#include <cstddef>
#include <cstdint>

extern "C" {

typedef struct WebRtcVadInst VadInst;

// A new detector, or null when memory is short. Free it with WebRtcVad_Free.
VadInst* WebRtcVad_Create();
void WebRtcVad_Free(VadInst* handle);
// 0 on success, -1 on failure.
int WebRtcVad_Init(VadInst* handle);
// Aggressiveness 0 (least) to 3 (most); 0 on success, -1 on failure.
int WebRtcVad_set_mode(VadInst* handle, int mode);
// 1 voice, 0 silence, -1 error. Accepts 10, 20 or 30 ms frames at 8, 16, 32
// or 48 kHz only.
int WebRtcVad_Process(VadInst* handle, int fs, const std::int16_t* audio_frame, std::size_t frame_length);
}
