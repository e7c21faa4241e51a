#pragma once
// Prompt files for tests: a WAV file built byte by byte, so a test can give
// it any format chunk size, a LIST chunk, a data size of its choice.
#include <cstdint>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "common/base/LittleEndian.h"

namespace orun::test {

struct WaveLayout {
  std::uint32_t rateHz = 8000;
  std::uint16_t format = 1;
  std::uint16_t channels = 1;
  std::uint16_t bits = 16;
  std::uint32_t formatBytes = 16;  // 16 or 18 in real files
  std::uint32_t listBytes = 0;     // a LIST chunk of this many bytes when not 0
  std::int64_t dataSize = -1;      // the data chunk's size field; -1: the samples' bytes
};

inline void AppendTag(std::vector<std::uint8_t>& out, const char* tag) { out.insert(out.end(), tag, tag + 4); }
inline void AppendLe16(std::vector<std::uint8_t>& out, std::uint16_t v) {
  out.push_back(static_cast<std::uint8_t>(v));
  out.push_back(static_cast<std::uint8_t>(v >> 8));
}
inline void AppendLe32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  AppendLe16(out, static_cast<std::uint16_t>(v));
  AppendLe16(out, static_cast<std::uint16_t>(v >> 16));
}

inline std::vector<std::uint8_t> BuildWave(const std::vector<std::int16_t>& samples, const WaveLayout& layout = {}) {
  std::vector<std::uint8_t> out;
  AppendTag(out, "RIFF");
  AppendLe32(out, 0);  // patched below
  AppendTag(out, "WAVE");
  AppendTag(out, "fmt ");
  AppendLe32(out, layout.formatBytes);
  AppendLe16(out, layout.format);
  AppendLe16(out, layout.channels);
  AppendLe32(out, layout.rateHz);
  AppendLe32(out, layout.rateHz * layout.channels * layout.bits / 8);
  AppendLe16(out, static_cast<std::uint16_t>(layout.channels * layout.bits / 8));
  AppendLe16(out, layout.bits);
  for (std::uint32_t i = 16; i < layout.formatBytes; ++i) out.push_back(0);
  if (layout.listBytes) {
    AppendTag(out, "LIST");
    AppendLe32(out, layout.listBytes);
    for (std::uint32_t i = 0; i < layout.listBytes; ++i) out.push_back(static_cast<std::uint8_t>('a' + i % 26));
  }
  AppendTag(out, "data");
  const auto bytes = static_cast<std::uint32_t>(samples.size() * 2);
  AppendLe32(out, layout.dataSize < 0 ? bytes : static_cast<std::uint32_t>(layout.dataSize));
  for (std::int16_t s : samples) AppendLe16(out, static_cast<std::uint16_t>(s));
  PutLe32(out.data() + 4, static_cast<std::uint32_t>(out.size() - 8));
  return out;
}

// Samples 1, 2, 3, ... count (easy to follow through the mixer).
inline std::vector<std::int16_t> Ramp(int count, int first = 1) {
  std::vector<std::int16_t> out(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) out[static_cast<std::size_t>(i)] = static_cast<std::int16_t>(first + i);
  return out;
}

// A plain write (no flush to disk): tests write dozens of these.
inline bool WriteWave(const std::string& path, const std::vector<std::int16_t>& samples, const WaveLayout& layout = {}) {
  const std::vector<std::uint8_t> bytes = BuildWave(samples, layout);
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(out);
}

}  // namespace orun::test
