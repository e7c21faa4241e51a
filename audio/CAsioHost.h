#pragma once
// The process-wide professional-audio host over a JACK server. The server is
// the one driver, "JACK"; its physical capture ports are the input channels
// and its physical playback ports the output channels (at most 100 each),
// named after those ports. Our client has one port per channel, connected
// to its physical port while the driver is started. A transmit filter's ring
// is attached to an input channel, a receive filter's ring to an output
// channel, by name ("connector"); each period moves audio between the ports
// and the rings, resampled between the server's rate and the ring's.
//
// Several devices share the driver, hence reference counts for loading and
// starting.
//
// Threads: every public method may be called from any thread but the
// server's; m_control serialises them and guards every member not marked
// otherwise. The server's real-time thread runs OnProcess, which reads only
// the atomics m_usedInputs, m_usedOutputs and m_channels, the port handles
// (written only while the counts are 0 and no period runs) and the channels
// it finds. m_switchCount is odd while a period runs: whoever frees what a
// period may touch first unpublishes it, then waits for the count to move
// (WaitForSwitchEnd). The server's notification thread only sets
// m_resetRequested; ProcessResetRequest serves it.
#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "audio/CRingChannel.h"
#include "common/net/CPacketRingBuffer.h"
#include "platform/audio/IJackClient.h"

namespace orun {

class CAsioHost final : private IJackEvents {
 public:
  static constexpr int kMaxChannelsPerDirection = 100;
  static constexpr int kRingTableSize = 2 * kMaxChannelsPerDirection;
  static constexpr const char* kDriverName = "JACK";
  // Longest period served; a server with longer periods is refused.
  static constexpr std::uint32_t kMaxPeriodFrames = 8192;

  // client: the JACK client to drive (outlives the host); serverName: the
  // server to use, empty for JACK's default ($JACK_DEFAULT_SERVER).
  explicit CAsioHost(IJackClient& client, std::string serverName = "");
  ~CAsioHost() override;
  CAsioHost(const CAsioHost&) = delete;
  CAsioHost& operator=(const CAsioHost&) = delete;

  // The driver list: the one JACK driver.
  bool CreateDriverList();
  int GetDriverCount() const;
  // At most maxCount names.
  std::vector<std::string> GetDriverNames(int maxCount) const;

  // Loads and sets up the driver when the load count is 0, then counts.
  // A failed set-up is traced, not counted, and answers false.
  [[nodiscard]] bool LoadDriver(const std::string& name);
  // Counts down; the last unload keeps a driver that still runs (traced).
  void UnloadDriver();
  void StartDriverWithReferenceCount();
  void StopDriverWithReferenceCount();

  // Attaches ring to the first input (output) channel named connector; the
  // ring carries 16-bit samples at networkRateHz. Returns the channel's index
  // in the ring table, or -1 (traced) when no channel has that name.
  int SetStreamingRingBuffer(const std::string& connector, CPacketRingBuffer* ring, std::uint32_t networkRateHz);
  int SetPlaybackRingBuffer(const std::string& connector, CPacketRingBuffer* ring, std::uint32_t networkRateHz);
  // Detaches; once it returns, no period touches the ring. -1 is ignored.
  void ReleaseRingBuffer(int index);

  // Channel names, at most maxCount.
  std::vector<std::string> GetDriverInputNames(int maxCount) const;
  std::vector<std::string> GetDriverOutputNames(int maxCount) const;

  // The server's rate; false when no driver is loaded.
  bool GetSampleRate(std::uint32_t& rateHz) const;
  // A JACK client cannot change its server's rate: rateHz is read back, and
  // the answer says whether it is the one asked for.
  bool SetSampleRate(std::uint32_t& rateHz);
  bool CanSampleRate(std::uint32_t rateHz) const;

  // Called about once a second: when the server went away or changed its
  // period or rate, loads the driver again (and starts it when it ran).
  // A reload that fails is tried again on the next call.
  void ProcessResetRequest();

  // True from the server's shutdown notice until the driver is set up again.
  bool IsServerLost() const { return m_serverLost.load(std::memory_order_acquire); }
  // Whether the server answers: at once while the driver runs on it, else by
  // a client opened and closed again (at most once a second; in between the
  // last answer is given).
  bool ProbeServer();
  // "JACK server 'name'" (the default server's name as libjack takes it), for the user's texts.
  std::string ServerText() const;

  bool IsLoaded() const;
  bool IsStarted() const;
  int LoadCount() const;
  int StartCount() const;
  bool IsResetRequested() const { return m_resetRequested.load(std::memory_order_acquire); }

 private:
  void OnProcess(std::uint32_t frames) override;
  void OnShutdown() override;
  void OnBufferSize(std::uint32_t frames) override;
  void OnSampleRate(std::uint32_t rateHz) override;

  bool SetUpLocked(const std::string& name);
  void TearDownLocked();
  void StartLocked();
  void StopLocked();
  int AttachLocked(int first, int count, const std::vector<std::string>& names, const std::string& connector,
                   CPacketRingBuffer* ring, std::uint32_t networkRateHz, CRingChannel::Kind kind);
  void ReplaceChannelLocked(int index, std::unique_ptr<CRingChannel> channel);
  void ConvertChannelsToRateLocked();
  void WaitForSwitchEnd() const;

  IJackClient& m_client;
  const std::string m_serverName;
  mutable std::mutex m_control;
  std::string m_driverName;
  bool m_driverListCreated = false;
  bool m_loaded = false;
  bool m_started = false;
  int m_loadCount = 0;
  int m_startCount = 0;
  std::vector<std::string> m_inputNames;
  std::vector<std::string> m_outputNames;
  std::vector<std::string> m_physicalInputs;
  std::vector<std::string> m_physicalOutputs;
  std::array<std::unique_ptr<CRingChannel>, kRingTableSize> m_owned;

  // Read by the real-time thread (see the class comment).
  std::array<int, kMaxChannelsPerDirection> m_inputPorts{};
  std::array<int, kMaxChannelsPerDirection> m_outputPorts{};
  std::atomic<int> m_usedInputs{0};
  std::atomic<int> m_usedOutputs{0};
  std::array<std::atomic<CRingChannel*>, kRingTableSize> m_channels{};
  std::atomic<std::uint64_t> m_switchCount{0};
  // Written by the control thread, read by the notification thread.
  std::atomic<std::uint32_t> m_rateHz{0};
  std::atomic<std::uint32_t> m_periodFrames{0};
  std::atomic<bool> m_resetRequested{false};
  // Set by the notification thread, cleared by a set-up on the control thread.
  std::atomic<bool> m_serverLost{false};
  std::uint64_t m_probedAtMs = 0;  // the last probe's answer and time
  bool m_probeAnswer = false;
  bool m_probed = false;
  bool m_unreachableTraced = false;
};

}  // namespace orun
