#pragma once
// One station of the load harness: its control link (handshake, login,
// configuration, keep-alives, talk requests, status reports, each timed to
// its answer: Crossbar answers every report, in order) and its UDP
// audio socket (path test, marker frames out, mixed frames in), driven by
// the harness's epoll loop. Nothing here blocks: sockets are non-blocking
// and every step is a reaction to readable data or a tick.
//
// Threads: the harness's one thread.
#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

#include "common/codec/CAudioCodec.h"
#include "common/records/ClientRecords.h"
#include "tools/load/CStationClock.h"
#include "tools/load/LoadOptions.h"

namespace orun {

class CLoadMeasure;

enum class LoadStationState : std::uint8_t {
  Waiting,        // not connected yet
  Connecting,     // TCP connect in progress
  Handshake,      // compatibility request sent
  Login,          // login request sent
  Configuration,  // accepted; reading up to the end of the login block
  PathTest,       // audio mode: path test sent, no answer yet
  Running,        // logged in (and, in audio mode, talking)
  Dropped,        // the link ended or failed
};

class CLoadStation {
 public:
  CLoadStation(int index, const LoadRunOptions& options);
  ~CLoadStation();
  CLoadStation(const CLoadStation&) = delete;
  CLoadStation& operator=(const CLoadStation&) = delete;

  int Index() const { return m_index; }
  LoadStationState State() const { return m_state; }
  bool IsSettling() const { return m_state >= LoadStationState::Connecting && m_state < LoadStationState::Running; }
  int TcpFd() const { return m_tcp; }
  int UdpFd() const { return m_udp; }
  const char* Failure() const { return m_failure; }
  // The step the station was at when it dropped.
  const char* DroppedAt() const { return m_droppedAt; }

  // Starts the non-blocking connect; false when it failed at once.
  bool Connect(std::uint32_t serverHost, std::uint16_t port);
  // Readiness of the control link; false when the station dropped.
  bool OnTcpEvent(bool readable, bool writable, CLoadMeasure& measure);
  bool WantsTcpOutput() const { return !m_out.empty() || m_state == LoadStationState::Connecting; }
  void OnUdpReadable(CLoadMeasure& measure);
  // Once a second: keep-alives (from the first request on, as a station's
  // link sends them from its start), path test retries.
  void OnSecond(std::uint64_t nowNs, CLoadMeasure& measure);
  // Often (every millisecond or so) while running: the status reports and,
  // in audio mode, the marker frames that came due on the station's own clocks.
  void OnTick(std::uint64_t nowNs, CLoadMeasure& measure);

 private:
  void Drop(const char* why);
  void Queue(std::uint16_t id, std::uint16_t parameter, const void* payload, std::uint32_t bytes);
  bool Flush();
  bool ReadControl(CLoadMeasure& measure);
  void OnMessage(std::uint16_t id, const std::uint8_t* payload, std::uint32_t bytes, CLoadMeasure& measure);
  void LoginComplete(CLoadMeasure& measure);
  void SendPathTest();
  void StartTalking();
  void SendFrame(CLoadMeasure& measure);
  void SendDueReports(std::uint64_t nowNs, CLoadMeasure& measure);
  void EncodeTonePeriod();
  int FrameMs() const { return m_blocksPerFrame * 5; }
  // arrivedNs: when the kernel queued the datagram (monotonic).
  void Heard(const std::uint8_t* datagram, std::uint32_t bytes, std::uint64_t arrivedNs, CLoadMeasure& measure);

  const int m_index;
  const LoadRunOptions& m_options;
  LoadStationState m_state = LoadStationState::Waiting;
  const char* m_failure = "";
  const char* m_droppedAt = "";
  int m_tcp = -1;
  int m_udp = -1;
  std::uint32_t m_serverHost = 0;
  std::uint16_t m_serverAudioPort = 0;
  std::uint16_t m_clientIndex = 0;
  tagAudioSettings m_audio{};
  std::unique_ptr<CAudioCodec> m_codec;
  std::size_t m_frameSamples = 0;
  std::size_t m_blockSamples = 0;
  int m_blocksPerFrame = 1;
  std::vector<std::int16_t> m_frame;  // one frame, spoken or heard
  std::vector<std::uint8_t> m_in;     // control bytes received, not yet parsed
  std::size_t m_inUsed = 0;
  std::vector<std::uint8_t> m_out;    // control bytes not yet sent
  std::uint64_t m_lastSentNs = 0;
  std::uint64_t m_lastHeardNs = 0;  // the kernel's stamp of the last bytes from Crossbar; 0: none yet
  int m_pathTries = 0;
  std::uint16_t m_packetId = 1;
  std::uint16_t m_marker = 0;
  std::uint32_t m_framesSent = 0;  // counted only while the stream is young
  CStationClock m_reportClock;               // the status reports' own pace and phase
  std::deque<std::uint64_t> m_reportsSentNs;  // reports not answered yet, oldest first
  std::uint64_t m_readNs = 0;                 // when the bytes being parsed arrived
  std::uint64_t m_speakFromNs = 0;  // no audio before this time
  CStationClock m_clock;
  bool m_tones = false;           // the codec garbles sample markers: tone markers instead
  std::uint64_t m_streamMs = 0;   // audio sent so far (tone markers)
  std::vector<std::vector<std::uint8_t>> m_tonePackets;  // one period of the tone stream, frame by frame
};

}  // namespace orun
