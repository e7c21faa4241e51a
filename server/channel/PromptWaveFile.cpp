/*
 * Turns the bytes of a WAV file into samples in one forward pass: a bounds-checked cursor takes
 * each field in file order, and the first check that fails ends the parse with its reason. The
 * output is reset at the start but filled along the way, so after a refusal it may hold some
 * format fields and only a true result vouches for it.
 */
#include "server/channel/PromptWaveFile.h"

#include <cstring>

#include "common/base/LittleEndian.h"

namespace orun {
namespace {

constexpr std::uint16_t kPcmFormat = 1;
constexpr std::uint32_t kShortFormatBytes = 16;
constexpr std::uint32_t kLongFormatBytes = 18;  // with the extension size
constexpr std::uint32_t kMinRateHz = 1000;
constexpr std::uint32_t kMaxRateHz = 192000;

// A reader that never reads past the bytes it was given.
class CByteReader {
 public:
  CByteReader(const std::uint8_t* bytes, std::size_t length) : m_bytes(bytes), m_length(length) {}
  // m_at never passes m_length, because each move checks Left first; so this subtraction can't
  // wrap.
  std::size_t Left() const { return m_length - m_at; }
  bool Tag(const char (&tag)[5]) {
    if (Left() < 4 || std::memcmp(m_bytes + m_at, tag, 4) != 0) return false;
    m_at += 4;
    return true;
  }
  bool Skip(std::size_t count) {
    // Compared with what is left rather than added to m_at, so a huge count from the file can't
    // overflow.
    if (Left() < count) return false;
    m_at += count;
    return true;
  }
  bool U16(std::uint16_t& value) {
    if (Left() < 2) return false;
    value = GetLe16(m_bytes + m_at);
    m_at += 2;
    return true;
  }
  bool U32(std::uint32_t& value) {
    if (Left() < 4) return false;
    value = GetLe32(m_bytes + m_at);
    m_at += 4;
    return true;
  }
  const std::uint8_t* Here() const { return m_bytes + m_at; }

 private:
  const std::uint8_t* m_bytes;
  std::size_t m_length;
  std::size_t m_at = 0;
};

bool Fail(std::string& error, const char* reason) {
  error = reason;
  return false;
}

}  // namespace

bool ParsePromptWave(const std::uint8_t* bytes, std::size_t length, PromptWave& wave, std::string& error) {
  wave = PromptWave{};
  // A null pointer becomes an empty input, which fails at the first tag whatever length says.
  CByteReader in(bytes, bytes ? length : 0);
  std::uint32_t size = 0;
  // The RIFF size is only stepped over; the length passed in is what bounds the parse.
  if (!in.Tag("RIFF") || !in.U32(size)) return Fail(error, "not a RIFF file");
  if (!in.Tag("WAVE")) return Fail(error, "RIFF file but not a wave file");
  std::uint32_t formatBytes = 0;
  std::uint16_t format = 0;
  std::uint16_t blockAlign = 0;
  std::uint32_t byteRate = 0;
  if (!in.Tag("fmt ") || !in.U32(formatBytes)) return Fail(error, "no format chunk");
  if (formatBytes != kShortFormatBytes && formatBytes != kLongFormatBytes)
    return Fail(error, "a format chunk of neither 16 nor 18 bytes");
  if (!in.U16(format) || !in.U16(wave.channels) || !in.U32(wave.sampleRateHz) || !in.U32(byteRate) ||
      !in.U16(blockAlign) || !in.U16(wave.bitsPerSample) || !in.Skip(formatBytes - kShortFormatBytes))
    return Fail(error, "a truncated format chunk");
  if (format != kPcmFormat || wave.channels != 1 || wave.bitsPerSample != 16)
    return Fail(error, "not 16-bit PCM mono");
  if (wave.sampleRateHz < kMinRateHz || wave.sampleRateHz > kMaxRateHz) return Fail(error, "a sample rate out of range");
  while (in.Tag("LIST")) {
    std::uint32_t listBytes = 0;
    // A chunk of odd length is followed by a pad byte: 5 bytes skip 6, 200 skip 200.
    if (!in.U32(listBytes) || !in.Skip(static_cast<std::size_t>(listBytes) + (listBytes & 1u)))
      return Fail(error, "a truncated LIST chunk");
  }
  std::uint32_t dataBytes = 0;
  if (!in.Tag("data") || !in.U32(dataBytes)) return Fail(error, "no data chunk after the format chunk");
  std::size_t present = dataBytes;
  if (present > in.Left()) {
    present = in.Left();
    wave.clamped = true;
  }
  // Taken after the clamp, and rounded down: 149 bytes present give 74 samples and the odd byte is
  // dropped.
  const std::size_t count = present / 2;
  if (count == 0) return Fail(error, "no samples");
  wave.samples.resize(count);
  const std::uint8_t* data = in.Here();
  for (std::size_t i = 0; i < count; ++i) wave.samples[i] = static_cast<std::int16_t>(GetLe16(data + 2 * i));
  return true;
}

}  // namespace orun
