#pragma once
// Digits sent as RFC 4733 telephone events on a call's RTP session: a dial
// string becomes a list of digits and pauses, and Step sends each digit as
// three starting packets (marker set), updates every 20 ms to its duration
// and three end packets, all on one timestamp; the timestamp then moves past
// the digit and 100 ms of gap. Paced by absolute deadlines the caller waits
// for (NextStepDueMs); time comes in from the caller.
//
// Threads: used only on its call's thread, like the RTP session.
#include <cstdint>
#include <string_view>

#include "common/net/TelephoneEvent.h"

namespace orun {

class CRtpSession;

class CDialSequence {
 public:
  static constexpr int kMaxEntries = 30;  // the end entry included
  static constexpr std::uint8_t kPauseOrEnd = 255;
  static constexpr std::uint8_t kEventVolume = 16;

  // payloadType < 0: the call negotiated no telephone events, so nothing is
  // ever sent. rtpClockKhz: RTP timestamp units per millisecond.
  void Configure(int payloadType, std::uint16_t rtpClockKhz);

  // "0"-"9", "*", "#": a digit of 100 ms; "p" a pause of 1 s, "P" of 5 s;
  // anything else is skipped. The first step comes 500 ms from now.
  void Start(std::string_view dialString, std::uint64_t nowMs);
  // One digit, its first step 10 ms from now; a character that is no digit
  // sends nothing.
  void StartDigit(char digit, std::uint64_t nowMs);

  bool IsDialling() const { return m_dialling; }
  std::uint64_t NextStepDueMs() const { return m_dueMs; }
  // Takes the step that is due, if any.
  void Step(std::uint64_t nowMs, CRtpSession& rtp);

 private:
  struct Entry {
    std::uint8_t event = kPauseOrEnd;
    std::uint16_t durationMs = 0;
  };
  void Begin(std::uint64_t firstStepMs);
  bool Add(std::uint8_t event, std::uint16_t durationMs);
  void Send(CRtpSession& rtp, bool marker);

  int m_payloadType = -1;
  std::uint16_t m_clockKhz = 8;
  Entry m_entries[kMaxEntries];
  int m_count = 0;
  int m_index = 0;
  int m_state = 0;
  std::uint16_t m_progressMs = 0;
  TelephoneEvent m_event;
  bool m_dialling = false;
  std::uint64_t m_dueMs = 0;
};

}  // namespace orun
