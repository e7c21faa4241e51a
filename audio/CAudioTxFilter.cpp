/*
 * Runs the sending side of a client: setters record settings, SetAudioCodec builds the encoder
 * channel from them, and Thread turns captured samples into datagrams. Thread waits for the run
 * request, a socket and a codec, copies the settings once, opens a source if one is needed,
 * readies the path and the ring, and then loops over capture, pump, stop or keep-alive, and sleep.
 * Settings changed after that copy do not reach the running loop; the input level, the streaming
 * switch and stop requests do, since they go through atomics or the path.
 */
#include "audio/CAudioTxFilter.h"

#include <algorithm>
#include <cerrno>

#include "audio/CCodecFrameEncoder.h"
#include "audio/DeviceSelection.h"
#include "common/codec/CAudioCodec.h"
#include "common/log/Trace.h"
#include "common/net/CIpSocket2.h"
#include "platform/Clock.h"
#include "platform/audio/IAudioDevices.h"

namespace orun {
namespace {

constexpr std::uint32_t kCode = TraceCode(kTraceAudioTransmitProcessing);
// Bounds the wait while the thread waits for its socket and codec.
constexpr int kIdleWaitMs = 1000;

}  // namespace

// The path compares the result with the length it passed, so the error for a missing socket is
// counted there as a failed send.
int CAudioTxFilter::CSocketSink::Send(const std::uint8_t* bytes, std::uint32_t length) {
  return socket ? socket->Send(bytes, static_cast<int>(length)) : -ENOTCONN;
}

// Input stays closed until Thread has sized the ring. Start is called from the body, when the
// members the new thread uses at once are all constructed.
CAudioTxFilter::CAudioTxFilter(IAudioDevices& devices, CAsioHost* asio)
    : CThread("CAudioTxFilter"), m_devices(devices), m_asio(asio) {
  m_ring.DisableInput();
  Start();
}

// Qualified because the class's own Stop only asks for an audio stop and leaves the thread
// running. The thread must end here, while the members it uses still exist.
CAudioTxFilter::~CAudioTxFilter() { CThread::Stop(); }

int CAudioTxFilter::Run() {
  TracePrint("CAudioTxFilter::Run() ...");
  m_runRequested.store(true, std::memory_order_release);
  m_wake.Signal();
  return 0;
}

// Only leaves requests for the thread, which lives on and keeps sending keep-alives. Both requests
// are stored before the signal; a thread woken earlier could find nothing to do and go back to
// sleep.
int CAudioTxFilter::Stop() {
  TracePrint("CAudioTxFilter::Stop() ...");
  m_path.RequestStop();
  // The thread stops the ring's output itself: it may be sizing the ring
  // at this moment.
  m_outputStopRequested.store(true, std::memory_order_release);
  m_wake.Signal();
  TracePrint("CBaseFilter::Stop() returned = 0x%x ", 0);
  return 0;
}

// The pointer is not owned. Thread copies it into the sink once, after its wait, so a socket set
// later is not taken up by a loop already running, and the old one must stay valid as long as that
// loop sends.
int CAudioTxFilter::SetSocket(CIpSocket2* socket) {
  TracePrint("CAudioTxFilter::SetSocket: %p", static_cast<void*>(socket));
  m_socket.store(socket, std::memory_order_release);
  m_wake.Signal();
  return 0;
}

int CAudioTxFilter::SetClientId(std::uint16_t index) {
  std::lock_guard lock(m_settingsLock);
  m_settings.clientIndex = index;
  return 0;
}

int CAudioTxFilter::SetDebugInfo(bool, const std::string& prefix) {
  // Before the thread sees a codec: the ring's users trace with its name.
  m_ring.SetName(("Transmit " + prefix).c_str());
  return 0;
}

int CAudioTxFilter::SetInputDeviceName(const std::string& name) {
  TracePrint("CAudioTxFilter::SetInputDeviceName: Set Input Device Name: %s", name.c_str());
  std::lock_guard lock(m_settingsLock);
  m_settings.inputName = name;
  return 0;
}

std::string CAudioTxFilter::GetInputDeviceName() const {
  std::lock_guard lock(m_settingsLock);
  return m_settings.inputName;
}

bool CAudioTxFilter::IsPushSource() const {
  std::lock_guard lock(m_settingsLock);
  return m_settings.pushSource;
}

// Zero is allowed here, unlike in the encoded format: 0 channels chooses the push source. The
// channel count serves for nothing else, as Thread derives the device's channels from
// channelFormat. One byte per sample with a rate above 0 makes it a line format.
int CAudioTxFilter::SetNativeAudioFormat(int channelFormat, int channels, int bytesPerSample, int sampleRateHz) {
  if (channels < 0 || bytesPerSample < 0 || sampleRateHz < 0) return -EINVAL;
  std::lock_guard lock(m_settingsLock);
  m_settings.nativeBytesPerSample = bytesPerSample;
  m_settings.nativeRateHz = sampleRateHz;
  m_settings.pushSource = channels == 0;
  if (m_settings.pushSource) TracePrint("Configuring Source Filter as Push Source");
  m_settings.channelFormat = channelFormat;
  return 0;
}

int CAudioTxFilter::SetEncodedAudioFormat(int channels, int bytesPerSample, int sampleRateHz) {
  // Checked before the lock, so a refused call leaves the previous format whole; the rate later
  // sizes the ring and the codec's formats.
  if (channels <= 0 || bytesPerSample <= 0 || sampleRateHz <= 0) return -EINVAL;
  std::lock_guard lock(m_settingsLock);
  m_settings.encodedChannels = channels;
  m_settings.encodedBytesPerSample = bytesPerSample;
  m_settings.encodedRateHz = sampleRateHz;
  return 0;
}

// Only recorded: like complexity, quality, bit rate mode, echo cancellation and encryption, it
// takes effect when SetAudioCodec next builds a channel.
int CAudioTxFilter::SetAutomaticGainControl(bool enable, int level) {
  std::lock_guard lock(m_settingsLock);
  m_settings.gainControl = enable;
  m_settings.gainLevel = level;
  return 0;
}

int CAudioTxFilter::SetSilenceSuppressionTime(int ms) {
  std::lock_guard lock(m_settingsLock);
  // The clamp comes before the cast, which would otherwise wrap: 70000 ms would turn into 4464.
  // With 0 the path never stops sending because of a silence's length.
  m_settings.silenceSuppressionMs = static_cast<std::uint16_t>(std::clamp(ms, 0, 65535));
  return 0;
}

int CAudioTxFilter::SetVoiceActivityDetectionTime(int ms) {
  std::lock_guard lock(m_settingsLock);
  m_settings.voiceActivityMs = static_cast<std::uint16_t>(std::clamp(ms, 0, 65535));
  return 0;
}

int CAudioTxFilter::SetEncodingComplexity(int offset) {
  std::lock_guard lock(m_settingsLock);
  m_settings.complexity = offset;
  return 0;
}

int CAudioTxFilter::SetEncodingQuality(int offset) {
  std::lock_guard lock(m_settingsLock);
  m_settings.quality = offset;
  return 0;
}

int CAudioTxFilter::SetVariableBitRate(bool enable) {
  std::lock_guard lock(m_settingsLock);
  m_settings.vbr = enable;
  return 0;
}

int CAudioTxFilter::SetEchoCancellation(bool enable, int tailMs) {
  std::lock_guard lock(m_settingsLock);
  m_settings.echoCancellation = enable;
  m_settings.echoTailMs = tailMs;
  return 0;
}

// Read by Thread when it starts, not by SetAudioCodec, so it may still be set between the two.
int CAudioTxFilter::SetFramesPerPacket(int framesPerDatagram) {
  if (framesPerDatagram < 1) return -EINVAL;
  std::lock_guard lock(m_settingsLock);
  m_settings.framesPerDatagram = framesPerDatagram;
  return 0;
}

int CAudioTxFilter::SetEncryption(int mode) {
  std::lock_guard lock(m_settingsLock);
  m_settings.cipherMode = mode;
  return 0;
}

// Builds the channel completely before anyone can see it. The caller's pointer is cleared first,
// so it is null after every failure, and a failure leaves the previous codec in place. The
// settings are copied so that the lock is not held while the codec is being set up.
int CAudioTxFilter::SetAudioCodec(int codecNumber, CAudioCodec*& channel) {
  channel = nullptr;
  if (IsRunning() && m_codec.load(std::memory_order_acquire)) return -EBUSY;
  Settings s;
  {
    std::lock_guard lock(m_settingsLock);
    s = m_settings;
  }
  auto codec = std::make_unique<CAudioCodec>(codecNumber);
  const auto rate = static_cast<std::uint32_t>(s.encodedRateHz);
  if (!codec->IsUsable() ||
      !codec->SetCodecAudioFormat(static_cast<std::uint16_t>(s.encodedChannels),
                                  static_cast<std::uint16_t>(s.encodedBytesPerSample), rate)) {
    return -ENOTSUP;
  }
  // The source stream and the JACK host deliver network-rate samples (the
  // sound server and the host resample); a telephone line writes the ring in
  // its own format (8-bit samples at its rate).
  const bool line = s.LineFormat();
  if (!codec->SetNativeAudioFormat(1, line ? 1 : 2, line ? static_cast<std::uint32_t>(s.nativeRateHz) : rate))
    return -ENOTSUP;
  if (s.gainControl) codec->EnableAutomaticGainControl(true, s.gainLevel);
  if (s.vbr) codec->EnableVbr(true);
  if (s.echoCancellation) {
    codec->EnableEchoCancellation(true, static_cast<std::uint16_t>(std::clamp(s.echoTailMs, 0, 65535)));
    TracePrint("Enabling Tx Echo Cancellation ...!");
  }
  // Either time needs the encoder's voice decision, so one that is not 0 is enough; with the
  // default of 200 ms for voice activity, detection is on.
  if (s.voiceActivityMs != 0 || s.silenceSuppressionMs != 0) codec->EnableVoiceActivityDetection(true);
  codec->SetComplexity(static_cast<std::int8_t>(s.complexity));
  codec->SetQuality(static_cast<std::int8_t>(s.quality));
  codec->SetSilenceSuppressionTime(s.silenceSuppressionMs);
  (void)codec->SetEncryption(static_cast<std::uint8_t>(s.cipherMode), nullptr, 0);
  if (!codec->InitializeEncoder()) return -ENOTSUP;
  // The published pointer is withdrawn before the assignment destroys the old codec, so the atomic
  // never shows a dead one. Pointers handed out by earlier calls end here as well.
  m_codec.store(nullptr, std::memory_order_release);
  m_ownedCodec = std::move(codec);
  channel = m_ownedCodec.get();
  m_codec.store(channel, std::memory_order_release);
  m_wake.Signal();
  return 0;
}

int CAudioTxFilter::SetAudioInputLevel(int percent) {
  m_inputLevel.store(std::clamp(percent, 0, 100), std::memory_order_relaxed);
  return 0;
}

// Works on the single channel that Capture has already picked out. At 50 percent the factor is
// 16384, and a sample of -1000 becomes -500. At 99 it is 32440, whose product with -32768 still
// fits 32 bits. The unset level of -1 and 100 leave the samples alone.
void CAudioTxFilter::ScaleByInputLevel(std::size_t frames) {
  const int percent = m_inputLevel.load(std::memory_order_relaxed);
  if (percent < 0 || percent >= 100) return;
  // The same linear amplitude factor the device's volume had (0..1): it only
  // attenuates, so no sample can overflow.
  const std::int32_t factor = percent * 32768 / 100;
  for (std::size_t i = 0; i < frames; ++i) m_work[i] = static_cast<std::int16_t>((m_work[i] * factor) >> 15);
}

int CAudioTxFilter::EnableStreaming() {
  m_path.SetStreaming(true);
  return 0;
}

// The path asks for a stop only if streaming was on; the signal lets the thread send it now and
// not at its next wake-up. Enabling needs no signal, as the loop goes on taking frames from the
// ring while streaming is off.
int CAudioTxFilter::DisableStreaming() {
  m_path.SetStreaming(false);
  m_wake.Signal();
  return 0;
}

// count is in samples and the ring counts bytes, hence the factor 2. The caller gets 0 whatever
// the ring did with the block.
int CAudioTxFilter::WriteCaptureBlock(const std::int16_t* samples, std::uint32_t count) {
  (void)m_ring.Write(samples, count * 2);
  return 0;
}

// The three figures are read one after the other while the thread works on, so they need not
// belong to the same frame.
void CAudioTxFilter::GetByteCounters(std::uint32_t& taken, std::uint32_t& converted, std::uint32_t& encoded) const {
  taken = m_path.BytesTaken();
  converted = m_path.BytesConverted();
  encoded = m_path.BytesEncoded();
}

int CAudioTxFilter::GetVoiceActivityState(std::uint8_t& state) const {
  state = m_path.VoiceActive() ? 1 : 0;
  return 0;
}

// Returns false only for a stop request. Everything is read again after each wake-up, since the
// setters may come in any order, and the waiting state is traced once, not at every turn.
bool CAudioTxFilter::WaitForRunSocketAndCodec() {
  bool traced = false;
  for (;;) {
    if (IsStopRequested()) return false;
    CIpSocket2* socket = m_socket.load(std::memory_order_acquire);
    CAudioCodec* codec = m_codec.load(std::memory_order_acquire);
    if (socket && codec && m_runRequested.load(std::memory_order_acquire)) {
      TracePrint("CAudioTxFilter::Thread: m_pAudioSocket: %p, m_pAudioSendCodec: %p", static_cast<void*>(socket),
                 static_cast<void*>(codec));
      return true;
    }
    if (!traced) {
      TracePrint("CAudioTxFilter::Thread: Wait: m_pAudioSocket: %p, m_pAudioSendCodec: %p", static_cast<void*>(socket),
                 static_cast<void*>(codec));
      traced = true;
    }
    (void)m_wake.WaitFor(kIdleWaitMs);
  }
}

// Drains the stream into the ring until less than one sample frame comes back, which counts as
// success; only a read error gives false, and Thread then ends the stream.
bool CAudioTxFilter::Capture(IAudioStream& stream, int channels, int channelTaken) {
  // Whole sample frames that fit the work buffer; a larger capture packet is
  // taken in pieces.
  const std::size_t capacity = (sizeof m_work / (2u * channels)) * 2u * channels;
  for (;;) {
    std::size_t got = 0;
    if (const int error = stream.Read(m_work, capacity, got); error < 0) {
      TracePrint("CAudioTxFilter::Thread: GetBuffer: hr: 0x%08x", -error);
      return false;
    }
    const std::size_t frames = got / (2u * channels);
    if (frames == 0) return true;
    // Picks the channel in place. The index read is never behind the one written, so no sample is
    // overwritten before its use: for the right of two channels, 0, 1 and 2 take samples 1, 3 and
    // 5.
    for (std::size_t i = 0; i < frames; ++i) m_work[i] = m_work[i * channels + channelTaken];
    ScaleByInputLevel(frames);
    (void)m_ring.Write(m_work, static_cast<std::uint32_t>(frames * 2));
  }
}

void CAudioTxFilter::Thread() {
  SetPriority(ThreadPriority::TimeCritical);
  TracePrint("CAudioTxFilter::Thread: Entry:  m_pAudioSocket: %p, m_pAudioSendCodec: %p",
             static_cast<void*>(m_socket.load(std::memory_order_acquire)), static_cast<void*>(m_codec.load(std::memory_order_acquire)));
  // Nothing has been opened or sent yet, so a stop during the wait needs no closing steps.
  if (!WaitForRunSocketAndCodec()) return;
  Settings s;
  {
    std::lock_guard lock(m_settingsLock);
    s = m_settings;
  }
  // The reference holds for the whole run because SetAudioCodec refuses to replace the channel
  // while the thread is running with one.
  CAudioCodec& codec = *m_codec.load(std::memory_order_acquire);
  m_sink.socket = m_socket.load(std::memory_order_acquire);
  const auto rate = static_cast<std::uint32_t>(s.encodedRateHz);
  // Right for format 2; the first channel otherwise (3 is taken like 1).
  const int channels = s.channelFormat == 1 || s.channelFormat == 2 || s.channelFormat == 3 ? 2 : 1;
  const int channelTaken = s.channelFormat == 2 ? 1 : 0;

  std::unique_ptr<IAudioStream> stream;
  if (!s.pushSource && !s.LineFormat()) {
    const DeviceSelection found = SelectDevice(m_devices, AudioDirection::Capture, s.inputName, m_asio, "CAudioTxFilter::Thread");
    if (found.match == DeviceMatch::NotFound) {
      // An empty name that finds no device ends the thread too, but is not reported as a lost
      // input.
      m_inputLost.store(!s.inputName.empty(), std::memory_order_release);
      return;
    }
    // For any other match stream stays null, and the loop then treats the ring as one that others
    // fill.
    if (found.match == DeviceMatch::Endpoint) {
      // The codec's native frame has one channel, so the device is asked for one codec frame of
      // all its channels at a time.
      const std::uint32_t fragmentBytes = codec.GetNativeFrameBytes() * static_cast<std::uint32_t>(channels);
      AudioStreamSpec spec{AudioDirection::Capture, found.device, rate, static_cast<std::uint8_t>(channels), fragmentBytes,
                           "Orun transmit"};
      if (const int error = m_devices.OpenStream(spec, stream); error < 0) {
        TracePrint("CAudioTxFilter::Thread: Activate: hr: 0x%08x (%s)", -error, m_devices.ErrorText(error).c_str());
        return;
      }
      stream->SetNotify([this] { m_wake.Signal(); });
    }
  }

  TxPathSettings pathSettings;
  pathSettings.clientIndex = s.clientIndex;
  pathSettings.framesPerDatagram = s.framesPerDatagram;
  pathSettings.silenceSuppressionMs = s.silenceSuppressionMs;
  pathSettings.voiceActivityMs = s.voiceActivityMs;
  CCodecFrameEncoder encoder(codec);
  m_path.Start(encoder, pathSettings, MonotonicMs());
  // The ring holds network-rate samples: half a second, and at least one
  // datagram's frames plus one capture packet.
  const std::uint32_t usable = std::min(kRingBytes, std::max(rate, m_path.MinimumFillBytes() + CAudioTxPath::kWorkBytes));
  m_ring.SetSize(usable);
  m_ring.SetMinimumFill(m_path.MinimumFillBytes());
  m_ring.StartOutput();
  // Input opens only after size and minimum fill are set, because the writer may be another
  // thread; m_capturing follows last, as it tells that writer to begin.
  m_ring.EnableInput();
  m_capturing.store(true, std::memory_order_release);
  // At least 1 ms, or a frame duration of 0 would make the loop spin without sleeping when there
  // is no stream.
  const std::uint32_t frameMs = std::max<std::uint32_t>(1, codec.GetFrameDuration());

  while (!IsStopRequested()) {
    if (m_outputStopRequested.exchange(false, std::memory_order_acq_rel)) m_ring.StopOutput();
    if (stream && !Capture(*stream, channels, channelTaken)) {
      m_inputLost.store(true, std::memory_order_release);
      break;
    }
    const std::uint64_t nowMs = MonotonicMs();
    m_path.Pump(nowMs);
    m_path.SendStopOrKeepAlive(nowMs);
    // Looked at again so that a stop that came during the pump does not have to wait out a sleep.
    if (IsStopRequested()) break;
    const std::uint64_t dueMs = m_path.KeepAliveDueMs();
    // With a keep-alive due in 600 ms the thread sleeps that long, or one frame, such as 20 ms,
    // when no stream can wake it. One already due gives 1 ms and not 0.
    std::uint64_t waitMs = dueMs > nowMs ? dueMs - nowMs : 1;
    // A ring that others fill gives no wake-up: look once a frame.
    if (!stream) waitMs = std::min<std::uint64_t>(waitMs, frameMs);
    (void)m_wake.WaitFor(static_cast<int>(waitMs));
  }
  // Reached after a stop and after a failed stream alike. Writers are told first, then a pending
  // stop goes out, then the final one.
  m_capturing.store(false, std::memory_order_release);
  m_path.SendStopOrKeepAlive(MonotonicMs());  // a stop asked for just before the end still goes
  m_path.SendFinalStop();
  if (m_path.EncodeCycles() > 0) {
    TracePrint("Average encode time: %d ms, Cumulative Encode cycles: %d, Cumulative Encode cycle times > 20ms: %d.",
               static_cast<int>(m_path.AverageEncodeMs()), static_cast<int>(m_path.EncodeCycles()),
               static_cast<int>(m_path.SlowCycles()));
  }
  TraceInfo(kCode, "CAudioTxFilter::Thread: Exit");
}

}  // namespace orun
