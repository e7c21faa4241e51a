/*
 * Plays a wave file into the mix of chosen clients. Load reads the file and brings its samples to
 * the system rate, so that mixing is plain addition. AddTo adds the block at the current position
 * without moving it, and Advance then steps on, so several destinations can be given the same
 * block before one Advance. After the end, a repeat period decides whether the sound is over or
 * waits to start again.
 */
#include "server/channel/CPreRecordedAudioSource.h"

#include <algorithm>
#include <optional>

#include "common/base/DataFile.h"
#include "common/codec/CAudioConversion.h"
#include "common/log/Trace.h"
#include "platform/File.h"
#include "server/channel/PromptWaveFile.h"

namespace orun {
namespace {

constexpr std::uint32_t kCode = TraceCode(kTraceAudioMixer);
constexpr std::uint64_t kMaxFileBytes = 64u << 20;  // minutes of sound; far beyond any prompt

// Replaces samples only on success; on failure the caller's vector is unchanged. The ratio is
// output over input, so 8000 Hz to 16000 Hz gives 2.0.
bool Convert(std::uint32_t fileRateHz, std::uint32_t systemRateHz, std::vector<std::int16_t>& samples) {
  const double ratio = static_cast<double>(systemRateHz) / fileRateHz;
  CAudioConversion conversion(ConversionKind::Linear16, ratio, samples.size());
  if (!conversion.IsUsable()) return false;
  // The 64 extra samples are headroom over the estimate; the resize below cuts the vector to what
  // was really written.
  std::vector<std::int16_t> converted(conversion.OutputSamplesFor(samples.size()) + 64);
  const std::size_t bytes =
      conversion.Convert(samples.data(), samples.size(), converted.data(), converted.size() * sizeof(std::int16_t));
  // Less than one whole sample of output counts as a failed conversion.
  if (bytes < sizeof(std::int16_t)) return false;
  converted.resize(bytes / sizeof(std::int16_t));
  samples.swap(converted);
  return true;
}

}  // namespace

CPreRecordedAudioSource::CPreRecordedAudioSource() : m_destinations(kDestinations) {}

bool CPreRecordedAudioSource::Load(std::string_view fileName, const std::string& folder, std::uint32_t systemRateHz) {
  if (!m_fileName.empty()) {
    // The same name again only rewinds: the file is neither read nor converted a second time.
    if (m_fileName == fileName) {
      m_position = 0;
      return m_sampleCount > 0;
    }
    // The old sound goes before the new one is tried, so a failed load leaves the source empty. An
    // empty name therefore serves as an unload that returns false.
    Unload();
  }
  if (fileName.empty()) return false;
  const std::string name(fileName.substr(0, kMaxFileNameChars));
  const std::string path = DataFilePath(folder, name);
  std::vector<std::int16_t> samples;
  if (path.empty() || !LoadWaveFile(path, systemRateHz, samples)) {
    TraceError(kCode, "CPreRecordedAudioSource::Load() ... ***ERROR*** Unable to load file Name: %s", name.c_str());
    return false;
  }
  // Members change only once the file has loaded completely.
  m_samples.swap(samples);
  m_sampleCount = static_cast<std::int32_t>(m_samples.size());
  m_position = 0;
  m_fileName = name;
  TraceDetail(kCode, "CPreRecordedAudioSource::Load() ... File Name: %s, # of Samples: %d", m_fileName.c_str(),
              m_sampleCount);
  return true;
}

void CPreRecordedAudioSource::Unload() {
  if (m_fileName.empty() && m_samples.empty()) return;
  TraceDetail(kCode, "CPreRecordedAudioSource::Unload() ... File Name: %s, # of Samples: %d", m_fileName.c_str(),
              m_sampleCount);
  // Swapping with an empty temporary gives the memory back; clear() would keep the capacity.
  std::vector<std::int16_t>().swap(m_samples);
  m_sampleCount = 0;
  m_position = 0;
  m_fileName.clear();
}

// Empties samples first and fills it only on success, so a caller never sees part of a file.
bool CPreRecordedAudioSource::LoadWaveFile(const std::string& path, std::uint32_t systemRateHz,
                                           std::vector<std::int16_t>& samples) {
  samples.clear();
  std::string error;
  const std::optional<std::string> bytes = ReadWholeFile(path, &error, kMaxFileBytes);
  if (!bytes) {
    TraceError(kCode, "CPreRecordedAudioSource::LoadWaveFile() ... Error: %s", error.c_str());
    return false;
  }
  PromptWave wave;
  if (!ParsePromptWave(reinterpret_cast<const std::uint8_t*>(bytes->data()), bytes->size(), wave, error)) {
    TraceError(kCode, "CPreRecordedAudioSource::LoadWaveFile() ... Error: %s (%s)", error.c_str(), path.c_str());
    return false;
  }
  TraceDetail(kCode, "CPreRecordedAudioSource::LoadWaveFile() ... Channels: %d, Sample Rate: %d, Bits Per Sample: %d",
              wave.channels, static_cast<int>(wave.sampleRateHz), wave.bitsPerSample);
  if (wave.clamped)
    TraceWarning(kCode, "CPreRecordedAudioSource::LoadWaveFile() ... data size beyond the file, %zu samples kept (%s)",
                 wave.samples.size(), path.c_str());
  // Conversion is skipped when the rates already match.
  if (wave.sampleRateHz != systemRateHz && !Convert(wave.sampleRateHz, systemRateHz, wave.samples)) {
    TraceError(kCode, "CPreRecordedAudioSource::LoadWaveFile() ... Error: cannot convert %u Hz to %u Hz (%s)",
               wave.sampleRateHz, systemRateHz, path.c_str());
    return false;
  }
  samples.swap(wave.samples);
  return true;
}

// Destinations add up from call to call; -1 removes them all, and other values out of range are
// ignored.
void CPreRecordedAudioSource::AssignDestination(int client) {
  if (client == -1) {
    if (HasDestinations()) {
      TraceDetail(kCode, "CPreRecordedAudioSource::AssignDestination() ... Remove all");
      m_destinations.SetAll(false);
    }
    return;
  }
  if (client < 0 || client >= kDestinations) return;
  TraceDetail(kCode, "CPreRecordedAudioSource::AssignDestination() ... Client Index: %d", client);
  m_destinations.SetBit(static_cast<std::uint16_t>(client));
}

bool CPreRecordedAudioSource::IsDestination(int client) const {
  return client >= 0 && client < kDestinations && m_destinations.TestBit(static_cast<std::uint16_t>(client));
}

bool CPreRecordedAudioSource::HasDestinations() const {
  return m_destinations.FindSetBitFrom(0) != CBitSet::kNone;
}

// The period runs from this call, not from the end of the sound; 0 stops repeating.
void CPreRecordedAudioSource::SetRepeatPeriod(std::uint32_t periodMs) {
  m_repeatMs = periodMs;
  if (periodMs) m_repeatTimer.Start(periodMs);
  else m_repeatTimer.Stop();
}

bool CPreRecordedAudioSource::AddTo(std::int64_t* sum, int samples) const {
  if (!IsPlaying() || samples <= 0) return false;
  // The last block may be short: at position 960 of 1000, a request for 160 adds 40 samples and
  // leaves the other 120 sums as they were.
  const int count = std::min(samples, m_sampleCount - m_position);
  const std::int16_t* from = m_samples.data() + m_position;
  for (int i = 0; i < count; ++i) sum[i] += from[i];
  return true;
}

// True means the sound has ended and will not repeat; waiting for a repeat returns false.
bool CPreRecordedAudioSource::Advance(int samples) {
  // The position may pass the end, as 960 plus 160 gives 1120 of 1000, but it then stops growing
  // however long the wait lasts.
  if (m_position < m_sampleCount) m_position += samples;
  if (m_position < m_sampleCount) return false;
  if (m_repeatMs == 0) return true;
  // Looked at only after the end, so a period shorter than the sound never cuts it off. Restarting
  // the timer at the rewind makes the period count from start to start.
  if (m_repeatTimer.IsExpired()) {
    m_position = 0;
    m_repeatTimer.Restart();
  }
  return false;
}

}  // namespace orun
