/*
 * Carries a client's received audio from its socket to its output devices on a thread that the
 * constructor starts. The setters only store values, in a block guarded by one lock or in atomics.
 * The thread waits until it has both a socket and a codec number, copies the block, and builds the
 * decoder and the output streams from that copy. It then loops: take waiting datagrams, play from
 * the ring, sleep until something signals. A failed setup step, receive or play ends the thread
 * for good. The volume calls reach the open devices through names that the thread publishes under
 * the same lock.
 */
#include "audio/CAudioRxFilter.h"

#include <cerrno>
#include <memory>

#include "audio/DeviceSelection.h"
#include "audio/OutputVolumeScale.h"
#include "common/codec/AudioCodecTable.h"
#include "common/codec/CAudioCodec.h"
#include "common/log/Trace.h"
#include "common/net/CIpSocket2.h"
#include "platform/Clock.h"
#include "platform/audio/IAudioDevices.h"

namespace orun {
namespace {

constexpr std::uint32_t kCode = TraceCode(kTraceAudioReceiveProcessing);
// Poll's limit while nothing arrives; nothing is due on a timer, so this only
// bounds how long a lost wake-up could go unnoticed.
constexpr int kIdleWaitMs = 1000;
// Datagrams taken per wake before the play step runs again.
constexpr int kDatagramsPerWake = 32;
// Crossbar restarting answers with ICMP port unreachable.
constexpr int kConnectionRefused = ECONNREFUSED;

}  // namespace

CAudioRxFilter::CAudioRxFilter(IAudioDevices& devices, CAsioHost* asio)
    : CThread("CAudioRxFilter"), m_devices(devices), m_asio(asio) {
  // The ring starts closed at both ends, and this is done before Start() so the thread cannot find
  // it open. Run() opens the input; the receive path opens the output once enough audio is held.
  m_ring.StopOutput();
  m_ring.DisableInput();
  Start();
}

// The qualified call matters: this class has its own Stop(), which only closes the ring's input
// and would leave the thread running while the members it uses are destroyed.
CAudioRxFilter::~CAudioRxFilter() { CThread::Stop(); }

// Only lets decoded frames into the ring. The thread may already be receiving and decoding before
// this call, and those frames are discarded.
int CAudioRxFilter::Run() {
  TracePrint("CAudioRxFilter::Run()...");
  m_ring.EnableInput();
  return 0;
}

// Closes the ring's input and nothing else: the thread, socket and streams carry on, and audio
// already in the ring can still be played.
int CAudioRxFilter::Stop() {
  TracePrint("CAudioRxFilter::Stop()...");
  m_ring.DisableInput();
  return 0;
}

int CAudioRxFilter::SetSocket(CIpSocket2* socket) {
  TracePrint("CAudioRxFilter::SetSocket");
  // The release store pairs with the thread's acquire loads, so the thread sees a fully set up
  // socket. The signal ends its wait for one.
  m_socket.store(socket, std::memory_order_release);
  m_wake.Signal();
  return 0;
}

int CAudioRxFilter::SetPacketResequencerDepth(int depth) {
  std::lock_guard lock(m_settingsLock);
  m_settings.resequencerDepth = depth;
  return 0;
}

int CAudioRxFilter::SetNativeAudioFormat(int channelFormat, int channels, int bytesPerSample, int sampleRateHz) {
  TracePrint("CAudioRxFilter::SetNativeAudioFormat: ChannelFormat: %d, NumChannels: %d, BytesPerSample: %d, SampleRateInHz: %d",
             channelFormat, channels, bytesPerSample, sampleRateHz);
  // Zero is accepted for the sample size and the rate. One byte at 8000 Hz selects the telephone
  // line format, while one byte at 0 Hz does not, because LineFormat() also needs a positive rate.
  if (channelFormat < 0 || channelFormat > 3 || bytesPerSample < 0 || sampleRateHz < 0) return -EINVAL;
  m_channelFormat.store(channelFormat, std::memory_order_relaxed);
  std::lock_guard lock(m_settingsLock);
  m_settings.nativeBytesPerSample = bytesPerSample;
  m_settings.nativeRateHz = sampleRateHz;
  return 0;
}

int CAudioRxFilter::GetChannelFormat() const { return m_channelFormat.load(std::memory_order_relaxed); }

int CAudioRxFilter::SetEncodedAudioFormat(int channels, int bytesPerSample, int sampleRateHz) {
  // Zero is refused here, unlike in the native format, because this rate is used directly for the
  // device streams and for the codec's device side.
  if (channels <= 0 || bytesPerSample <= 0 || sampleRateHz <= 0) return -EINVAL;
  std::lock_guard lock(m_settingsLock);
  m_settings.encodedChannels = channels;
  m_settings.encodedBytesPerSample = bytesPerSample;
  m_settings.encodedRateHz = sampleRateHz;
  return 0;
}

int CAudioRxFilter::SetAudioCodec(int codecNumber) {
  // -1 stands for no codec yet, so storing it before the thread has started a stream keeps the
  // thread waiting.
  m_codecNumber.store(codecNumber, std::memory_order_release);
  m_wake.Signal();
  return 0;
}

int CAudioRxFilter::SetDebugInfo(bool, const std::string& prefix) {
  // Before the thread sees a codec: the ring's writer traces with its name.
  m_ring.SetName(("Receive " + prefix).c_str());
  return 0;
}

int CAudioRxFilter::SetEchoCancellation(bool enable, CAudioCodec* sendChannel) {
  std::lock_guard lock(m_settingsLock);
  m_settings.echoCancellation = enable;
  // Only the pointer is kept, and the thread passes it to its decoder at the start, so the channel
  // must outlive that use. Enabling with a null channel changes nothing, as the thread tests both.
  m_settings.echoReference = sendChannel;
  return 0;
}

int CAudioRxFilter::SetSpeakerDimReductionStep(int step) {
  // A negative step becomes 0, the same value PlayStep passes when the speaker is not dimmed.
  m_dimStep.store(step < 0 ? 0 : step, std::memory_order_relaxed);
  return 0;
}

int CAudioRxFilter::SetSpeakerDimState(bool dimmed) {
  m_dimmed.store(dimmed, std::memory_order_relaxed);
  return 0;
}

int CAudioRxFilter::SetFramesPerPacket(int frames) {
  if (frames < 1) return -EINVAL;  // as the transmit filter: the arrival spacing is built on it
  std::lock_guard lock(m_settingsLock);
  m_settings.framesPerPacket = frames;
  return 0;
}

int CAudioRxFilter::SetJitterBufferSize(bool adaptive, int ms) {
  if (ms < 0) return -EINVAL;
  std::lock_guard lock(m_settingsLock);
  m_settings.adaptive = adaptive;
  m_settings.jitterMs = ms;
  return 0;
}

int CAudioRxFilter::SetEncryption(int mode) {
  std::lock_guard lock(m_settingsLock);
  m_settings.cipherMode = mode;
  return 0;
}

int CAudioRxFilter::SetOutputDeviceName(const std::string& name) {
  TracePrint("CAudioRxFilter::SetOutputDeviceName: Set Output Device Name: %s", name.c_str());
  std::lock_guard lock(m_settingsLock);
  m_settings.outputName = name;
  return 0;
}

int CAudioRxFilter::SetSpeakerOutputDeviceName(const std::string& name) {
  TracePrint("CAudioRxFilter::SetSpeakerOutputDeviceName: Set Output Device Name: %s", name.c_str());
  std::lock_guard lock(m_settingsLock);
  m_settings.speakerName = name;
  return 0;
}

int CAudioRxFilter::SetSpeakerState(bool connected) {
  m_speakerConnected.store(connected, std::memory_order_relaxed);
  return 0;
}

// Stores the scale without touching open devices; their level changes at the next
// SetAudioOutputVolume.
int CAudioRxFilter::SetAudioOutputVolumeRange(int first, int second) {
  std::lock_guard lock(m_settingsLock);
  m_settings.volumeFirst = first;
  m_settings.volumeSecond = second;
  return 0;
}

int CAudioRxFilter::SetAudioOutputVolume(int volume) {
  std::lock_guard lock(m_settingsLock);
  // The conversion is tried before the volume is stored, so a refused call leaves the earlier
  // volume in place.
  if (!VolumeToLevelDb(volume, m_settings.volumeFirst, m_settings.volumeSecond)) {
    TracePrint("CAudioRxFilter::SetAudioOutputVolume: no volume range is set");
    return -EINVAL;
  }
  m_outputVolume = volume;
  return ApplyOutputVolumeLocked();
}

// Works out the level afresh from the stored volume and the current range. Having no volume or no
// scale counts as success, because the thread calls this at every start, perhaps before a volume
// was set. A failure on the headset does not keep the speaker from being tried.
int CAudioRxFilter::ApplyOutputVolumeLocked() {
  const std::optional<double> level =
      m_outputVolume ? VolumeToLevelDb(*m_outputVolume, m_settings.volumeFirst, m_settings.volumeSecond) : std::nullopt;
  if (!level) return 0;
  int result = 0;
  if (!m_headsetDevice.empty()) {
    result = m_devices.SetVolumeDb(AudioDirection::Render, m_headsetDevice, *level);
    if (result < 0) TracePrint("CAudioRxFilter::SetAudioOutputVolume: Unable to set primary volume: 0x%08x", -result);
  }
  if (!m_speakerDevice.empty()) {
    result = m_devices.SetVolumeDb(AudioDirection::Render, m_speakerDevice, *level);
    if (result < 0) TracePrint("CAudioRxFilter::SetAudioOutputVolume: Unable to set secondary volume: 0x%08x", -result);
  }
  return result;
}

int CAudioRxFilter::GetAudioOutputVolume(int& volume) {
  std::lock_guard lock(m_settingsLock);
  // An empty name means that no headset stream is open: the thread fills it in after opening one
  // and clears it on leaving its loop.
  if (m_headsetDevice.empty()) {
    if (m_outputVolume) {
      volume = *m_outputVolume;
      return 0;
    }
    TracePrint("CAudioRxFilter::GetAudioOutputVolume: Unable to activate endpoint volume on output device: 0x%08x", ENODEV);
    return -ENODEV;
  }
  double db = 0;
  if (const int error = m_devices.GetVolumeDb(AudioDirection::Render, m_headsetDevice, db); error < 0) {
    TracePrint("CAudioRxFilter::GetAudioOutputVolume: Unable to get current volume: 0x%08x", -error);
    return error;
  }
  // Converted from what the device reports, not from m_outputVolume, so the result can differ from
  // the volume last set.
  volume = LevelDbToVolume(db, m_settings.volumeFirst, m_settings.volumeSecond);
  TracePrint("CAudioRxFilter::GetAudioOutputVolume: level: %d", static_cast<int>(db));
  return 0;
}

// The three counters are read one after another while the thread may be adding to them, so they
// need not belong to the same instant.
void CAudioRxFilter::GetByteCounters(std::uint32_t& received, std::uint32_t& decoded, std::uint32_t& written) const {
  received = m_path.BytesReceived();
  decoded = m_path.BytesDecoded();
  written = m_path.BytesWritten();
}

void CAudioRxFilter::GetPacketCounters(std::uint32_t& received, std::uint32_t& lost) const {
  received = m_path.PacketsReceived();
  lost = m_path.PacketsLost();
}

void CAudioRxFilter::GetJitterBufferStatistics(int& peakDeviationMs, int& currentMs) {
  peakDeviationMs = m_path.TakePeakDeviationMs();
  currentMs = m_path.JitterMs();
}

bool CAudioRxFilter::WaitForSocketAndCodec() {
  bool traced = false;
  for (;;) {
    // Cleared before the checks: a setter or stop request that signals after them leaves the
    // descriptor set, and the wait below returns at once. Clearing after the checks could lose
    // that signal until the timeout.
    m_wake.Clear();
    if (IsStopRequested()) return false;
    CIpSocket2* socket = m_socket.load(std::memory_order_acquire);
    const int codec = m_codecNumber.load(std::memory_order_acquire);
    if (socket && codec != -1) {
      TracePrint("CAudioRxFilter::Thread: AudioSocket: %p, AudioCodec: %d", static_cast<void*>(socket), codec);
      return true;
    }
    // Traced once per wait, since the loop comes round at least every second while nothing is set.
    if (!traced) {
      TracePrint("CAudioRxFilter::Thread: Wait: AudioSocket: %p, AudioCodec: %d", static_cast<void*>(socket), codec);
      traced = true;
    }
    (void)WaitForSocket(-1, SocketInterest::Input, &m_wake, nullptr, kIdleWaitMs);
  }
}

// The order of setup matters. The codec comes first because its frame size sets the streams'
// buffer size, and the streams come before the device names and the playback object that refer to
// them. The early returns need no undoing, as up to there everything is held by locals.
void CAudioRxFilter::Thread() {
  SetPriority(ThreadPriority::TimeCritical);
  TracePrint("CAudioRxFilter::Thread: Entry: AudioSocket: %p, AudioCodec: %d",
             static_cast<void*>(m_socket.load(std::memory_order_acquire)), m_codecNumber.load(std::memory_order_acquire));
  if (!WaitForSocketAndCodec()) return;
  Settings s;
  {
    std::lock_guard lock(m_settingsLock);
    // Working from a copy keeps the lock free during codec and device setup, and a setter called
    // meanwhile cannot change half of what this stream uses.
    s = m_settings;
  }
  const int codecNumber = m_codecNumber.load(std::memory_order_acquire);
  CAudioCodec codec(codecNumber);
  const auto rate = static_cast<std::uint32_t>(s.encodedRateHz);
  // The streams and the JACK host take network-rate samples (the sound
  // server and the host resample), so the codec's device side is the
  // network format; a telephone line reads the ring as it is, in its own
  // format (8-bit samples at its rate).
  const std::uint16_t deviceBytes = s.LineFormat() ? 1 : 2;
  const std::uint32_t deviceRate = s.LineFormat() ? static_cast<std::uint32_t>(s.nativeRateHz) : rate;
  // The chain stops at the first refusal, and the decoder is initialised last because it depends
  // on both formats. There is no retry with another codec.
  if (!codec.IsUsable() ||
      !codec.SetCodecAudioFormat(static_cast<std::uint16_t>(s.encodedChannels),
                                 static_cast<std::uint16_t>(s.encodedBytesPerSample), rate) ||
      !codec.SetNativeAudioFormat(1, deviceBytes, deviceRate) || !codec.InitializeDecoder()) {
    TracePrint("CAudioRxFilter::Thread: codec %d cannot decode", codecNumber);
    return;
  }
  TracePrint("CAudioRxFilter::Thread: call AudioReceiveCodec.SetNativeAudioFormat: channels: %d, bytes/samples: %d, rate: %d, device rate: %d",
             1, deviceBytes, s.encodedRateHz, static_cast<int>(deviceRate));
  if (s.echoCancellation && s.echoReference) {
    codec.EnableEchoCancellation(true, 0);
    codec.SetEchoReference(s.echoReference);
    TracePrint("Enabling Rx Echo Cancellation ...!");
  }
  (void)codec.SetEncryption(static_cast<std::uint8_t>(s.cipherMode), nullptr, 0);

  std::unique_ptr<IAudioStream> headsetStream;
  std::unique_ptr<IAudioStream> speakerStream;
  const int channelFormat = m_channelFormat.load(std::memory_order_relaxed);
  const std::uint8_t channels = CRxPlayback::StreamChannels(channelFormat);
  // The decoder delivers mono, so a stream frame is the codec's frame times the stream's channels:
  // 320 bytes become 640 for two channels.
  const std::uint32_t frameBytes = codec.GetNativeFrameBytes() * channels;
  // Returns false only when a stream that should open fails to. A selection that is not an
  // endpoint, such as a missing device or the JACK host, returns true with the stream left null,
  // and the thread goes on receiving.
  auto open = [&](const DeviceSelection& found, const char* which, std::unique_ptr<IAudioStream>& stream) {
    if (found.match != DeviceMatch::Endpoint) return true;
    AudioStreamSpec spec{AudioDirection::Render, found.device, rate, channels, frameBytes, "Orun receive"};
    const int error = m_devices.OpenStream(spec, stream);
    if (error < 0) {
      TracePrint("CAudioRxFilter::Thread: %s Activate: hr: 0x%08x (%s)", which, -error, m_devices.ErrorText(error).c_str());
      return false;
    }
    stream->SetNotify([this] { m_wake.Signal(); });
    return true;
  };
  // A telephone line reads the ring itself: no device to look for.
  const DeviceSelection headset =
      s.LineFormat() ? DeviceSelection{}
                     : SelectDevice(m_devices, AudioDirection::Render, s.outputName, m_asio, "CAudioRxFilter::SelectDevice");
  DeviceSelection speaker;
  if (!m_asio && !s.speakerName.empty()) {
    speaker = SelectDevice(m_devices, AudioDirection::Render, s.speakerName, nullptr, "CAudioRxFilter::SelectDevice");
  }
  TracePrint("CAudioRxFilter::Thread: Primary: %s, bFound: %d, index: %d, Speaker: %s, bSFound: %d, index: %d",
             s.outputName.c_str(), headset.match != DeviceMatch::NotFound, headset.index, s.speakerName.c_str(),
             speaker.match != DeviceMatch::NotFound, speaker.index);
  TracePrint("CAudioRxFilter::Thread: bAsioDriver: %d, secondary Asio: %d", headset.match == DeviceMatch::Asio, 0);
  if (!open(headset, "Primary", headsetStream) || !open(speaker, "Secondary", speakerStream)) return;
  {
    // Names and volume are handled under one lock, so a concurrent SetAudioOutputVolume either
    // stores its value first, to be applied here, or comes later and finds the devices.
    std::lock_guard lock(m_settingsLock);
    m_headsetDevice = headsetStream ? headset.device : std::string();
    m_speakerDevice = speakerStream ? speaker.device : std::string();
    // A volume set while the graph was starting waited for the devices.
    (void)ApplyOutputVolumeLocked();
  }
  // The playback object gets plain pointers; the streams stay owned by this function's locals and
  // must be detached before it returns.
  m_playback.Attach(headsetStream.get(), speakerStream.get(), channelFormat);

  RxSequencerSettings sequencing;
  sequencing.resequencerDepth = s.resequencerDepth;
  sequencing.framesPerPacket = s.framesPerPacket;
  sequencing.frameMs = codec.GetFrameDuration();
  sequencing.adaptive = s.adaptive;
  sequencing.jitterMs = s.jitterMs;
  // The third argument is the ring's byte rate: 16000 Hz with 2-byte samples gives 32000 bytes a
  // second, an 8000 Hz telephone line with 1-byte samples gives 8000.
  m_path.Start(codec, sequencing, deviceRate * deviceBytes, MonotonicMs());

  // This one socket serves the whole loop, so it must stay valid until the thread has ended. A
  // later SetSocket does not switch it.
  CIpSocket2& socket = *m_socket.load(std::memory_order_acquire);
  while (!IsStopRequested()) {
    // Cleared before the work, so that a stop request or a stream's call for more data during it
    // makes the next wait return at once.
    m_wake.Clear();
    if (!ReceiveAll(socket)) break;
    // Needed even though ReceiveAll also plays: a wake may come from a stream with room while no
    // datagram is waiting.
    if (PlayStep() < 0) break;
    if (IsStopRequested()) break;
    if (WaitForSocket(socket.GetHandle(), SocketInterest::Input, &m_wake, nullptr, kIdleWaitMs) == SocketWait::Failed) {
      TracePrint("CAudioRxFilter::Thread: poll failed");
      break;
    }
  }
  {
    // From here on volume calls no longer address these devices, and GetAudioOutputVolume falls
    // back to the volume last set.
    std::lock_guard lock(m_settingsLock);
    m_headsetDevice.clear();
    m_speakerDevice.clear();
  }
  // Must come before the return, which destroys the streams that m_playback still points to.
  m_playback.Attach(nullptr, nullptr, 0);
  TracePrint("CAudioRxFilter::Thread: Exit");
}

// Returns true when the socket is drained or the batch is full, and false when the thread should
// end. With 40 datagrams waiting it takes 32; the other 8 make the next poll return at once, after
// the loop has checked for a stop.
bool CAudioRxFilter::ReceiveAll(CIpSocket2& socket) {
  for (int i = 0; i < kDatagramsPerWake; ++i) {
    const int got = socket.Receive(m_datagram, kMaxDatagramBytes);
    if (got == -kSocketErrorWouldBlock) return true;
    // Neither error means the socket is unusable, so receiving goes on, though each uses up one
    // turn of the batch. Only the first is traced; later ones just raise the counter.
    if (got == -kSocketErrorMessageSize || got == -kConnectionRefused) {
      // Counted; the socket layer traced an oversized datagram already.
      if (m_receiveErrors.fetch_add(1, std::memory_order_relaxed) == 0) {
        TraceWarning(kCode, "Audio receive socket recv error: %d", -got);
      }
      continue;
    }
    if (got < 0) {
      TraceError(kCode, "Audio receive socket recv error: %d", -got);
      return false;
    }
    (void)m_path.Receive(m_datagram, static_cast<std::uint32_t>(got), MonotonicMs());
    // Playing after each datagram moves audio on to the streams during a burst instead of letting
    // the whole batch pile up in the ring.
    if (PlayStep() < 0) return false;
  }
  return true;
}

// With no stream attached it returns 0 and leaves the ring untouched for its other reader. A
// negative result makes both callers give up, which ends the thread.
int CAudioRxFilter::PlayStep() {
  if (!m_playback.HasOutput()) return 0;
  m_playback.SetChannelFormat(m_channelFormat.load(std::memory_order_relaxed));
  const bool dimmed = m_dimmed.load(std::memory_order_relaxed);
  const int error = m_playback.Play(m_ring, m_speakerConnected.load(std::memory_order_relaxed),
                                    dimmed ? m_dimStep.load(std::memory_order_relaxed) : 0);
  if (error < 0) {
    TracePrint("CAudioRxFilter::Thread: Primary: ReleaseBuffer: hr: 0x%08x", -error);
    // Set before the thread winds down, so IsOutputLost() can already be true while the exit steps
    // are still running.
    m_outputLost.store(true, std::memory_order_release);
  }
  return error;
}

}  // namespace orun
