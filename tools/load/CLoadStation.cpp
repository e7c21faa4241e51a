#include "tools/load/CLoadStation.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <vector>

#include "client/LoginRequest.h"
#include "common/net/AudioDatagram.h"
#include "common/net/ClientServerMessages.h"
#include "common/net/ControlFrame.h"
#include "common/net/ControlFrameReader.h"
#include "common/net/MessageCatalogue.h"
#include "common/records/ConfigurationLimits.h"
#include "common/records/SystemRecords.h"
#include "platform/Clock.h"
#include "tools/load/CLoadMeasure.h"
#include "tools/load/LoadConfiguration.h"
#include "tools/load/MarkerFrame.h"
#include "tools/load/MarkerTone.h"
#include "tools/load/StampedReceive.h"
#include "tools/station/StationIdentity.h"
#include "tools/station/StationStream.h"

namespace orun {
namespace {

constexpr std::size_t kFirstReceiveBytes = 16384;
constexpr std::uint32_t kLoopbackFirst = 0x7F000001;  // 127.0.0.1
constexpr std::uint32_t kStationsPerAddress = 100;
constexpr std::size_t kMaxReceiveBytes = 200000;  // the largest login message with room to spare
constexpr std::uint64_t kNsPerMs = 1000000;
constexpr std::uint64_t kKeepAliveNs = 1000 * kNsPerMs;
constexpr std::uint16_t kKeepAliveTimeoutMs = 10000;
constexpr int kPathTries = 5;
// Crossbar starts a client's receive work when the path test arrives; a
// stream whose first packets (ids 1-4) came before it was ready would never
// be taken up, so the first audio waits a moment, as a person would.
constexpr std::uint64_t kFirstAudioDelayNs = 500 * kNsPerMs;
// A stream's first frames, sent on time only (see OnBlock): enough to fill
// Crossbar's receive ring past its start with room to spare.
constexpr std::uint32_t kOnTimeFrames = 16;
constexpr std::uint64_t kBlockNs = 5 * kNsPerMs;
constexpr int kMostBlocksAtOnce = 4;  // 20 ms of audio

// Whether a frame of sample markers comes through the stream's codec
// unchanged (a few frames in, past any codec's delay).
bool SampleMarkersSurvive(const StationStream& stream, std::size_t frameSamples, std::size_t blockSamples) {
  const char* error = "";
  const std::unique_ptr<CAudioCodec> codec = MakeStationCodec(stream, error);
  if (!codec) return false;
  constexpr std::uint16_t kProbe = 1234;
  std::vector<std::int16_t> frame(frameSamples);
  std::vector<std::int16_t> decoded(std::max<std::size_t>(frameSamples, 2 * 48000 / 50));
  bool survived = false;
  for (int round = 0; round < 3; ++round) {
    WriteMarkerFrame(frame.data(), frame.size(), blockSamples, 0, kProbe);
    std::uint8_t encoded[CAudioCodec::kMaxPayloadBytes];
    std::size_t length = sizeof encoded;
    std::size_t samples = 0;
    (void)codec->Encode(frame.data(), frame.size(), encoded, length);
    (void)codec->Decode(encoded, length, decoded.data(), decoded.size() * 2, samples);
    int found = 0;
    const std::uint32_t garbled = ReadMarkerFrame(decoded.data(), samples, blockSamples, [&](int slot, std::uint16_t marker) {
      found += slot == 0 && marker == kProbe ? 1 : 0;
    });
    survived = garbled == 0 && samples == frameSamples && found == static_cast<int>(samples / blockSamples);
  }
  return survived;
}

sockaddr_in Address(std::uint32_t host, std::uint16_t port) {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(host);
  address.sin_port = htons(port);
  return address;
}

const char* StateName(LoadStationState state) {
  switch (state) {
    case LoadStationState::Waiting: return "waiting";
    case LoadStationState::Connecting: return "connecting";
    case LoadStationState::Handshake: return "handshake";
    case LoadStationState::Login: return "login";
    case LoadStationState::Configuration: return "configuration";
    case LoadStationState::PathTest: return "path test";
    case LoadStationState::Running: return "running";
    case LoadStationState::Dropped: return "dropped";
  }
  return "?";
}

}  // namespace

CLoadStation::CLoadStation(int index, const LoadRunOptions& options) : m_index(index), m_options(options) {}

CLoadStation::~CLoadStation() {
  if (m_tcp >= 0) close(m_tcp);
  if (m_udp >= 0) close(m_udp);
}

void CLoadStation::Drop(const char* why) {
  if (m_state == LoadStationState::Dropped) return;
  m_droppedAt = StateName(m_state);
  m_state = LoadStationState::Dropped;
  m_failure = why;
  if (m_tcp >= 0) close(m_tcp);
  if (m_udp >= 0) close(m_udp);
  m_tcp = -1;
  m_udp = -1;
}

bool CLoadStation::Connect(std::uint32_t serverHost, std::uint16_t port) {
  m_serverHost = serverHost;
  m_tcp = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  // Answers are dated by their arrival, not by when this loop reads them.
  if (m_tcp < 0 || !EnableReceiveStamps(m_tcp)) {
    Drop("no socket");
    return false;
  }
  // Crossbar bounds the links one address holds: on loopback the stations
  // spread over addresses of their own, as a site's many machines would.
  if (serverHost >> 24 == 127) {
    const sockaddr_in from = Address(kLoopbackFirst + static_cast<std::uint32_t>(m_index) / kStationsPerAddress, 0);
    if (bind(m_tcp, reinterpret_cast<const sockaddr*>(&from), sizeof from) != 0) {
      Drop("cannot bind its loopback address");
      return false;
    }
  }
  const sockaddr_in to = Address(serverHost, port);
  if (connect(m_tcp, reinterpret_cast<const sockaddr*>(&to), sizeof to) != 0 && errno != EINPROGRESS) {
    Drop("connect refused");
    return false;
  }
  m_in.resize(kFirstReceiveBytes);
  m_state = LoadStationState::Connecting;
  return true;
}

void CLoadStation::Queue(std::uint16_t id, std::uint16_t parameter, const void* payload, std::uint32_t bytes) {
  const std::size_t at = m_out.size();
  m_out.resize(at + FrameBytes(FrameForm::Framed, bytes));
  (void)WriteFrame(FrameForm::Framed, MakeIdWord(id, parameter), payload, bytes, m_out.data() + at, m_out.size() - at);
}

bool CLoadStation::Flush() {
  std::size_t sent = 0;
  while (sent < m_out.size()) {
    const ssize_t n = send(m_tcp, m_out.data() + sent, m_out.size() - sent, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
    if (n <= 0) {
      Drop("send failed");
      return false;
    }
    sent += static_cast<std::size_t>(n);
  }
  m_out.erase(m_out.begin(), m_out.begin() + static_cast<std::ptrdiff_t>(sent));
  if (sent > 0) m_lastSentNs = MonotonicNs();
  return true;
}

bool CLoadStation::OnTcpEvent(bool readable, bool writable, CLoadMeasure& measure) {
  if (m_state == LoadStationState::Dropped) return false;
  if (m_state == LoadStationState::Connecting && writable) {
    int error = 0;
    socklen_t length = sizeof error;
    if (getsockopt(m_tcp, SOL_SOCKET, SO_ERROR, &error, &length) != 0 || error != 0) {
      Drop("connect failed");
      measure.Dropped();
      return false;
    }
    const ApplicationIdentityPayload identity{kStationApplicationId, StationVersion()};
    Queue(Id(MessageId::APPLICATION_COMPATIBILITY_REQUEST), 0, &identity, sizeof identity);
    m_state = LoadStationState::Handshake;
  }
  if (readable && !ReadControl(measure)) {
    measure.Dropped();
    return false;
  }
  if (!m_out.empty() && !Flush()) {
    measure.Dropped();
    return false;
  }
  return true;
}

bool CLoadStation::ReadControl(CLoadMeasure& measure) {
  for (;;) {
    if (m_inUsed == m_in.size()) {
      if (m_in.size() >= kMaxReceiveBytes) {
        Drop("a control frame too long");
        return false;
      }
      m_in.resize(std::min(m_in.size() * 2, kMaxReceiveBytes));
    }
    // A read that takes several answers carries the stamp of its last
    // segment: the earlier answers are dated late, never early.
    const ssize_t n = ReceiveStamped(m_tcp, m_in.data() + m_inUsed, m_in.size() - m_inUsed, WallClockLeadNs(),
                                     MonotonicNs(), m_readNs);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
    if (n <= 0) {
      Drop(n == 0 ? "Crossbar closed the link" : "receive failed");
      return false;
    }
    if (m_lastHeardNs != 0 && m_readNs > m_lastHeardNs) measure.CrossbarSilence(m_readNs - m_lastHeardNs, m_index);
    m_lastHeardNs = std::max(m_lastHeardNs, m_readNs);
    m_inUsed += static_cast<std::size_t>(n);
    std::size_t at = 0;
    for (;;) {
      const ReceivedFrame frame = ReadFrame(FrameForm::Framed, m_in.data() + at, m_inUsed - at, kMaxReceiveBytes);
      if (IsFrameError(frame.status)) {
        Drop("a malformed control frame");
        return false;
      }
      if (frame.status != FrameReadStatus::Complete) break;
      OnMessage(frame.id, frame.payload, frame.payloadBytes, measure);
      if (m_state == LoadStationState::Dropped) return false;
      at += frame.frameBytes;
    }
    std::memmove(m_in.data(), m_in.data() + at, m_inUsed - at);
    m_inUsed -= at;
  }
  return true;
}

void CLoadStation::OnMessage(std::uint16_t id, const std::uint8_t* payload, std::uint32_t bytes,
                             CLoadMeasure& measure) {
  if (id == kKeepAliveMessageId) return;
  switch (m_state) {
    case LoadStationState::Handshake:
      if (id == Id(MessageId::APPLICATION_COMPATIBILITY_RESPONSE)) {
        LoginRequestPayload request;
        if (!BuildLoginRequest(kStationClientType, LoadStationName(m_index), kLoadStationPassword, false, 0, request)) {
          Drop("cannot build the login request");
          return;
        }
        Queue(Id(MessageId::CLIENT_LOGIN_REQUEST), 0, &request, sizeof request);
        m_state = LoadStationState::Login;
      }
      return;
    case LoadStationState::Login:
      if (id == Id(MessageId::CLIENT_LOGIN_REJECTED)) {
        Drop("login rejected");
      } else if (id == Id(MessageId::CLIENT_LOGIN_ACCEPTED) && bytes >= sizeof(LoginAcceptedPayload)) {
        LoginAcceptedPayload accepted;
        std::memcpy(&accepted, payload, sizeof accepted);
        m_clientIndex = accepted.clientIndex;
        m_state = LoadStationState::Configuration;
      }
      return;
    case LoadStationState::Configuration:
      if (id == Id(MessageId::CLIENT_AUDIO_SETTINGS) && bytes == sizeof m_audio) {
        std::memcpy(&m_audio, payload, sizeof m_audio);
      } else if (id == Id(MessageId::CONFIGURATION_DATA_SYSTEM_OPTIONS) && bytes >= 2) {
        m_serverAudioPort = GetLe16(payload + offsetof(tagSystemOptions, primaryServerAudioPort));
      } else if (id == Id(MessageId::CLIENT_LOGIN_COMPLETE)) {
        LoginComplete(measure);
      }
      return;
    default:
      if (id == Id(MessageId::CLIENT_STATUS_RESPONSE) && !m_reportsSentNs.empty()) {
        measure.StatusAnswered(m_reportsSentNs.front(), m_readNs);
        m_reportsSentNs.pop_front();
      }
      return;
  }
}

void CLoadStation::LoginComplete(CLoadMeasure& measure) {
  if (m_options.mode == LoadMode::Control) {
    m_state = LoadStationState::Running;
    return;
  }
  const char* error = "";
  m_codec = MakeStationCodec(StreamFromSettings(m_audio), error);
  if (!m_codec) {
    Drop(error);
    return;
  }
  m_frameSamples = m_codec->GetNativeFrameSamples();
  m_blockSamples = m_audio.encodeSampleRateHz / 200;
  m_blocksPerFrame = std::max(1, static_cast<int>(m_codec->GetFrameDuration() / 5));
  m_frame.assign(std::max<std::size_t>(m_frameSamples, 2 * 48000 / 50), 0);
  m_tones = !SampleMarkersSurvive(StreamFromSettings(m_audio), m_frameSamples, m_blockSamples);
  if (m_tones && m_audio.encodeSampleRateHz < kToneMinimumRateHz) {
    Drop("the codec garbles sample markers and its rate is too low for tone markers");
    return;
  }
  if (m_tones) EncodeTonePeriod();
  m_udp = socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  sockaddr_in local{};
  socklen_t length = sizeof local;
  // The path test counts only from the control link's own address.
  if (m_udp < 0 || !EnableReceiveStamps(m_udp) || getsockname(m_tcp, reinterpret_cast<sockaddr*>(&local), &length) != 0) {
    Drop("no audio socket");
    return;
  }
  local.sin_port = 0;
  const sockaddr_in server = Address(m_serverHost, m_serverAudioPort);
  if (bind(m_udp, reinterpret_cast<const sockaddr*>(&local), sizeof local) != 0 ||
      connect(m_udp, reinterpret_cast<const sockaddr*>(&server), sizeof server) != 0) {
    Drop("cannot open the audio socket");
    return;
  }
  if (m_tones) measure.UsesTones();
  m_state = LoadStationState::PathTest;
  SendPathTest();
}

void CLoadStation::EncodeTonePeriod() {
  // A tone stream repeats every period, so its packets are made once: the
  // second period's, from an encoder that has settled into the cycle. Made
  // at each send, 400 Opus stations took the harness's four cores.
  const char* error = "";
  const std::unique_ptr<CAudioCodec> codec = MakeStationCodec(StreamFromSettings(m_audio), error);
  const int frames = kTonePeriodMs / FrameMs();
  const int slot = m_index - m_options.BlockOf(m_index);
  m_tonePackets.assign(static_cast<std::size_t>(frames), {});
  for (int n = 0; codec && n < 2 * frames; ++n) {
    WriteToneFrame(m_frame.data(), m_frameSamples, m_audio.encodeSampleRateHz, slot,
                   static_cast<std::uint64_t>(n) * FrameMs());
    std::uint8_t encoded[CAudioCodec::kMaxPayloadBytes];
    std::size_t length = sizeof encoded;
    (void)codec->Encode(m_frame.data(), m_frameSamples, encoded, length);
    if (n >= frames) m_tonePackets[static_cast<std::size_t>(n - frames)].assign(encoded, encoded + length);
  }
}

void CLoadStation::SendPathTest() {
  std::uint8_t test[2];
  WriteAudioStop(test, m_clientIndex);
  (void)send(m_udp, test, sizeof test, 0);
  ++m_pathTries;
}

void CLoadStation::StartTalking() {
  const int first = m_options.BlockOf(m_index);
  const int end = std::min(first + m_options.Block(), m_options.End());
  for (int other = first; other < end && m_options.Talks(m_index); ++other) {
    if (other == m_index) continue;
    const TalkListenPayload talk{kFirstLabelId + 1 + other};
    Queue(Id(MessageId::DESKSET_TALK_ON), 0, &talk, sizeof talk);
  }
  (void)Flush();
  m_state = LoadStationState::Running;
}

void CLoadStation::OnUdpReadable(CLoadMeasure& measure) {
  std::uint8_t datagram[kMaxAudioDatagramBytes + 1];
  const std::int64_t wallClockLead = WallClockLeadNs();
  for (;;) {
    std::uint64_t arrivedNs = 0;
    const ssize_t n = ReceiveStamped(m_udp, datagram, sizeof datagram, wallClockLead, measure.Now(), arrivedNs);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return;
    if (n == 2 && m_state == LoadStationState::PathTest) {
      measure.Proven();
      m_speakFromNs = measure.Now() + kFirstAudioDelayNs;
      StartTalking();
    } else if (n >= static_cast<ssize_t>(kAudioHeaderBytes) && n <= static_cast<ssize_t>(kMaxAudioDatagramBytes)) {
      Heard(datagram, static_cast<std::uint32_t>(n), arrivedNs, measure);
    }
  }
}

void CLoadStation::Heard(const std::uint8_t* datagram, std::uint32_t bytes, std::uint64_t arrivedNs,
                         CLoadMeasure& measure) {
  if (!m_codec) return;
  const int first = m_options.BlockOf(m_index);
  CAudioSubPacketWalker walker(datagram, bytes);
  AudioSubPacket packet{};
  while (walker.Next(packet)) {
    std::size_t samples = 0;
    (void)m_codec->Decode(packet.frame, packet.frameBytes, m_frame.data(), m_frame.size() * 2, samples);
    if (m_tones) {
      ReadToneFrame(m_frame.data(), samples, m_blockSamples, m_audio.encodeSampleRateHz, [&](int slot) {
        const int talker = first + slot;
        if (talker != m_index) measure.HeardTone(m_index, talker, arrivedNs);
      });
      continue;
    }
    const std::uint32_t garbled = ReadMarkerFrame(m_frame.data(), samples, m_blockSamples, [&](int slot, std::uint16_t marker) {
      const int talker = first + slot;
      if (talker == m_index) return;
      measure.Heard(m_index, talker, marker, arrivedNs);
    });
    measure.Garbled(garbled);
  }
}

void CLoadStation::OnSecond(std::uint64_t nowNs, CLoadMeasure& measure) {
  // Crossbar closes a link after 3,500 ms without a frame: a login it is
  // slow to answer must not leave the link silent.
  if (m_state == LoadStationState::Dropped || m_state < LoadStationState::Handshake) return;
  if (m_state == LoadStationState::PathTest) {
    if (m_pathTries >= kPathTries) {
      Drop("no answer to the path test");
      measure.Dropped();
      return;
    }
    SendPathTest();
  }
  if (m_out.empty() && nowNs >= m_lastSentNs + kKeepAliveNs) {
    std::uint8_t frame[kFrameOverheadBytes];
    const std::size_t bytes = WriteKeepAliveFrame(kKeepAliveTimeoutMs, frame, sizeof frame);
    m_out.insert(m_out.end(), frame, frame + bytes);
  }
  if (!m_out.empty() && !Flush()) measure.Dropped();
}

void CLoadStation::SendDueReports(std::uint64_t nowNs, CLoadMeasure& measure) {
  if (!m_reportClock.Started()) {
    // Each station at a phase of its own, as panels are: not all in one burst.
    const std::uint64_t periodNs = 1000000000ull / static_cast<std::uint64_t>(m_options.statusPerSecond);
    m_reportClock.Start(nowNs, StationPhaseNs(m_index, periodNs), periodNs, 0);
  }
  const std::uint64_t due = m_reportClock.TakeDue(nowNs);
  if (due == 0) return;
  StatusReportPayload report{};
  report.batteryLevel = 255;
  report.batteryState = 255;
  // The send time is read here: a loop sending for many stations would
  // otherwise date the last of them too early.
  const std::uint64_t sentNs = MonotonicNs();
  for (std::uint64_t n = 0; n < due; ++n) {
    Queue(Id(MessageId::CLIENT_STATUS_REPORT), 0, &report, sizeof report);
    m_reportsSentNs.push_back(sentNs);
    measure.StatusSent(sentNs);
  }
  if (!Flush()) measure.Dropped();
}

void CLoadStation::OnTick(std::uint64_t nowNs, CLoadMeasure& measure) {
  if (m_state != LoadStationState::Running) return;
  SendDueReports(nowNs, measure);
  if (m_state != LoadStationState::Running || m_options.mode != LoadMode::Audio || !m_codec || nowNs < m_speakFromNs ||
      !m_options.Talks(m_index))
    return;
  if (!m_clock.Started()) {
    const std::uint64_t periodNs = static_cast<std::uint64_t>(m_blocksPerFrame) * kBlockNs;
    m_clock.Start(m_speakFromNs, StationPhaseNs(m_index, periodNs), periodNs,
                  StationClockPpm(m_index, m_options.clockPpm));
  }
  const std::uint64_t due = m_clock.TakeDue(nowNs);
  // A late loop catches up 20 ms of audio, no more: a burst of every frame
  // missed would make it later still (and flood Crossbar), until the
  // keep-alives fall so far behind that Crossbar closes the links.
  // Crossbar's receive ring starts playing once it holds more than the
  // jitter buffer and keeps whatever a burst brought beyond it: a stream
  // whose first frames came in a late loop's burst would carry that
  // lateness of ours in every marker's latency to the end of the run. So
  // its first frames go out on time only, as a station's sound card would
  // pace them; the frames a late loop missed are left out, not sent late.
  const std::uint64_t most =
      m_framesSent < kOnTimeFrames ? 1 : static_cast<std::uint64_t>(std::max(1, kMostBlocksAtOnce / m_blocksPerFrame));
  const std::uint64_t send = std::min(due, most);
  measure.SkippedFrames(due - send);
  for (std::uint64_t n = 0; n < send; ++n) SendFrame(measure);
}

void CLoadStation::SendFrame(CLoadMeasure& measure) {
  if (m_framesSent < kOnTimeFrames) ++m_framesSent;
  const int slot = m_index - m_options.BlockOf(m_index);
  bool marked = true;
  std::uint8_t encoded[CAudioCodec::kMaxPayloadBytes];
  const std::uint8_t* packet = encoded;
  std::size_t length = sizeof encoded;
  if (m_tones) {
    const std::vector<std::uint8_t>& cycled = m_tonePackets[m_streamMs % kTonePeriodMs / FrameMs()];
    packet = cycled.data();
    length = cycled.size();
    marked = ToneBurstBegins(m_streamMs);
    m_marker = ToneBurstNumber(m_streamMs);
    m_streamMs += FrameMs();
  } else {
    m_marker = static_cast<std::uint16_t>(m_marker % kMaxMarker + 1);
    WriteMarkerFrame(m_frame.data(), m_frameSamples, m_blockSamples, slot, m_marker);
    (void)m_codec->Encode(m_frame.data(), m_frameSamples, encoded, length);
  }
  CAudioDatagramWriter writer(m_clientIndex);
  if (!writer.AddFrame(m_packetId++, packet, static_cast<std::uint16_t>(length))) return;
  const std::uint32_t bytes = writer.Finish();
  const int first = m_options.BlockOf(m_index);
  // The send time is read here, not taken from the tick: a loop sending for
  // many stations would otherwise date the last of them too early.
  if (marked) measure.Sent(m_index, m_marker, MonotonicNs(), std::min(m_options.Block(), m_options.End() - first) - 1);
  (void)send(m_udp, writer.Data(), bytes, 0);
}

}  // namespace orun
