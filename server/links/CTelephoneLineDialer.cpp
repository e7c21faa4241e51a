#include "server/links/CTelephoneLineDialer.h"

#include <algorithm>

#include "common/log/Trace.h"

namespace orun {
namespace {

constexpr std::uint8_t kPause = 0x3D, kSeize = 0x3E, kRelease = 0x3F, kPound = 12;
constexpr char kKeys[] = "1234567890*#";  // codes 1-12

// The tone of a key code 1-12: '1'-'9' 1-9, '0' 0, '*' 10, '#' 11.
int ToneOf(std::uint8_t code) { return code == 10 ? 0 : code < 10 ? code : code - 1; }

bool Expired(const CTimeout& timer) { return timer.IsActive() && timer.IsExpired(); }

}  // namespace

void SetSIPPortStatus(ITelephoneLines& lines, CTelephoneLineStatus& status, int line, std::uint8_t value) {
  if (line < 0 || line >= kTifLines) return;
  TraceInfo(kTifHandlerTrace, "%s: CTelexTelephoneInterfaceConnectionHandler::SetSIPPortStatus: idx: %d, status: %d",
            lines.ClientName(line).c_str(), line, value);
  if (value == CTelephoneLineStatus::kIdle) {
    const int fourWire = lines.FourWireClient(line);
    if (fourWire >= 0) lines.SetTalkToLine(fourWire, line, false);
  }
  if (value == CTelephoneLineStatus::kIdle || value == CTelephoneLineStatus::kInUse)
    status.SetInCall(line, value == CTelephoneLineStatus::kInUse);
  status.Set(line, value);
}

int CTelephoneLineDialer::ResolveLine(std::uint16_t wireLine) const {
  int line = -1;
  if (wireLine < kTifLines)
    line = wireLine;
  else if (wireLine >= kTifFirstLabelId && wireLine != kTifNoLine)
    line = m_lines.ClientOfLabel(wireLine);
  if (line < 0 || line >= kTifLines || !m_lines.IsSipLine(line)) {
    if (wireLine != kTifNoLine)
      TraceWarning(kTifHandlerTrace, "***WARNING*** Dial-drop request for line %d ignored: not a SIP line", wireLine);
    return -1;
  }
  return line;
}

void CTelephoneLineDialer::StopDialTone(int line, int fourWire) {
  if (fourWire >= 0) m_lines.PlayDialTone(fourWire, false);
  m_dial[line].activity.Stop();
}

void CTelephoneLineDialer::Release(int line, int fourWire) {
  SetSIPPortStatus(m_lines, m_status, line, CTelephoneLineStatus::kIdle);
  m_lines.ReleaseCall(line);
  Clear(m_dial[line]);
  StopDialTone(line, fourWire);
  // A call released while it rings never reaches the SIP client's own
  // ringback stop (it leaves at the end-session request first).
  if (fourWire >= 0) m_lines.PlayRingbackTone(fourWire, false);
}

void CTelephoneLineDialer::ProcessDialDrop(std::uint16_t wireLine, const std::uint8_t* codes, std::size_t count) {
  const int line = ResolveLine(wireLine);
  if (line < 0) return;
  const int fourWire = m_lines.FourWireClient(line);
  const std::string name = m_lines.ClientName(line);
  char text[51];
  std::size_t length = 0;
  bool pound = false;
  const auto append = [&](char c) {
    if (length < sizeof text - 1) text[length++] = c;
  };
  for (std::size_t i = 0; fourWire >= 0 && i < count; ++i) {
    const std::uint8_t code = codes[i];
    if (code == kPause) {
      TraceInfo(kTifHandlerTrace, "%s: CTelexTelephoneInterfaceConnectionHandler::ProcessDialDropMessage: PAUSE: idx: %d",
                name.c_str(), line);
      append('p');
    } else if (code == kSeize) {
      TraceInfo(kTifHandlerTrace, "%s: CTelexTelephoneInterfaceConnectionHandler::ProcessDialDropMessage: SIEZE: idx: %d",
                name.c_str(), line);
      if (m_status.Current(line) == CTelephoneLineStatus::kIdle) {
        m_lines.PlayDialTone(fourWire, true);
        m_dial[line].activity.Start(kDialActivityMs);
      }
      m_lines.SetTalkToLine(fourWire, line, true);
      TraceInfo(kTifHandlerTrace, "%s: CTelexTelephoneInterfaceConnectionHandler::SetSIPPortStatus: idx: %d, status: %d",
                name.c_str(), line, CTelephoneLineStatus::kInUse);
      m_status.Set(line, CTelephoneLineStatus::kInUse);
    } else if (code == kRelease) {
      TraceInfo(kTifHandlerTrace, "%s: CTelexTelephoneInterfaceConnectionHandler::ProcessDialDropMessage: RELEASE: idx: %d",
                name.c_str(), line);
      Release(line, fourWire);
      length = 0;
      break;
    } else if (code == kPound && !m_lines.IsInCall(line)) {
      TraceInfo(kTifHandlerTrace,
                "%s: CTelexTelephoneInterfaceConnectionHandler::ProcessDialDropMessage: DIGIT_TO_DIAL_POUND: idx: %d",
                name.c_str(), line);
      StopDialTone(line, fourWire);
      m_lines.PlayDtmfTone(fourWire, ToneOf(kPound));
      pound = true;
      break;
    } else {
      StopDialTone(line, fourWire);
      const bool key = code >= 1 && code <= 12;
      if (key && count == 1) m_lines.PlayDtmfTone(fourWire, ToneOf(code));
      if (key)
        append(kKeys[code - 1]);
      else
        TraceInfo(kTifHandlerTrace,
                  "%s, CTelexTelephoneInterfaceConnectionHandler::ProcessDialDropMessage: Non-numeric: idx: %d, char: 0x%02x",
                  name.c_str(), line, code);
    }
  }
  if (length > 0) AccumulateDialSequence(line, std::string_view(text, length));
  if (!IsComplete(line, pound)) return;
  Line& state = m_dial[line];
  state.ready.Stop();
  if (state.count != 0) state.ready.Start(1);
}

bool CTelephoneLineDialer::IsComplete(int line, bool pound) const {
  if (pound || m_lines.IsInCall(line)) return true;
  const Line& state = m_dial[line];
  if (state.count == 0) return false;
  switch (state.buffer[0]) {
    case '1':
      return state.count >= 11;
    case '0':
      return false;
    default:
      return state.count >= 10;
  }
}

void CTelephoneLineDialer::AccumulateDialSequence(int line, std::string_view text) {
  Line& state = m_dial[line];
  const std::size_t room = kDialMax - state.count;
  const std::size_t n = std::min(room, text.size());
  std::copy_n(text.data(), n, state.buffer + state.count);
  state.count += n;
  state.buffer[state.count] = '\0';
  if (state.ready.IsActive()) {
    state.ready.Restart();
    TraceInfo(kTifHandlerTrace, "%s: CTelexTelephoneInterfaceConnectionHandler::AccumulateDialSequence: IsSet: idx: %d, #: '%s'",
              m_lines.ClientName(line).c_str(), line, state.buffer);
  } else {
    state.ready.Start(kReadyMs);
    TraceInfo(kTifHandlerTrace, "CTelexTelephoneInterfaceConnectionHandler::AccumulateDialSequence: Set: idx: %d, #: '%s'",
              line, state.buffer);
  }
}

void CTelephoneLineDialer::ProcessTimers() {
  for (int line = 0; line < kTifLines; ++line) {
    Line& state = m_dial[line];
    if (!state.activity.IsActive() && !state.ready.IsActive()) continue;
    const int fourWire = m_lines.FourWireClient(line);
    if (Expired(state.activity)) {
      TraceInfo(kTifHandlerTrace,
                "%s: CTelexTelephoneInterfaceConnectionHandler::ProcessState: Releasing line due to no dialing activity: idx: %d",
                m_lines.ClientName(line).c_str(), line);
      Release(line, fourWire);
    }
    if (!Expired(state.ready)) continue;
    state.ready.Stop();
    if (state.count == 0) continue;
    TraceInfo(kTifHandlerTrace,
              "%s: CTelexTelephoneInterfaceConnectionHandler::ProcessState: READY_FOR_NORMAL_COMMUNICATIONS: idx: %d, #: '%s'",
              m_lines.ClientName(line).c_str(), line, state.buffer);
    if (!m_lines.IsInCall(line)) {
      if (fourWire >= 0) m_lines.SetTalkToLine(fourWire, line, true);
      TraceInfo(kTifHandlerTrace, "%s: CTelexTelephoneInterfaceConnectionHandler::SetSIPPortStatus: idx: %d, status: %d",
                m_lines.ClientName(line).c_str(), line, CTelephoneLineStatus::kInUse);
      m_status.Set(line, CTelephoneLineStatus::kInUse);
      if (fourWire >= 0) m_lines.PlayRingbackTone(fourWire, true);
    }
    m_lines.SetDialString(line, std::string_view(state.buffer, state.count));
    Clear(state);
  }
}

}  // namespace orun
