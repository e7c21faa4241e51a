#pragma once
// The capture-and-send thread of a client (Deskset, and each Portlink
// device): captures from the sound server's source named by its friendly
// name (or takes what Portlink's JACK host or telephone channel writes into
// its ring), encodes frame by frame and sends audio datagrams, stops and
// keep-alives to Crossbar over the client's UDP audio socket.
//
//   source stream --(channel taken)--> ring --> CAudioTxPath --> socket
//
// The thread sleeps until the stream has samples, a setter or Stop wakes it,
// or the next keep-alive is due; a ring that others fill is looked at once a
// frame.
//
// Threads: the graph's thread calls the setters, Run/Stop and the getters.
// Settings are copied under m_settingsLock when SetAudioCodec builds the
// codec channel or the thread starts; the thread starts only once it has a
// socket and a codec and Run was called, so a setter called after the codec
// (the client index is) still reaches the datagrams. The channel is
// published (atomic, release) only once it is configured, and is not
// replaced while the thread runs with it. The ring has one writer (this thread, or the JACK host's
// period, or the telephone channel) and one reader (this thread). The
// destructor stops the thread.
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "audio/CAudioTxPath.h"
#include "audio/IAudioDatagramSink.h"
#include "common/base/CThread.h"
#include "common/net/CPacketRingBuffer.h"
#include "platform/CWakeSignal.h"

namespace orun {

class CAsioHost;
class CAudioCodec;
class CIpSocket2;
class IAudioDevices;
class IAudioStream;

class CAudioTxFilter final : public CThread {
 public:
  static constexpr std::uint32_t kRingBytes = 65536;

  // devices: the sound server (outlives the filter); asio: Portlink's host,
  // null in Deskset. Starts the thread.
  CAudioTxFilter(IAudioDevices& devices, CAsioHost* asio);
  ~CAudioTxFilter() override;

  // Lets the thread start with the settings given so far (it also needs a
  // socket and a codec); the graph calls it once the filter is configured.
  int Run();
  // Sends a stop and lets the ring's output end once it has been read.
  int Stop();
  int SetSocket(CIpSocket2* socket);
  int SetClientId(std::uint16_t index);
  int SetDebugInfo(bool debug, const std::string& prefix);
  int SetInputDeviceName(const std::string& name);
  // channels 0: a push source of one channel, whose ring others fill.
  int SetNativeAudioFormat(int channelFormat, int channels, int bytesPerSample, int sampleRateHz);
  int SetEncodedAudioFormat(int channels, int bytesPerSample, int sampleRateHz);
  int SetAutomaticGainControl(bool enable, int level);
  int SetSilenceSuppressionTime(int ms);
  int SetVoiceActivityDetectionTime(int ms);
  int SetEncodingComplexity(int offset);
  int SetEncodingQuality(int offset);
  int SetVariableBitRate(bool enable);
  int SetEchoCancellation(bool enable, int tailMs);
  int SetFramesPerPacket(int framesPerDatagram);
  int SetEncryption(int mode);
  // Builds and configures the sending channel; channel receives it (the
  // receive filter's echo reference). -ENOTSUP (the codec layer traced why)
  // when the codec cannot encode; -EBUSY while the thread runs with a channel.
  int SetAudioCodec(int codecNumber, CAudioCodec*& channel);
  // Percent: the samples taken from the device are scaled, and the device
  // is left alone (its volume is every program's).
  int SetAudioInputLevel(int percent);
  int EnableStreaming();
  int DisableStreaming();

  // The source the thread will open: empty for a push source.
  std::string GetInputDeviceName() const;
  bool IsPushSource() const;

  CPacketRingBuffer* GetCaptureRingBuffer() { return &m_ring; }
  // A block of 16-bit samples into the ring (a push source's writer); 0.
  int WriteCaptureBlock(const std::int16_t* samples, std::uint32_t count);
  void GetByteCounters(std::uint32_t& taken, std::uint32_t& converted, std::uint32_t& encoded) const;
  int GetVoiceActivityState(std::uint8_t& state) const;
  std::uint32_t SendErrors() const { return m_path.SendErrors(); }
  // True once the thread has set its ring up and takes what is written into
  // it, until the thread ends; a push source's writer waits for it.
  bool IsCapturing() const { return m_capturing.load(std::memory_order_acquire); }
  // True once the thread found no source by its name, or its source's stream
  // failed: it sends nothing more.
  bool IsInputLost() const { return m_inputLost.load(std::memory_order_acquire); }

 private:
  struct Settings {
    bool pushSource = false;
    int channelFormat = 0;
    int encodedChannels = 1;
    int encodedBytesPerSample = 2;
    int encodedRateHz = 8000;
    // The graph's format. A telephone line's (1 byte a sample) is read from
    // the ring as the line writes it, and no device is opened.
    int nativeBytesPerSample = 2;
    int nativeRateHz = 0;
    bool LineFormat() const { return nativeBytesPerSample == 1 && nativeRateHz > 0; }
    bool gainControl = false;
    int gainLevel = 0;
    std::uint16_t silenceSuppressionMs = 0;
    std::uint16_t voiceActivityMs = 200;
    int complexity = 0;
    int quality = 0;
    bool vbr = false;
    bool echoCancellation = false;
    int echoTailMs = 0;
    int framesPerDatagram = 2;
    int cipherMode = 0;
    std::uint16_t clientIndex = 0;
    std::string inputName;
  };
  class CSocketSink final : public IAudioDatagramSink {
   public:
    CIpSocket2* socket = nullptr;
    int Send(const std::uint8_t* bytes, std::uint32_t length) override;
  };

  void Thread() override;
  void OnStopRequested() override { m_wake.Signal(); }
  bool WaitForRunSocketAndCodec();
  bool Capture(IAudioStream& stream, int channels, int channelTaken);
  // The input level on frames of m_work.
  void ScaleByInputLevel(std::size_t frames);

  IAudioDevices& m_devices;
  CAsioHost* const m_asio;
  CPacketRingBuffer m_ring{kRingBytes, "Transmit"};
  CSocketSink m_sink;  // transmit thread only
  CAudioTxPath m_path{m_ring, m_sink};
  CWakeSignal m_wake;
  std::atomic<CIpSocket2*> m_socket{nullptr};
  std::atomic<CAudioCodec*> m_codec{nullptr};
  std::unique_ptr<CAudioCodec> m_ownedCodec;  // graph's thread; the thread uses m_codec
  std::atomic<int> m_inputLevel{-1};          // percent; -1: never set
  std::atomic<bool> m_runRequested{false};  // set by Run, kept for later starts of the thread
  std::atomic<bool> m_capturing{false};
  std::atomic<bool> m_inputLost{false};
  std::atomic<bool> m_outputStopRequested{false};  // Stop asks, the thread stops the ring's output

  mutable std::mutex m_settingsLock;
  Settings m_settings;        // guarded
  std::int16_t m_work[CAudioTxPath::kWorkBytes / 2]{};  // transmit thread only
};

}  // namespace orun
