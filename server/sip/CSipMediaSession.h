#pragma once
// One connected SIP call of a client: the call's RTP session against the
// client session's rings. What the far end says is decoded into the receive
// ring (the mixer's input of this client); the mix in the send ring is
// encoded and sent one frame per frame duration, on absolute deadlines
// (one frame per pass to catch up). Digits go both ways as RFC 4733
// events; silence is kept alive with empty packets; no RTP for the
// time-out ends the call.
//
// Each pass waits on the RTP socket and the client's wake descriptor until
// the next deadline (frame, digit step, timers). One wake a frame: while the
// far end's packets flow, a frame goes out in the pass that reads the far
// end's packet when that comes within kSendWindowMs of the frame's deadline
// (early only when the frame is already in the send ring). The deadlines
// follow a far end that sends one packet a frame: at once during silence,
// and in a talk spurt only later, by a millisecond a frame, a frame at most.
// The 100 ms tick and RTCP ride on the frame passes.
//
// Threads: the SIP client's thread only; it owns the RTP session.
#include <cstdint>

#include "common/log/CTraceThrottle.h"
#include "common/net/CRtpSession.h"
#include "server/sip/CDialSequence.h"
#include "server/sip/CSipKeyPresses.h"
#include "server/sip/SessionDescription.h"

namespace orun {

struct SipClientState;
class CClientSession;
class CAudioCodec;

class CSipMediaSession {
 public:
  static constexpr std::uint64_t kAnswerSoundDelayMs = 500;
  static constexpr std::uint64_t kFirstKeepAliveMs = 100;
  static constexpr std::uint64_t kKeepAliveMs = 3000;
  static constexpr std::uint64_t kVoiceHoldMs = 60;
  static constexpr std::uint64_t kTickMs = 100;
  static constexpr std::uint64_t kSendWindowMs = 5;
  static constexpr std::uint64_t kStatisticsMs = 1000;
  static constexpr std::uint8_t kComfortNoise = 13;

  explicit CSipMediaSession(SipClientState& state);
  ~CSipMediaSession();
  CSipMediaSession(const CSipMediaSession&) = delete;
  CSipMediaSession& operator=(const CSipMediaSession&) = delete;

  // Runs the call that came up by activation until it ends, then tears it down.
  void Run(int activation);

 private:
  bool Open(int activation, std::uint64_t nowMs);
  bool AddSdpDestination();
  void Pass(std::uint64_t nowMs);
  // True when it read a packet of the far end.
  bool Receive(std::uint64_t nowMs);
  // Whether the frame due goes out in this pass (arrived: the far end's packet came in it).
  bool IsSendDue(std::uint64_t nowMs, bool arrived);
  bool IsFrameWaiting();
  void AlignWithFarEnd(std::uint64_t nowMs);
  bool IsFarEndRegular() const;
  bool IsFarEndFlowing(std::uint64_t nowMs) const;
  void OnFirstPacket(const ReceivedRtpPacket& received);
  void Send(std::uint64_t nowMs);
  void ReportVoice(std::uint64_t nowMs);
  void FollowInterfaceActivation(std::uint64_t nowMs);
  void Tick(std::uint64_t nowMs);
  void EndCall();
  std::uint32_t ResumeFillMs() const;
  void Teardown();
  std::uint64_t NextDueMs(std::uint64_t nowMs) const;

  SipClientState& m_state;
  CClientSession& m_session;
  const char* m_name;
  int m_activation = 0;
  SdpChoice m_choice;
  CRtpSession m_rtp;
  CDialSequence m_dial;
  CSipKeyPresses m_keys;
  CTraceThrottle m_unexpectedPayloadTrace;  // one line per interval, with the count
  CAudioCodec* m_codec = nullptr;
  std::uint32_t m_frameMs = 20;
  std::uint32_t m_frameBytes = 0;
  std::uint32_t m_increment = 0;
  std::uint8_t m_keepAlivePayloadType = 121;
  bool m_keepAlive = false;
  bool m_destinationKnown = false;
  bool m_firstPacket = true;
  bool m_inSilence = true;
  bool m_voice = false;
  bool m_activationDigitSent = false;
  std::uint64_t m_rtpTimeoutMs = 0;  // 0: none
  std::uint64_t m_rtpDeadlineMs = 0;
  std::uint64_t m_nextSendMs = 0;
  std::uint64_t m_keepAliveDueMs = 0;
  std::uint64_t m_lastAudioMs = 0;
  std::uint64_t m_lastArrivalMs = 0;      // 0: none yet
  std::uint64_t m_previousArrivalMs = 0;  // the one before, 0: none
  std::uint64_t m_lastSendMs = 0;         // the last frame's pass
  std::uint64_t m_slewMs = 0;             // how much later this talk spurt's frames go
  std::uint64_t m_answerDueMs = 0;  // 0: not running
  std::uint64_t m_voiceOnDueMs = 0;
  std::uint64_t m_voiceOffDueMs = 0;
  std::uint64_t m_tickDueMs = 0;
  std::uint64_t m_statisticsDueMs = 0;
  std::uint8_t m_frame[4096];
  std::uint8_t m_encoded[kRtpMaxPacketBytes];
};

}  // namespace orun
