/*
 * Turns the RTP telephone events of a call into code entry or label selection. OnPayload hands
 * each packet to the receiver and acts when that reports Complete; the key then goes to the access
 * code while one is awaited, otherwise to Select. Start must come before a call's first payload,
 * as it clears the receiver and the selection of the last call.
 */
#include "server/sip/CSipKeyPresses.h"

#include "common/log/Trace.h"
#include "common/records/ClientRecords.h"
#include "server/session/CClientSession.h"
#include "server/sip/SipLabelSettings.h"

namespace orun {
namespace {

constexpr std::uint32_t kCode = TraceCode(kTraceSipClient);

}  // namespace

CSipKeyPresses::CSipKeyPresses(CConfigurationData& configuration, CClientSession& session, std::string code,
                               std::string logName)
    : m_configuration(configuration), m_session(session), m_code(std::move(code)), m_logName(std::move(logName)) {}

void CSipKeyPresses::Start(std::uint64_t nowMs) {
  m_receiver.Reset();
  m_selectedLabel = -1;
  m_selectedFlags = 0;
  if (HasAccessCode()) m_access.Start(nowMs);
  else m_access.Stop();
}

void CSipKeyPresses::OnPayload(const std::uint8_t* payload, int length, std::uint64_t nowMs) {
  TelephoneEvent event;
  switch (m_receiver.OnPayload(payload, length, &event)) {
    case CTelephoneEventReceiver::Outcome::Dropped:
    case CTelephoneEventReceiver::Outcome::Progress: return;
    case CTelephoneEventReceiver::Outcome::Other:
      TraceInfo(kCode, "Received Telephone-Event: %d ... End: %d, Volume: %d, Duration: %d", event.event,
                event.end ? 1 : 0, event.volume, event.duration);
      return;
    case CTelephoneEventReceiver::Outcome::Complete: break;
  }
  TraceInfo(kCode, "Detected DTMF Event: %d", event.event);
  if (m_access.IsAwaited()) {
    // The key that completes the code is used up here: it starts the connect sound and does not
    // select a label as well.
    if (m_access.AddKey(event.event, m_code, nowMs)) m_session.PlayConnectSound(true);
    return;
  }
  if (event.event <= 9) Select(event.event);
}

void CSipKeyPresses::Select(std::uint8_t event) {
  if (m_selectedLabel >= 0) {
    // Released by the flags kept from the selection, since the configuration may have changed
    // during the call.
    if (m_selectedFlags & kSelectorTalk) (void)m_session.SetTalkListen(kTalkOff, m_selectedLabel);
    if (m_selectedFlags & kSelectorListen) (void)m_session.SetTalkListen(kListenOff, m_selectedLabel);
    m_selectedLabel = -1;
    m_selectedFlags = 0;
  }
  if (event == 0) return;
  int labelId = -1;
  int flags = 0;
  // Selectors count from 0, so digit 1 reads selector 0 and digit 9 selector 8. Without an
  // assignment the previous label stays released and none is selected.
  if (!ReadSelectorAssignment(m_configuration, m_session.ClientIndex(), event - 1, labelId, flags)) return;
  m_selectedLabel = labelId;
  m_selectedFlags = flags;
  if (flags & kSelectorTalk) (void)m_session.SetTalkListen(kTalkOn, labelId);
  if (flags & kSelectorListen) (void)m_session.SetTalkListen(kListenOn, labelId);
}

}  // namespace orun
