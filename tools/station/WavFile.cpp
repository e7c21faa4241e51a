/*
 * Converts between WAV bytes and samples in memory, with thin wrappers for files. ReadWavFile
 * loads a file and passes it to ParseWav, which takes the rate from the format chunk and returns
 * at the first data chunk. WriteWavFile passes the bytes laid out by BuildWav to an atomic file
 * write.
 */
#include "tools/station/WavFile.h"

#include <cstring>
#include <optional>

#include "common/net/ControlFrame.h"
#include "platform/File.h"

namespace orun {
namespace {

constexpr std::uint16_t kPcmFormat = 1;
constexpr std::size_t kChunkHeadBytes = 8;
// The least a format chunk may hold; a longer one is accepted and its extra bytes are skipped.
constexpr std::size_t kFormatBytes = 16;

bool IsTag(const std::uint8_t* at, const char (&tag)[5]) { return std::memcmp(at, tag, 4) == 0; }

}  // namespace

bool ParseWav(const std::uint8_t* bytes, std::size_t length, WavSound& sound, std::string& error) {
  // Drops whatever the caller had in sound. A later failure can still leave a rate in it, so use
  // sound only when the result is true.
  sound = WavSound{};
  // The length is tested first, so the tags are not read past a short buffer, and length - at
  // below starts from at least 0.
  if (length < 12 || !IsTag(bytes, "RIFF") || !IsTag(bytes + 8, "WAVE")) {
    error = "not a RIFF WAVE file";
    return false;
  }
  bool haveFormat = false;
  std::size_t at = 12;
  while (length - at >= kChunkHeadBytes) {
    const std::uint8_t* chunk = bytes + at;
    const std::uint32_t size = GetLe32(chunk + 4);
    const std::size_t room = length - at - kChunkHeadBytes;
    if (size > room) {
      error = "a chunk runs past the end of the file";
      return false;
    }
    const std::uint8_t* body = chunk + kChunkHeadBytes;
    if (IsTag(chunk, "fmt ")) {
      if (size < kFormatBytes) {
        error = "the format chunk is too short";
        return false;
      }
      const std::uint16_t format = GetLe16(body);
      const std::uint16_t channels = GetLe16(body + 2);
      const std::uint16_t bits = GetLe16(body + 14);
      if (format != kPcmFormat || channels != 1 || bits != 16) {
        error = "not 16-bit mono PCM";
        return false;
      }
      sound.sampleRateHz = GetLe32(body + 4);
      if (sound.sampleRateHz == 0) {
        error = "a sample rate of 0";
        return false;
      }
      haveFormat = true;
    } else if (IsTag(chunk, "data")) {
      if (!haveFormat) {
        error = "samples before the format chunk";
        return false;
      }
      // An odd size loses its last byte: 5 bytes give 2 samples.
      sound.samples.resize(size / 2);
      for (std::size_t i = 0; i < sound.samples.size(); ++i)
        sound.samples[i] = static_cast<std::int16_t>(GetLe16(body + 2 * i));
      return true;
    }
    // The size was checked against room, so only the pad byte can carry at past the end.
    at += kChunkHeadBytes + size + (size & 1);  // chunks are padded to an even length
    // An odd last chunk without its pad leaves at one beyond length. Without this break the
    // unsigned length - at would wrap to a huge value and the loop would read outside the buffer.
    if (at > length) break;
  }
  error = haveFormat ? "no data chunk" : "no format chunk";
  return false;
}

bool ReadWavFile(const std::string& path, WavSound& sound, std::string& error) {
  constexpr std::uint64_t kMaxWavBytes = 256u << 20;
  const std::optional<std::string> bytes = ReadWholeFile(path, &error, kMaxWavBytes);
  if (!bytes) return false;
  return ParseWav(reinterpret_cast<const std::uint8_t*>(bytes->data()), bytes->size(), sound, error);
}

std::vector<std::uint8_t> BuildWav(const WavSound& sound) {
  const auto dataBytes = static_cast<std::uint32_t>(sound.samples.size() * 2);
  std::vector<std::uint8_t> out(44 + static_cast<std::size_t>(dataBytes));
  std::uint8_t* p = out.data();
  std::memcpy(p, "RIFF", 4);
  // The RIFF size leaves out the first 8 bytes: 120 samples make 240 data bytes, 276 here and 284
  // in the file.
  PutLe32(p + 4, 36 + dataBytes);
  std::memcpy(p + 8, "WAVEfmt ", 8);
  PutLe32(p + 16, kFormatBytes);
  PutLe16(p + 20, kPcmFormat);
  PutLe16(p + 22, 1);
  PutLe32(p + 24, sound.sampleRateHz);
  PutLe32(p + 28, sound.sampleRateHz * 2);
  PutLe16(p + 32, 2);
  PutLe16(p + 34, 16);
  std::memcpy(p + 36, "data", 4);
  PutLe32(p + 40, dataBytes);
  for (std::size_t i = 0; i < sound.samples.size(); ++i) PutLe16(p + 44 + 2 * i, static_cast<std::uint16_t>(sound.samples[i]));
  return out;
}

bool WriteWavFile(const std::string& path, const WavSound& sound) {
  const std::vector<std::uint8_t> bytes = BuildWav(sound);
  return WriteFileAtomic(path, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

}  // namespace orun
