/*
 * Sends and receives a station's audio over one UDP socket, with a thread for each direction. The
 * path is set first, by Open and ProvePath or by UsePath; Start then makes the codec and launches
 * the threads. Speak hands over a pointer to its samples and waits while TransmitThread has
 * SendJob pack and pace them. In the other direction ReceiveThread passes each datagram through
 * Received to Heard, which decodes it into the recording. Stop ends both loops through m_stopping
 * and joins them.
 */
#include "tools/station/CStationAudio.h"

#include <arpa/inet.h>

#include <algorithm>
#include <chrono>

#include "common/net/AudioDatagram.h"
#include "common/net/ControlFrame.h"
#include "platform/Clock.h"

namespace orun {
namespace {

constexpr std::uint64_t kNsPerMs = 1000000;
constexpr int kIdleWaitMs = 60000;
constexpr std::size_t kRecordingReserveSeconds = 60;  // a test's recording grows without reallocating  // a wait with nothing to do; it simply starts again
// 48000 / 50 is 960 samples for 20 ms, so the decode buffer holds 1920.
constexpr std::size_t kMaxFrameSamples = 2 * 48000 / 50;  // two 20 ms frames at the highest rate

}  // namespace

bool CStationAudio::Open(std::uint32_t localAddressHost, std::uint32_t serverAddressHost, std::uint16_t serverPort,
                         std::uint16_t clientIndex) {
  if (m_socket.OpenUdp(localAddressHost, 0, 0, 0) != 0) return false;
  m_server = IpAddressRecord::FromHost(serverAddressHost, serverPort);
  m_clientIndex = clientIndex;
  return true;
}

// Call this before Start: both threads read m_server without a lock. m_connected makes SendRaw use
// Send, and the proven flag lets Received count stops from the first one on.
void CStationAudio::UsePath(std::uint32_t serverAddressHost, std::uint16_t serverPort, std::uint16_t clientIndex) {
  m_server = IpAddressRecord::FromHost(serverAddressHost, serverPort);
  m_clientIndex = clientIndex;
  m_connected = true;
  m_pathProven.store(true, std::memory_order_release);
}

// Reads the socket itself, so it belongs before Start; the receive thread would otherwise compete
// for the answer.
int CStationAudio::ProvePath(int tries, int intervalMs) {
  std::uint8_t test[2];
  // The test has the same two bytes as an audio stop.
  WriteAudioStop(test, m_clientIndex);
  std::uint8_t answer[kMaxAudioDatagramBytes];
  for (int attempt = 1; attempt <= tries; ++attempt) {
    (void)m_socket.SendTo(test, sizeof test, m_server);
    const std::uint64_t deadline = MonotonicMs() + static_cast<std::uint64_t>(intervalMs);
    // Stray datagrams neither end a try nor lengthen it, since the wait is recomputed from the
    // deadline: with a 200 ms interval, one arriving after 50 ms leaves 150 ms.
    for (std::uint64_t now = MonotonicMs(); now < deadline; now = MonotonicMs()) {
      if (WaitForSocket(m_socket.GetHandle(), SocketInterest::Input, nullptr, nullptr,
                        static_cast<int>(deadline - now)) != SocketWait::SocketReady)
        continue;
      IpAddressRecord from;
      const int n = m_socket.ReceiveFrom(answer, sizeof answer, 0, &from);
      if (n == 2 && from == m_server &&
          GetLe16(answer) == m_socket.GetLocalPort()) {
        m_pathProven.store(true, std::memory_order_release);
        return attempt;
      }
    }
  }
  return 0;
}

bool CStationAudio::Start(const StationStream& stream, const char*& error) {
  // The codec comes first, so a failure returns before any thread exists.
  if (!ChangeStream(stream, error)) return false;
  m_decoded.resize(kMaxFrameSamples);
  {
    const std::lock_guard lock(m_mutex);
    m_recording.reserve(static_cast<std::size_t>(stream.rateHz) * kRecordingReserveSeconds);
  }
  m_stopping.store(false, std::memory_order_release);
  // Set before the threads start, so the first keep-alive falls due a full interval from now.
  m_lastSent = std::chrono::steady_clock::now();
  m_receiver = std::thread([this] { ReceiveThread(); });
  m_transmitter = std::thread([this] { TransmitThread(); });
  return true;
}

bool CStationAudio::ChangeStream(const StationStream& stream, const char*& error) {
  // Built before any lock is taken; on failure the old channel and stream stay in use.
  std::unique_ptr<CAudioCodec> codec = MakeStationCodec(stream, error);
  if (!codec) return false;
  // The order is m_codecMutex, then m_mutex, the same as in Heard. Reversing it in one place could
  // deadlock the two threads.
  const std::lock_guard lock(m_codecMutex);
  m_codec = std::move(codec);
  m_stream = stream;
  // A new stream is a new transmitter: its packet ids start again at 1.
  const std::lock_guard jobLock(m_mutex);
  m_packetId = 1;
  return true;
}

void CStationAudio::Stop() {
  {
    // Setting the flag under the mutex keeps the transmit thread from checking it, missing the
    // notification and then sleeping on.
    const std::lock_guard lock(m_mutex);
    m_stopping.store(true, std::memory_order_release);
  }
  m_changed.notify_all();
  // The receive thread blocks in a socket wait, which the condition variable can't reach.
  m_wake.Signal();
  // The joinable checks let the destructor call Stop again after an explicit one, or without any
  // Start.
  if (m_transmitter.joinable()) m_transmitter.join();
  if (m_receiver.joinable()) m_receiver.join();
}

WavSound CStationAudio::Recording() const {
  WavSound sound;
  sound.sampleRateHz = m_stream.rateHz;
  const std::lock_guard lock(m_mutex);
  sound.samples = m_recording;
  return sound;
}

int CStationAudio::Speak(const std::vector<std::int16_t>& samples) {
  std::unique_lock lock(m_mutex);
  if (!m_transmitter.joinable()) return 0;
  m_job = &samples;
  // -1 marks a job without a result. If stopping ends the wait before SendJob stores its count,
  // the max below returns 0.
  m_jobFrames = -1;
  m_changed.notify_all();
  m_changed.wait(lock, [&] { return m_job == nullptr || m_stopping.load(std::memory_order_acquire); });
  return std::max(m_jobFrames, 0);
}

// --- Transmit thread ---------------------------------------------------------------

void CStationAudio::SendRaw(const void* bytes, int length) {
  // A socket the login part proved the path through is connected to Crossbar.
  if (m_connected) (void)m_socket.Send(bytes, length);
  else (void)m_socket.SendTo(bytes, length, m_server);
  // Every send passes here, so speech pushes the next keep-alive back.
  m_lastSent = std::chrono::steady_clock::now();
}

void CStationAudio::SendStop() {
  std::uint8_t stop[2];
  WriteAudioStop(stop, m_clientIndex);
  SendRaw(stop, sizeof stop);
}

void CStationAudio::TransmitThread() {
  std::unique_lock lock(m_mutex);
  while (!m_stopping.load(std::memory_order_acquire)) {
    if (m_job != nullptr && m_jobFrames < 0) {
      const std::vector<std::int16_t>& samples = *m_job;
      // SendJob runs in real time; holding the mutex would block Heard from adding to the
      // recording until the job ended.
      lock.unlock();
      SendJob(samples);
      lock.lock();
      m_job = nullptr;
      // Speak and this thread wait on the same condition variable, so all waiters are woken.
      m_changed.notify_all();
      continue;
    }
    const auto keepAliveAt = m_lastSent + std::chrono::milliseconds(kKeepAliveMs);
    // Any wake other than a timeout just goes round the loop, which looks for a stop or a job and
    // recomputes the deadline.
    if (m_changed.wait_until(lock, keepAliveAt) == std::cv_status::timeout && m_job == nullptr &&
        !m_stopping.load(std::memory_order_acquire)) {
      const std::uint8_t keepAlive = 0;
      SendRaw(&keepAlive, 1);
    }
  }
  lock.unlock();
  SendStop();
}

void CStationAudio::SendJob(const std::vector<std::int16_t>& samples) {
  CAudioCodec& codec = *m_codec;
  const std::size_t frameSamples = codec.GetNativeFrameSamples();
  const int perPacket = std::max(m_stream.framesPerPacket, 1);
  // Two frames of 20 ms per packet give 40,000,000 ns between sends.
  const std::uint64_t packetNs = static_cast<std::uint64_t>(perPacket) * codec.GetFrameDuration() * kNsPerMs;
  std::vector<std::int16_t> frame(frameSamples);
  std::uint8_t encoded[CAudioCodec::kMaxPayloadBytes];
  CAudioDatagramWriter writer(m_clientIndex);
  int frames = 0;
  // Due times add up from this one start, so a late wake-up doesn't shift the packets after it.
  std::uint64_t due = MonotonicNs();
  for (std::size_t at = 0; at < samples.size() && !m_stopping.load(std::memory_order_acquire);) {
    writer.Begin(m_clientIndex);
    // With 160-sample frames, 500 samples make four frames: the last takes 20 samples and is
    // filled with 140 zeros.
    for (int f = 0; f < perPacket && at < samples.size(); ++f, at += frameSamples) {
      const std::size_t take = std::min(frameSamples, samples.size() - at);
      std::copy_n(samples.begin() + static_cast<std::ptrdiff_t>(at), take, frame.begin());
      std::fill(frame.begin() + static_cast<std::ptrdiff_t>(take), frame.end(), 0);
      std::size_t length = sizeof encoded;
      (void)codec.Encode(frame.data(), frameSamples, encoded, length);
      // The break skips the loop's increments, so at still points to this frame and the next
      // datagram begins with it.
      if (!writer.AddFrame(m_packetId, encoded, static_cast<std::uint16_t>(length))) break;
      ++m_packetId;
      ++frames;
    }
    const std::uint32_t bytes = writer.Finish();
    if (bytes > 0) SendRaw(writer.Data(), static_cast<int>(bytes));
    due += packetNs;
    // This also runs after the last packet, so the stop goes out only once that packet's time has
    // passed.
    SleepUntilMonotonicNs(due);
  }
  SendStop();
  (void)codec.InitializeEncoder();
  const std::lock_guard lock(m_mutex);
  m_jobFrames = frames;
}

// --- Receive thread ----------------------------------------------------------------

void CStationAudio::ReceiveThread() {
  std::uint8_t datagram[kMaxAudioDatagramBytes];
  while (!m_stopping.load(std::memory_order_acquire)) {
    const SocketWait wait = WaitForSocket(m_socket.GetHandle(), SocketInterest::Input, &m_wake, nullptr, kIdleWaitMs);
    if (wait == SocketWait::Failed) break;
    if (wait != SocketWait::SocketReady) continue;
    // Drains everything queued before waiting again. An oversized datagram or one from another
    // sender is counted and skipped; other errors end the drain.
    for (;;) {
      IpAddressRecord from;
      const int n = m_socket.ReceiveFrom(datagram, sizeof datagram, 0, &from);
      if (n == -kSocketErrorWouldBlock) break;
      if (n < 0 || from != m_server) {
        m_dropped.fetch_add(1, std::memory_order_acq_rel);
        if (n < 0 && n != -kSocketErrorMessageSize) break;
        continue;
      }
      Received(datagram, n);
    }
  }
}

void CStationAudio::Received(std::uint8_t* datagram, int length) {
  // The length alone decides the kind, so a path test's answer and a stop look the same here.
  switch (ClassifyAudioDatagram(static_cast<std::uint32_t>(length))) {
    case AudioDatagramKind::KeepAlive: return;
    case AudioDatagramKind::StopOrPathTest:
      if (!m_pathProven.load(std::memory_order_acquire)) return;  // a late answer to a repeated test
      m_stopsHeard.fetch_add(1, std::memory_order_acq_rel);
      m_output.Line("heard: %llu frames, then a stop", static_cast<unsigned long long>(m_streamFrames));
      // Restarts the count for the next stream; m_framesHeard keeps the running total.
      m_streamFrames = 0;
      {
        const std::lock_guard lock(m_codecMutex);
        if (m_codec) (void)m_codec->InitializeDecoder();
      }
      return;
    case AudioDatagramKind::Audio: Heard(datagram, length); return;
    default: m_dropped.fetch_add(1, std::memory_order_acq_rel); return;
  }
}

void CStationAudio::Heard(std::uint8_t* datagram, int length) {
  const auto bytes = static_cast<std::uint32_t>(length);
  // Checked before the codec is touched, so a damaged datagram can't disturb the decoder's state.
  if (!CheckAudioDatagramCrc(datagram, bytes).ok) {
    m_dropped.fetch_add(1, std::memory_order_acq_rel);
    return;
  }
  // Held for the whole datagram, so ChangeStream can't replace the channel between two of its
  // frames.
  const std::lock_guard codecLock(m_codecMutex);
  if (!m_codec) return;
  // A stream's start by this process's clock: a test times a cadence from
  // it, not from when it read the line.
  if (m_streamFrames == 0)
    m_output.Line("stream: begins at %llu ms", static_cast<unsigned long long>(MonotonicMs()));
  CAudioSubPacketWalker walker(datagram, bytes);
  AudioSubPacket packet{};
  while (walker.Next(packet)) {
    // Starts at 0, so a decode that reports no samples adds nothing to the recording, though the
    // frame still counts as heard.
    std::size_t samples = 0;
    (void)m_codec->Decode(packet.frame, packet.frameBytes, m_decoded.data(), m_decoded.size() * 2, samples);
    {
      const std::lock_guard lock(m_mutex);
      m_recording.insert(m_recording.end(), m_decoded.begin(), m_decoded.begin() + static_cast<std::ptrdiff_t>(samples));
    }
    ++m_streamFrames;
    m_framesHeard.fetch_add(1, std::memory_order_acq_rel);
  }
  // Frames read before the malformed part stay in the recording; the datagram is counted once as
  // dropped as well.
  if (walker.Malformed()) m_dropped.fetch_add(1, std::memory_order_acq_rel);
}

}  // namespace orun
