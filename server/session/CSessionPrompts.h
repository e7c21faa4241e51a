#pragma once
// The eleven recorded-prompt players of one client session: call-progress
// tones (ring tone to the listeners, answer, reorder, dial tone, ringback,
// DTMF), the connect and disconnect sounds, the battery sounds and the
// selector sounds, and the battery rule that picks a level sound.
//
// A player plays by unlisting its source from the mixer's prompt list
// (under the mixer's control mutex), loading the file, giving it
// destinations and listing it again: the mixer never reads samples that are
// being unloaded or replaced. A failed load or mutex wait plays nothing.
//
// Threads: players are called by the threads that serve the client
// (connection, SIP, telephone interface); one lock serialises them, taken
// before the mixer's mutex and never while holding it. The session's
// destructor unlists every source (no player runs by then).
#include <array>
#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>

#include "server/channel/CPreRecordedAudioSource.h"

namespace orun {

struct SessionEnvironment;

class CSessionPrompts {
 public:
  enum Player : int {
    kRingTone, kSpare, kAnswer, kReorder, kDialTone, kRingback, kDtmf, kConnect, kBatteryLevel, kLowBatteryAlert,
    kSelectorSounds, kPlayerCount
  };
  static constexpr std::uint32_t kRingToneRepeatMs = 6000;
  static constexpr std::uint32_t kDialToneRepeatMs = 4000;
  static constexpr std::uint32_t kRingbackRepeatMs = 6000;
  static constexpr std::uint8_t kUnknownBatteryLevel = 255;

  CSessionPrompts(int clientIndex, const SessionEnvironment& environment);
  ~CSessionPrompts();
  CSessionPrompts(const CSessionPrompts&) = delete;
  CSessionPrompts& operator=(const CSessionPrompts&) = delete;

  // labelId: the session's own label, whose listeners hear the ring tone.
  void PlayRingToneToListeners(bool on, int labelId);
  void PlayAnswerSound();
  void PlayReorderTone();
  void PlayDialTone(bool on);
  void PlayRingbackTone(bool on);
  void PlayDtmfTone(int digit);  // 0-9, 10 star, 11 pound
  void PlayConnectSound(bool connect);
  void PlayBatteryLevelSound(int level);  // 0-5: 5 % .. 30 %
  void PlayLowBatteryAlert(int soundId);
  void PlaySelectorSound(int soundId);

  // A status report's battery figures (state 1 discharging, 2 charging).
  void ReportBattery(std::uint8_t level, std::uint8_t state);
  void ForgetBatteryLevel() { m_batteryLevel.store(kUnknownBatteryLevel, std::memory_order_relaxed); }
  std::uint8_t BatteryLevel() const { return m_batteryLevel.load(std::memory_order_relaxed); }

  // For tests: a player's source (read while no player runs).
  const CPreRecordedAudioSource& Source(Player player) const { return m_sources[static_cast<std::size_t>(player)]; }

 private:
  CPreRecordedAudioSource& At(Player player) { return m_sources[static_cast<std::size_t>(player)]; }
  // Unlists, loads fileName, gives it this client (when addSelf), lists it with repeatMs.
  bool Play(Player player, std::string_view fileName, std::uint32_t repeatMs, bool addSelf = true);
  bool PlaySystemSound(Player player, int soundId, std::uint32_t repeatMs = 0);
  // Unlists, empties the destinations and unloads.
  void Stop(Player player);
  bool Unlist(CPreRecordedAudioSource& source);
  // The client's SIP option text (ring tone or answer sound file name).
  std::string SipFileName(bool ringTone) const;
  void AddRingToneListeners(CPreRecordedAudioSource& source, int labelId);
  void AddPartyLineListeners(CPreRecordedAudioSource& source);
  bool PlaysBatteryMessage(int level) const;

  const int m_clientIndex;
  const SessionEnvironment& m_environment;
  std::mutex m_playerMutex;
  std::array<CPreRecordedAudioSource, kPlayerCount> m_sources;
  std::atomic<std::uint8_t> m_batteryLevel{kUnknownBatteryLevel};
};

}  // namespace orun
