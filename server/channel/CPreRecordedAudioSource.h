#pragma once
// One recorded prompt: a WAV file of the sound folder held in memory at the
// system sample rate, the clients that hear it, its play position and, for
// repeating tones, the period after whose start it plays again.
//
// Threads: the player that owns the source (a session's prompt player,
// serialised by its own lock) loads, unloads and gives destinations only
// while the source is not in the prompt list; once listed, the mixer reads
// the samples and moves the position, under the mixer's control mutex, which
// the player also holds to list, unlist and set the repeat period. The
// destinations are atomic bytes, so the mixer may test them at any time.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "common/base/CBitSet.h"
#include "common/base/CTimeout.h"

namespace orun {

class CPreRecordedAudioSource {
 public:
  static constexpr std::size_t kMaxFileNameChars = 51;
  static constexpr std::uint16_t kDestinations = 1000;

  CPreRecordedAudioSource();

  // Loads fileName from folder at systemRateHz. The file already loaded
  // only rewinds; another one is unloaded first. False when nothing is
  // loaded afterwards (an empty or refused name, a file that cannot be read).
  bool Load(std::string_view fileName, const std::string& folder, std::uint32_t systemRateHz);
  void Unload();
  // The samples of a prompt file at systemRateHz (converted when the file has
  // another rate); false, traced, when the file is refused.
  static bool LoadWaveFile(const std::string& path, std::uint32_t systemRateHz, std::vector<std::int16_t>& samples);

  // -1 empties the destinations; otherwise adds the client.
  void AssignDestination(int client);
  bool IsDestination(int client) const;
  bool HasDestinations() const;

  // Repeat period (0: play once); starts the repeat timer. Under the mixer mutex.
  void SetRepeatPeriod(std::uint32_t periodMs);
  std::uint32_t RepeatPeriod() const { return m_repeatMs; }

  // The mixer's side, under the mixer mutex.
  bool IsPlaying() const { return m_position < m_sampleCount; }
  // Adds at most samples samples from the play position; false at the end.
  bool AddTo(std::int64_t* sum, int samples) const;
  // Moves on by samples; true when a once-only prompt has ended (it leaves
  // the list). A repeating one starts again once its period has run out.
  bool Advance(int samples);

  const std::string& FileName() const { return m_fileName; }
  std::int32_t SampleCount() const { return m_sampleCount; }
  std::int32_t Position() const { return m_position; }

 private:
  std::string m_fileName;  // empty while nothing is loaded
  std::vector<std::int16_t> m_samples;
  std::int32_t m_sampleCount = 0;
  std::int32_t m_position = 0;
  CBitSet m_destinations;
  std::uint32_t m_repeatMs = 0;
  CTimeout m_repeatTimer;
};

}  // namespace orun
