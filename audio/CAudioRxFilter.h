#pragma once
// The receive-and-play thread of a client (Deskset, and each Portlink
// device): reads the audio datagrams Crossbar sends to the client's UDP
// socket, puts their frames in order, decodes them into the play ring (the
// jitter buffer) and plays the ring to the headset device and, in Deskset,
// the speaker. With a professional-audio (JACK) output the host reads the
// ring; with no device found the ring is left to its one other reader
// (Portlink's telephone channel).
//
//   socket --poll--> CAudioRxPath (rate check, sequencing, decode) --> ring
//   ring --> CRxPlayback --> headset / speaker streams
//
// The thread sleeps in poll on the socket and a wake descriptor that the
// streams (room to write), SetSocket/SetAudioCodec and Stop signal.
//
// Threads: the graph's thread calls the setters, Run/Stop and the getters.
// Settings are copied under m_settingsLock when the thread starts a stream
// (after it has seen a socket and a codec number), so they take effect at the
// next start; the speaker state, the dim settings and the channel format are
// atomics read on every play step (a shared speaker is switched on by the
// format, and must sound at once). The ring has one writer (this thread) and one reader (this
// thread, or the JACK host's period). The destructor stops the thread.
#include <atomic>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>

#include "audio/CAudioRxPath.h"
#include "audio/CRxPlayback.h"
#include "common/base/CThread.h"
#include "common/net/CPacketRingBuffer.h"
#include "platform/CWakeFd.h"

namespace orun {

class CAsioHost;
class CAudioCodec;
class CIpSocket2;
class IAudioDevices;

class CAudioRxFilter final : public CThread {
 public:
  static constexpr std::uint32_t kRingBytes = 50000;
  static constexpr int kMaxDatagramBytes = 1948;

  // devices: the sound server (outlives the filter); asio: Portlink's host,
  // null in Deskset (which has a speaker instead). Starts the thread.
  CAudioRxFilter(IAudioDevices& devices, CAsioHost* asio);
  ~CAudioRxFilter() override;

  int Run();
  int Stop();
  int SetSocket(CIpSocket2* socket);
  int SetPacketResequencerDepth(int depth);
  int SetNativeAudioFormat(int channelFormat, int channels, int bytesPerSample, int sampleRateHz);
  int SetEncodedAudioFormat(int channels, int bytesPerSample, int sampleRateHz);
  int SetAudioCodec(int codecNumber);
  int SetDebugInfo(bool debug, const std::string& prefix);
  // sendChannel: the transmit filter's codec channel, fed with what is played.
  int SetEchoCancellation(bool enable, CAudioCodec* sendChannel);
  int SetSpeakerDimReductionStep(int step);
  int SetSpeakerDimState(bool dimmed);
  int SetFramesPerPacket(int frames);
  int SetJitterBufferSize(bool adaptive, int ms);
  int SetEncryption(int mode);
  int SetOutputDeviceName(const std::string& name);
  int SetSpeakerOutputDeviceName(const std::string& name);
  int SetSpeakerState(bool connected);
  int SetAudioOutputVolumeRange(int first, int second);
  // Sets the open devices' level from volume on the range's scale, and that
  // of the devices the thread opens later (a graph just started has none
  // open yet); 0 or the last failing step's negative error number; -EINVAL
  // without a scale.
  int SetAudioOutputVolume(int volume);
  // The headset device's level on the same scale; while none is open, the
  // volume last set; -ENODEV when neither.
  int GetAudioOutputVolume(int& volume);

  // What the graph set last (for its callers' checks).
  bool GetSpeakerState() const { return m_speakerConnected.load(std::memory_order_relaxed); }
  bool GetSpeakerDimState() const { return m_dimmed.load(std::memory_order_relaxed); }
  int GetChannelFormat() const;

  CPacketRingBuffer* GetPlaybackRingBuffer() { return &m_ring; }
  void GetByteCounters(std::uint32_t& received, std::uint32_t& decoded, std::uint32_t& written) const;
  void GetPacketCounters(std::uint32_t& received, std::uint32_t& lost) const;
  // The peak arrival deviation since the last call (then cleared) and the
  // current jitter target, in ms.
  void GetJitterBufferStatistics(int& peakDeviationMs, int& currentMs);
  std::uint32_t CrcErrors() const { return m_path.CrcErrors(); }
  std::uint32_t RateDrops() const { return m_path.RateDrops(); }
  std::uint32_t ReceiveErrors() const { return m_receiveErrors.load(std::memory_order_relaxed); }
  // True once a stream it played to failed (its device went away): the
  // thread has ended and plays nothing more.
  bool IsOutputLost() const { return m_outputLost.load(std::memory_order_acquire); }

 private:
  struct Settings {
    int encodedChannels = 1;
    int encodedBytesPerSample = 2;
    int encodedRateHz = 8000;
    // The graph's format. A telephone line's (1 byte a sample) is written to
    // the ring as the line reads it.
    int nativeBytesPerSample = 2;
    int nativeRateHz = 0;
    bool LineFormat() const { return nativeBytesPerSample == 1 && nativeRateHz > 0; }
    int resequencerDepth = 6;
    int framesPerPacket = 2;
    bool adaptive = false;
    int jitterMs = 20;
    int cipherMode = 0;
    bool echoCancellation = false;
    CAudioCodec* echoReference = nullptr;
    std::string outputName;
    std::string speakerName;
    int volumeFirst = 0;
    int volumeSecond = 0;
  };
  void Thread() override;
  void OnStopRequested() override { m_wake.Signal(); }
  bool WaitForSocketAndCodec();
  bool ReceiveAll(CIpSocket2& socket);
  int PlayStep();
  // Gives the open devices the level of m_outputVolume; m_settingsLock held.
  int ApplyOutputVolumeLocked();

  IAudioDevices& m_devices;
  CAsioHost* const m_asio;
  CPacketRingBuffer m_ring{kRingBytes, "Receive"};
  CAudioRxPath m_path{m_ring};
  CRxPlayback m_playback;  // receive thread only
  CWakeFd m_wake;
  std::atomic<CIpSocket2*> m_socket{nullptr};
  std::atomic<int> m_codecNumber{-1};
  std::atomic<int> m_channelFormat{0};
  std::atomic<bool> m_speakerConnected{false};
  std::atomic<bool> m_dimmed{false};
  std::atomic<int> m_dimStep{0};
  std::atomic<std::uint32_t> m_receiveErrors{0};
  std::atomic<bool> m_outputLost{false};

  mutable std::mutex m_settingsLock;
  Settings m_settings;            // guarded
  std::string m_headsetDevice;    // guarded: the open devices' server names
  std::string m_speakerDevice;    // guarded
  std::optional<int> m_outputVolume;  // guarded: the volume last set, for devices opened later
  std::uint8_t m_datagram[kMaxDatagramBytes]{};  // receive thread only
};

}  // namespace orun
