/*
 * Carries the audio of one connected SIP call between the RTP socket and the session's ring
 * buffers. Run opens the RTP side, repeats a pass and a wait until the call is to end, and tears
 * down whether or not the opening worked. A pass receives what has arrived, sends a frame when one
 * is due and serves the timers; NextDueMs then says how long to wait. The optional timers use 0
 * for not running. A step that wants the call to end calls EndCall, which only sets a request.
 */
#include "server/sip/CSipMediaSession.h"

#include <algorithm>

#include "common/codec/AudioCodecTable.h"
#include "common/codec/CAudioCodec.h"
#include "common/log/ActivityLog.h"
#include "common/log/Trace.h"
#include "common/records/ClientTypes.h"
#include "common/records/RecordFields.h"
#include "platform/CWakeFd.h"
#include "platform/Clock.h"
#include "platform/LocalTime.h"
#include "server/config/CConfigurationData.h"
#include "server/session/CClientSession.h"
#include "server/channel/CClientStatistics.h"
#include "server/session/CSessionTables.h"
#include "server/services/ISipPortStatus.h"
#include "server/sip/SipClientState.h"

namespace orun {
namespace {

constexpr int kSipDeactivationOnTalkSelector = 2;
constexpr int kG722 = 2;

// The statistics record holds addresses as the wire does (x86 is little-endian).
std::uint32_t NetworkOrder(std::uint32_t addressHost) { return __builtin_bswap32(addressHost); }

std::string Address(const IpAddressRecord& address) {
  const std::uint32_t a = address.AddressHost();
  return std::to_string(a >> 24) + "." + std::to_string((a >> 16) & 0xFF) + "." + std::to_string((a >> 8) & 0xFF) +
         "." + std::to_string(a & 0xFF) + ":" + std::to_string(address.PortHost());
}

}  // namespace

// m_name points into the label's own text, so state must outlive this object and its label name
// must not change during the call.
CSipMediaSession::CSipMediaSession(SipClientState& state)
    : m_state(state),
      m_session(*state.session),
      m_name(state.label.labelName.c_str()),
      m_keys(*state.services.configuration, *state.session, NarrowFieldToString(state.label.sip.autoAnswerAccessCode),
             state.label.labelName) {}

CSipMediaSession::~CSipMediaSession() = default;

void CSipMediaSession::Run(int activation) {
  if (Open(activation, MonotonicMs())) {
    // The wake descriptor is read, and the call's state looked at, only
    // after it woke the wait (the handler signals it at every event): not
    // a system call and a lock for every packet.
    bool woken = true;
    while (!m_state.ShouldLeaveCall()) {
      if (woken) {
        // Cleared before the state is read: an event signalled in between then wakes the next
        // wait. The other way round it could be wiped unseen.
        m_state.wake.Clear();
        if (!m_state.agent.Handler()->Connected()) break;
      }
      Pass(MonotonicMs());
      const std::uint64_t now = MonotonicMs();
      const std::uint64_t due = NextDueMs(now);
      woken = false;
      // EndCall may have been called in this pass; without the second test the call would linger
      // until the next deadline.
      if (due > now && !m_state.ShouldLeaveCall())
        woken = WaitForSocket(m_rtp.RtpHandle(), SocketInterest::Input, &m_state.wake, nullptr,
                              static_cast<int>(due - now)) == SocketWait::Woken;
    }
  }
  Teardown();
}

bool CSipMediaSession::Open(int activation, std::uint64_t nowMs) {
  m_activation = activation;
  const SipLabelSettings& label = m_state.label;
  const tagSipClientOptions& sip = label.sip;
  CResiprocateHandler& handler = *m_state.agent.Handler();
  std::string displayName;
  std::string user;
  m_state.agent.GetRemoteParty(displayName, user);
  if (IsSipTrunkType(label.clientType) && !displayName.empty()) m_session.SetCallerId(displayName, user);
  // These two activations dial the label's stored sequence, unless the session already has a dial
  // string, which comes first.
  if (activation == 3 || activation == 4) {
    const std::string dial = NarrowFieldToString(sip.autoDialSequence);
    if (!dial.empty() && m_session.DialString().empty()) m_session.SetDialString(dial);
  }
  if (activation == 1) m_answerDueMs = nowMs + kAnswerSoundDelayMs;
  m_keys.Start(nowMs);
  m_session.OnActivated();

  m_choice = handler.Choice();
  const std::uint16_t rtpPort = handler.LocalRtpPort();
  if (IsSipTrunkType(label.clientType)) {
    // Recorded before the RTP socket is opened, so it is paired with the disconnect that Teardown
    // records even when Open fails.
    if (m_state.services.statistics) {
      if (label.clientType == 104 && m_choice.remoteAddress != 0)
        m_state.services.statistics->SetClientIdentity(m_state.client, NetworkOrder(m_choice.remoteAddress), 0);
      m_state.services.statistics->RecordClientConnect(m_state.client, CalendarTimeNow());
    }
    (void)m_state.services.configuration->SetLastConnectTime(m_state.client, 0);
  }
  (void)m_session.CreateAudioCodec(m_choice.codecNumber, static_cast<std::uint32_t>(m_choice.clockRate));
  // Can be null. The frame figures below then fall back to 20 ms and 0 bytes, and Send does not
  // encode.
  m_codec = m_session.Audio().Codec();
  // The RTP clock: G.722 keeps 8 kHz timestamps unless the label asks for 16.
  std::uint32_t clockKhz = static_cast<std::uint32_t>(m_choice.clockRate) / 1000;
  // A G.722 choice at 16,000 Hz gives 16, which becomes 8 without the flag, so a 20 ms frame then
  // moves the timestamp by 160 and not 320.
  if (m_choice.codecNumber == kG722 && !(sip.flags & kUse16KhzForG722Timestamp)) clockKhz = 8;
  if (clockKhz == 0) clockKhz = 8;
  if (!m_rtp.Open(m_state.services.ownAddressHost, rtpPort, clockKhz * 1000)) {
    ISipPortStatus* status = m_state.services.portStatus;
    if (status && status->IsTelephoneInterfaceUp()) status->SetSIPPortStatus(m_state.client, SipPortStatus::Idle);
    LogActivity("[%s]: SIP Client Session Deactivation due to RTP Error ... Source Port %d, Error: '%s'", m_name,
                rtpPort, m_rtp.ErrorText());
    return false;
  }
  const char* codecName = GetAudioCodecName(m_choice.codecNumber, 0);
  const int khz = m_choice.clockRate / 1000;
  // Without a destination from here, no audio is sent until the far end's first packet shows where
  // it is; OnFirstPacket then sets m_destinationKnown.
  if ((sip.flags & kSipUseSdpForRtpDestination) && m_choice.remoteAddress != 0) {
    const IpAddressRecord destination = IpAddressRecord::FromHost(m_choice.remoteAddress, m_choice.remoteRtpPort);
    m_rtp.SetDestination(destination);
    LogActivity("[%s]: SIP Client Session Activation ...  Selected Codec: %s @ %d KHz, RTP Source Port: %d, "
                "RTP Destination IP Address: %s",
                m_name, codecName, khz, rtpPort, Address(destination).c_str());
    m_destinationKnown = true;
  } else {
    LogActivity("[%s]: SIP Client Session Activation ...  Selected Codec: %s @ %d KHz, RTP Source Port: %d, "
                "RTP Destination IP Address: <TDB from first RTP packet>",
                m_name, codecName, khz, rtpPort);
  }
  m_frameMs = m_codec ? m_codec->GetFrameDuration() : 20;
  if (m_frameMs == 0) m_frameMs = 20;
  m_frameBytes = m_codec ? m_codec->GetNativeFrameBytes() : 0;
  m_increment = clockKhz * m_frameMs;
  m_rtp.SetDefaultPayloadType(static_cast<std::uint8_t>(m_choice.selectedPayloadType));
  m_rtp.SetDefaultMark(false);
  m_rtp.SetDefaultTimestampIncrement(m_increment);
  m_dial.Configure(m_choice.telephoneEventPayloadType, static_cast<std::uint16_t>(clockKhz));

  if (CPacketRingBuffer* ring = m_session.Audio().ReceiveRing()) {
    // With 20 ms frames and a resume fill of 60 ms, output starts again at 60 ms and the maximum
    // is 80 ms.
    ring->SetResumeFill(ResumeFillMs());
    ring->SetMaximumFill(ResumeFillMs() + m_frameMs);
  }
  if (CPacketRingBuffer* ring = m_session.Audio().SendRing()) ring->SetMinimumFill(m_frameBytes);

  m_keepAlive = sip.rtpKeepAliveMethod == 1;
  m_keepAlivePayloadType = sip.rtpKeepAlivePayloadType;
  m_rtpTimeoutMs = static_cast<std::uint64_t>(sip.rtpTimeoutSeconds) * 1000;
  m_rtpDeadlineMs = nowMs + m_rtpTimeoutMs;
  // The first frame is due at once, and starting in silence gives the first audio packet the
  // marker bit.
  m_nextSendMs = nowMs;
  m_inSilence = true;
  m_keepAliveDueMs = nowMs + kFirstKeepAliveMs;
  m_firstPacket = true;
  m_activationDigitSent = false;
  m_tickDueMs = nowMs + kTickMs;
  m_statisticsDueMs = nowMs + kStatisticsMs;
  return true;
}

// Runs one round of the call. Receive comes before the send test, because a packet from the far
// end can pull the next frame forward or shift its deadline.
void CSipMediaSession::Pass(std::uint64_t nowMs) {
  // Read and reported on the tick's passes and the report's, not every frame's.
  if (nowMs >= m_tickDueMs || nowMs >= m_rtp.NextReportDueMs()) m_rtp.ServiceRtcp(nowMs);
  if (m_answerDueMs != 0 && nowMs >= m_answerDueMs) {
    m_session.PlayAnswerSound();
    m_answerDueMs = 0;
  }
  CAccessCode& access = m_keys.AccessCode();
  if (!access.IsAwaited()) m_session.UpdateSelectorActivation();
  const bool arrived = Receive(nowMs);
  if (!m_dial.IsDialling() && m_session.HasDialString()) {
    // The string is taken over once and then emptied, so that it is not dialled again on a later
    // pass.
    m_dial.Start(m_session.DialString(), nowMs);
    m_session.SetDialString("");
  }
  if (m_dial.IsDialling()) m_dial.Step(nowMs, m_rtp);
  if (IsSendDue(nowMs, arrived)) Send(nowMs);
  ReportVoice(nowMs);
  FollowInterfaceActivation(nowMs);
  if (m_session.IsDisconnectRequested()) {
    m_session.ClearDisconnectRequest();
    EndCall();
  }
  if (nowMs >= m_tickDueMs) Tick(nowMs);
  if (access.HasExpired(nowMs)) EndCall();
}

bool CSipMediaSession::Receive(std::uint64_t nowMs) {
  bool read = false;
  bool audio = false;
  bool voice = false;
  // Read once for the whole batch: when a key in it completes the code, audio behind that key in
  // the same batch is still dropped.
  const bool accessAwaited = m_keys.AccessCode().IsAwaited();
  ReceivedRtpPacket received;
  while (m_rtp.ReceiveNext(&received)) {
    read = true;
    if (m_firstPacket) OnFirstPacket(received);
    const RtpPacketView& packet = received.packet;
    if (packet.payloadType == m_choice.telephoneEventPayloadType && m_choice.telephoneEventPayloadType >= 0) {
      m_keys.OnPayload(packet.payload, static_cast<int>(packet.payloadBytes), nowMs);
    } else if (packet.payloadType == m_choice.selectedPayloadType) {
      // Audio that comes before the code is neither decoded nor counted, but it still puts off the
      // RTP timeout below.
      if (accessAwaited) continue;
      m_state.bytesReceived += static_cast<std::uint32_t>(packet.payloadBytes);
      // DecodeFrame has to stand left of the ||: with voice first, the frames after the first
      // voiced one would not be decoded.
      voice = m_session.Audio().DecodeFrame(packet.payload, packet.payloadBytes) != 0 || voice;
      audio = true;
    } else if (packet.payloadType == m_keepAlivePayloadType) {
      // a keep-alive carries nothing
    } else if (packet.payloadType == kComfortNoise) {
      if (packet.payloadBytes > 0)
        TraceInfo(TraceCode(kTraceSipClient), "Received Comfort Noise Payload ... Noise Level: -%ddBov",
                  packet.payload[0]);
    } else if (std::uint32_t times = 0; m_unexpectedPayloadTrace.Note(static_cast<std::uint32_t>(nowMs), times)) {
      // A peer sending a type we did not agree on sends it in every packet.
      TraceWarning(TraceCode(kTraceSipClient),
                   "ERROR: Unexpected payload type: %d (Packet Length: %d) ... Occurrences: %u", packet.payloadType,
                   static_cast<int>(packet.payloadBytes), times);
    }
  }
  if (read) {
    m_previousArrivalMs = m_lastArrivalMs;
    m_lastArrivalMs = nowMs;
  }
  if (read || m_rtp.TakeInvalidPacketSeen()) {
    // Invalid packets put the deadline off as well, though they do not count as an arrival.
    m_rtpDeadlineMs = nowMs + m_rtpTimeoutMs;
  } else if (m_rtpTimeoutMs != 0 && nowMs >= m_rtpDeadlineMs) {
    TraceWarning(TraceCode(kTraceSipClient), "[%s]: SIP session terminated due to no RTP packets ... RTP Timeout: %d",
                 m_name, static_cast<int>(m_rtpTimeoutMs / 1000));
    EndCall();
  }
  if (audio) {
    m_voice = (m_state.label.sip.flags & kSipUseRtpPacketsForVoiceActivityDetection) ? true : voice;
    m_lastAudioMs = nowMs;
  } else if (m_voice && nowMs > m_lastAudioMs + kVoiceHoldMs) {
    m_voice = false;
  }
  return read;
}

// Sends at the deadline, or up to kSendWindowMs before it when a far-end packet has just come and
// a whole frame waits, so that one wake serves both directions. With a window of 4 and a deadline
// at 1020, a packet at 1016 takes the frame with it and one at 1015 does not.
bool CSipMediaSession::IsSendDue(std::uint64_t nowMs, bool arrived) {
  if (nowMs >= m_nextSendMs) return true;
  if (!arrived) return false;
  if (nowMs + kSendWindowMs >= m_nextSendMs && IsFrameWaiting()) return true;
  // The far end's packet came but the frame cannot go with it.
  if (IsFarEndRegular()) AlignWithFarEnd(nowMs);
  // Tested again because AlignWithFarEnd may have moved the deadline to just before now.
  return nowMs >= m_nextSendMs;
}

void CSipMediaSession::AlignWithFarEnd(std::uint64_t nowMs) {
  if (m_inSilence) {
    // Nothing but silence goes out, so the deadlines move at once: this
    // packet falls just after one. No two frames' passes come closer than
    // half a frame, so the frames keep their count and the timestamps
    // their pace.
    std::uint64_t next = nowMs - kSendWindowMs / 2;
    // Take a window of 4, 20 ms frames and a packet at 1000, so next is 998. After a send at 985
    // the limit is 995, so 998 stands and a frame goes now; after one at 990 the limit is 1000 and
    // next becomes 1018.
    if (next < m_lastSendMs + m_frameMs / 2) next += m_frameMs;
    m_nextSendMs = next;
    m_slewMs = 0;
  } else if (m_slewMs < m_frameMs) {
    // In a talk spurt the frames only go later, a millisecond a frame and a
    // frame in all: a later read never finds the send ring short, and the
    // delay it adds is bounded.
    ++m_nextSendMs;
    ++m_slewMs;
  }
}

bool CSipMediaSession::IsFrameWaiting() {
  // A frame goes early only when it is whole in the ring: reading a ring the
  // mixer is still filling would end the talk spurt.
  CPacketRingBuffer* ring = m_session.Audio().SendRing();
  return ring != nullptr && m_frameBytes != 0 && !ring->IsOutputStopped() && ring->GetFillLevel() >= m_frameBytes;
}

bool CSipMediaSession::IsFarEndRegular() const {
  // One packet a frame, as ours go: a far end with other packet times never moves the deadlines.
  const std::uint64_t interval = m_lastArrivalMs - m_previousArrivalMs;
  // Zero in m_previousArrivalMs means fewer than two arrivals so far. With 20 ms frames and a
  // window of 4, intervals from 16 to 24 ms pass. The window is added on the left because
  // subtracting it from the frame could wrap in unsigned arithmetic.
  return m_previousArrivalMs != 0 && interval + kSendWindowMs >= m_frameMs && interval <= m_frameMs + kSendWindowMs;
}

bool CSipMediaSession::IsFarEndFlowing(std::uint64_t nowMs) const {
  return m_lastArrivalMs != 0 && nowMs < m_lastArrivalMs + m_frameMs + kSendWindowMs;
}

void CSipMediaSession::OnFirstPacket(const ReceivedRtpPacket& received) {
  // The session has latched to the sender; say what it replaced.
  const std::string from = Address(received.from);
  if (received.previousDestination.isInet && !(received.previousDestination == received.from)) {
    TraceInfo(TraceCode(kTraceSipClient), "[%s]: Deleting SDP configured RTP Destination ... IP Address: %s", m_name,
              Address(received.previousDestination).c_str());
    TraceInfo(TraceCode(kTraceSipClient),
              "[%s]: Using first received RTP packet to set RTP Destination ... IP Address: %s", m_name, from.c_str());
  } else if (!received.previousDestination.isInet) {
    LogActivity("[%s]: Setting RTP Destination from first RTP Packet ... RTP Destination IP Address: %s", m_name,
                from.c_str());
  }
  m_firstPacket = false;
  m_destinationKnown = true;
}

void CSipMediaSession::Send(std::uint64_t nowMs) {
  // Counted from the old deadline, not from now, so a late pass does not slow the stream: the
  // following frames come due sooner and catch up.
  m_nextSendMs += m_frameMs;
  m_lastSendMs = nowMs;
  CPacketRingBuffer* ring = m_session.Audio().SendRing();
  const bool dialling = m_dial.IsDialling();
  if (ring && m_codec && m_frameBytes != 0 && m_frameBytes <= sizeof m_frame && ring->HasMinimumFill()) {
    if (ring->GetFillLevel() < m_frameBytes) return;
    std::uint32_t got = m_frameBytes;
    ring->Read(m_frame, got);
    if (got < m_frameBytes) return;  // the ring's output stopped meanwhile
    std::size_t encoded = sizeof m_encoded;
    // got is in bytes and Encode takes 16-bit samples: 320 bytes make 160.
    m_codec->Encode(m_frame, got / 2, m_encoded, encoded);
    // Taken before the flag is cleared, so the marker goes on the first packet after silence.
    const bool marker = m_inSilence;
    if (m_inSilence) {
      TraceInfo(TraceCode(kTraceSipClient), "[%s] : Resuming transmission after silence", m_name);
      m_inSilence = false;
    }
    // While digits are being dialled, audio is still read and encoded but not sent, which keeps
    // the send ring from filling up.
    if (!dialling) {
      if (m_destinationKnown) {
        if (!m_rtp.SendPacket(m_encoded, static_cast<int>(encoded), static_cast<std::uint8_t>(m_choice.selectedPayloadType), marker,
                              m_increment))
          TraceError(TraceCode(kTraceSipClient), "Send Packet Error");
      } else {
        // The timestamp moves on without a packet, so it matches the time passed once a
        // destination is known.
        m_rtp.IncrementTimestampDefault();
      }
    }
    m_state.bytesSent += static_cast<std::uint32_t>(encoded);
    return;
  }
  if (!m_inSilence) {
    TraceInfo(TraceCode(kTraceSipClient), "[%s] : No audio to transmit", m_name);
    m_inSilence = true;
    m_slewMs = 0;
    m_keepAliveDueMs = nowMs + kKeepAliveMs;
  }
  if (dialling) return;
  if (m_keepAlive && m_destinationKnown && nowMs >= m_keepAliveDueMs) {
    if (!m_rtp.SendPacket(nullptr, 0, m_keepAlivePayloadType, false, m_increment))
      TraceError(TraceCode(kTraceSipClient), "[%s]: '%s' sending NOOP packet", m_name, m_rtp.ErrorText());
    m_keepAliveDueMs = nowMs + kKeepAliveMs;
  } else {
    // Silent frames move the timestamp too, so the next packet shows the far end how long the gap
    // was.
    m_rtp.IncrementTimestamp(m_increment);
  }
}

// Brings the shared table in line with m_voice after the label's delays. With an on-time of 200 ms
// and voice first seen at 1000, the table is set by the first pass from 1200 on; if voice stops at
// 1100, the last branch clears the timer and the wait begins anew.
void CSipMediaSession::ReportVoice(std::uint64_t nowMs) {
  CSessionTables* tables = m_state.services.tables;
  if (tables == nullptr) return;
  const bool active = tables->IsClientVoiceActive(m_state.client);
  const tagSipClientOptions& sip = m_state.label.sip;
  if (m_voice && !active) {
    m_voiceOffDueMs = 0;
    // With an on-time of 0 voice is not reported at all, whereas an off-delay of 0 below reports
    // its end at once.
    if (sip.voiceActivityDetectionTimeMs == 0) return;
    if (m_voiceOnDueMs == 0) m_voiceOnDueMs = nowMs + sip.voiceActivityDetectionTimeMs;
    if (nowMs < m_voiceOnDueMs) return;
    m_voiceOnDueMs = 0;
    tables->SetClientVoiceActivity(m_state.client, m_session.LabelId(), true);
  } else if (!m_voice && active) {
    m_voiceOnDueMs = 0;
    if (sip.voiceActivityDetectionOffDelayMs != 0) {
      if (m_voiceOffDueMs == 0) m_voiceOffDueMs = nowMs + sip.voiceActivityDetectionOffDelayMs;
      if (nowMs < m_voiceOffDueMs) return;
    }
    m_voiceOffDueMs = 0;
    tables->SetClientVoiceActivity(m_state.client, m_session.LabelId(), false);
  } else {
    m_voiceOnDueMs = 0;
    m_voiceOffDueMs = 0;
  }
}

// Starts one digit when activation is requested and another when the request goes away.
// m_activationDigitSent marks which side was handled last and changes even when the label sets no
// digit.
void CSipMediaSession::FollowInterfaceActivation(std::uint64_t nowMs) {
  const tagSipClientOptions& sip = m_state.label.sip;
  if (m_session.IsInterfaceActivationRequested()) {
    if (!m_activationDigitSent) {
      if (sip.digitOnActivation != 0) m_dial.StartDigit(sip.digitOnActivation, nowMs);
      m_activationDigitSent = true;
    }
    return;
  }
  if (m_activationDigitSent) {
    if (sip.digitOnDeactivation != 0) m_dial.StartDigit(sip.digitOnDeactivation, nowMs);
    m_activationDigitSent = false;
  }
  // The mode is in the upper four bits: 0x21 >> 4 gives 2, which ends the call on the first pass
  // without a request, even if there was none since the call began.
  const int deactivation = m_activation == 4 ? (sip.outboundActivation >> 4)
                           : m_activation == 2 ? (sip.inboundActivation >> 4)
                                               : -1;
  if (deactivation == kSipDeactivationOnTalkSelector) EndCall();
}

void CSipMediaSession::Tick(std::uint64_t nowMs) {
  m_tickDueMs = nowMs + kTickMs;
  CConfigurationData& configuration = *m_state.services.configuration;
  if (IsSipLabelDisabled(configuration, m_state.client)) EndCall();
  if (configuration.ClientFlags().TestAndClear(ClientFlag::ListenSets, m_state.client)) {
    TraceError(TraceCode(kTraceSipClient), "[%s]: Set to Resolve Audio", m_name);
    m_session.ResolveAudio().store(1, std::memory_order_release);
  }
  if (configuration.TestAndClearSelectorAssignmentsChanged(m_state.client)) {
    m_session.LoadSelectorVolumeGains();
    m_session.ReapplySelectorActivation();
  }
  CClientStatistics* statistics = m_state.services.statistics;
  // What follows only feeds the statistics; work the call itself needs has to stay above this
  // return.
  if (statistics == nullptr) return;
  CPacketRingBuffer* receive = m_session.Audio().ReceiveRing();
  CPacketRingBuffer* send = m_session.Audio().SendRing();
  if (receive) statistics->SetReceiveFill(m_state.client, static_cast<int>(receive->GetFillBlocks()));
  if (send) statistics->SetSendFill(m_state.client, static_cast<int>(send->GetFillBlocks()));
  if (nowMs < m_statisticsDueMs) return;
  m_statisticsDueMs = nowMs + kStatisticsMs;
  statistics->SetPayloadBytes(m_state.client, m_state.bytesReceived, m_state.bytesSent);
  if (receive) {
    statistics->SetDroppedFrames(m_state.client, static_cast<std::uint16_t>(receive->GetDroppedCount()));
    statistics->SetReceiveFigures(m_state.client, static_cast<std::uint16_t>(receive->GetUnderrunCount()), 0,
                                  static_cast<std::uint16_t>(ResumeFillMs()));
  }
}

std::uint32_t CSipMediaSession::ResumeFillMs() const {
  // At least a frame: a ring that waits for 0 ms never starts its output.
  const tagAudioSettings& audio = m_state.label.audio;
  if (audio.flags & kJitterBufferSizeAutomatic) return m_frameMs;
  // A setting of 10 ms with 20 ms frames gives 20, and one of 60 stays 60.
  return std::max<std::uint32_t>(audio.jitterBufferSizeMs, m_frameMs);
}

// Leaves the teardown to Run: the rest of the current pass still runs, so its steps must cope with
// a call that is ending.
void CSipMediaSession::EndCall() { m_state.endSessionRequest.store(true, std::memory_order_release); }

// Gives the earliest deadline that a pass has to meet. A new timer that must be exact has to be
// added here too, or it may be served up to a frame and the window late.
std::uint64_t CSipMediaSession::NextDueMs(std::uint64_t nowMs) const {
  // While the far end's packets flow, the frame waits up to the window for
  // the next one. Every frame's pass comes within a frame and the window,
  // so the tick and the RTCP report need no wake of their own.
  std::uint64_t due = m_nextSendMs + (IsFarEndFlowing(nowMs) ? kSendWindowMs : 0);
  if (m_dial.IsDialling()) due = std::min(due, m_dial.NextStepDueMs());
  if (m_answerDueMs != 0) due = std::min(due, m_answerDueMs);
  if (m_voiceOnDueMs != 0) due = std::min(due, m_voiceOnDueMs);
  if (m_voiceOffDueMs != 0) due = std::min(due, m_voiceOffDueMs);
  // One more than the hold time, as Receive drops the voice only once now is greater than the sum.
  if (m_voice) due = std::min(due, m_lastAudioMs + kVoiceHoldMs + 1);
  if (m_rtpTimeoutMs != 0) due = std::min(due, m_rtpDeadlineMs);
  const CAccessCode& access = m_keys.AccessCode();
  if (access.IsAwaited()) due = std::min(due, access.DeadlineMs());
  // Not below now, so the unsigned due - now in Run cannot wrap.
  return std::max(due, nowMs);
}

// Runs after a failed Open as well, so nothing here may count on an open RTP socket or a codec.
void CSipMediaSession::Teardown() {
  CAccessCode& access = m_keys.AccessCode();
  if (m_keys.HasAccessCode()) {
    // When the code is no longer awaited, the connect sound that its last key started has to be
    // stopped.
    if (access.IsAwaited()) access.Stop();
    else m_session.PlayConnectSound(false);
  }
  CSessionTables* tables = m_state.services.tables;
  if (tables && tables->IsClientVoiceActive(m_state.client)) {
    // Otherwise the table would go on showing this client as speaking after the call.
    tables->SetClientVoiceActivity(m_state.client, m_session.LabelId(), false);
    m_session.UpdateSelectorActivation();
  }
  if (IsSipTrunkType(m_state.label.clientType)) {
    if (m_state.services.statistics)
      m_state.services.statistics->RecordClientDisconnect(m_state.client, CalendarTimeNow());
    (void)m_state.services.configuration->SetLastConnectTime(m_state.client, 0);
  }
  m_rtp.Close();  // the BYE goes at once
  ISipPortStatus* status = m_state.services.portStatus;
  if (status && status->IsTelephoneInterfaceUp()) status->SetSIPPortStatus(m_state.client, SipPortStatus::Idle);
  LogActivity("[%s]: SIP Client Session Deactivation", m_name);
}

}  // namespace orun
