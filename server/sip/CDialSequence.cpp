/*
 * Plays digits and pauses as a state machine that does one thing for each due Step. Configure
 * comes first; Start or StartDigit then refills the entry list, and Begin closes it and sets the
 * first deadline. The caller goes on calling Step at NextStepDueMs until IsDialling turns false.
 * Deadlines are counted from the previous deadline, not from the current time, so one late call
 * does not delay the steps after it.
 */
#include "server/sip/CDialSequence.h"

#include "common/net/CRtpSession.h"

namespace orun {
namespace {

constexpr std::uint16_t kDigitMs = 100;
constexpr std::uint16_t kUpdateMs = 20;  // between updates of a digit's duration
constexpr std::uint16_t kGapMs = 100;    // after a digit

}  // namespace

void CDialSequence::Configure(int payloadType, std::uint16_t rtpClockKhz) {
  // An RTP payload type has 7 bits. Anything outside 0 to 127 becomes -1, and Begin then never
  // starts dialling.
  m_payloadType = payloadType >= 0 && payloadType < 128 ? payloadType : -1;
  m_clockKhz = rtpClockKhz;
  m_dialling = false;
}

bool CDialSequence::Add(std::uint8_t event, std::uint16_t durationMs) {
  if (m_count >= kMaxEntries - 1) return false;  // room kept for the end entry
  m_entries[m_count++] = {event, durationMs};
  return true;
}

void CDialSequence::Begin(std::uint64_t firstStepMs) {
  // Add stops at 29 entries, so this one always fits. Its duration of 0 is what tells the end from
  // a pause in Step.
  m_entries[m_count++] = {kPauseOrEnd, 0};
  m_index = 0;
  m_state = 0;
  m_dueMs = firstStepMs;
  m_dialling = m_payloadType >= 0;
}

void CDialSequence::Start(std::string_view dialString, std::uint64_t nowMs) {
  m_count = 0;
  for (const char c : dialString) {
    bool added = true;
    if (c >= '0' && c <= '9') added = Add(static_cast<std::uint8_t>(c - '0'), kDigitMs);
    else if (c == '*') added = Add(10, kDigitMs);
    else if (c == '#') added = Add(11, kDigitMs);
    else if (c == 'p') added = Add(kPauseOrEnd, 1000);
    else if (c == 'P') added = Add(kPauseOrEnd, 5000);
    // A dial string that is too long is cut here; the entries already added are still dialled.
    if (!added) break;
  }
  Begin(nowMs + 500);
}

void CDialSequence::StartDigit(char digit, std::uint64_t nowMs) {
  m_count = 0;
  if (digit >= '0' && digit <= '9') Add(static_cast<std::uint8_t>(digit - '0'), kDigitMs);
  else if (digit == '*') Add(10, kDigitMs);
  else if (digit == '#') Add(11, kDigitMs);
  Begin(nowMs + 10);
}

void CDialSequence::Send(CRtpSession& rtp, bool marker) {
  // The duration goes out in timestamp units: at 8 per millisecond, 20 ms is 160 and a full digit
  // of 100 ms is 800.
  m_event.duration = static_cast<std::uint16_t>(m_progressMs * m_clockKhz);
  std::uint8_t payload[kTelephoneEventBytes];
  WriteTelephoneEvent(m_event, payload);
  // A refused send is counted by the session; the digit goes on.
  (void)rtp.SendPacket(payload, kTelephoneEventBytes, static_cast<std::uint8_t>(m_payloadType), marker, 0);
}

void CDialSequence::Step(std::uint64_t nowMs, CRtpSession& rtp) {
  if (!m_dialling || nowMs < m_dueMs) return;
  const Entry& entry = m_entries[m_index];
  if (entry.event == kPauseOrEnd) {
    if (entry.durationMs == 0) {
      m_dialling = false;
      return;
    }
    // Nothing is sent during a pause, but the timestamp still moves on: 1000 ms at 8 units is
    // 8000.
    rtp.IncrementTimestamp(static_cast<std::uint32_t>(entry.durationMs) * m_clockKhz);
    m_dueMs += entry.durationMs;
    ++m_index;
    return;
  }
  // For a 100 ms digit the starting packets go out at 0, 5 and 10 ms, updates reporting 40, 60, 80
  // and 100 ms at 20, 40, 60 and 80 ms, and the end packets at 100, 105 and 110 ms.
  switch (m_state) {
    case 0:
      m_event = {entry.event, false, kEventVolume, 0};
      m_progressMs = kUpdateMs;
      Send(rtp, true);
      m_state = 1;
      m_dueMs += 5;
      return;
    case 1:
    case 2:
      Send(rtp, true);
      // The wait is chosen before the state moves on: 5 ms after the second packet, 10 after the
      // third.
      m_dueMs += m_state == 1 ? 5 : 10;
      ++m_state;
      return;
    case 3:
      if (m_progressMs < entry.durationMs) {
        m_progressMs = static_cast<std::uint16_t>(m_progressMs + kUpdateMs);
        Send(rtp, false);
        m_dueMs += kUpdateMs;
        return;
      }
      m_event.end = true;
      Send(rtp, false);
      m_state = 4;
      m_dueMs += 5;
      return;
    case 4:
      Send(rtp, false);
      m_state = 5;
      m_dueMs += 5;
      return;
    default:
      Send(rtp, false);
      rtp.IncrementTimestamp(static_cast<std::uint32_t>(entry.durationMs + kGapMs) * m_clockKhz);
      ++m_index;
      m_state = 0;
      m_dueMs += kGapMs;
      return;
  }
}

}  // namespace orun
