#pragma once
// The sound server's float samples (full scale ±1) and our 16-bit ones.
#include <cstdint>

namespace orun {

// 32767.49999 maps ±32767 to just inside ±1 and back to ±32767.
constexpr float kFloatScale = 32767.49999f;

inline float WidenToFloat(std::int16_t sample) { return static_cast<float>(sample) / kFloatScale; }

// Clamped first: a float outside ±1 (or NaN) must not wrap when narrowed.
inline std::int16_t NarrowToInt16(float sample) {
  if (!(sample > -1.0f)) return -32767;
  if (sample > 1.0f) return 32767;
  return static_cast<std::int16_t>(sample * kFloatScale);
}

}  // namespace orun
