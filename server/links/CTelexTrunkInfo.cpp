/*
 * Tracks which local and remote labels one trunk port carries and passes their talk, listen and
 * voice states to the sessions. An allocation arrives as a run of SetAssignment calls closed by
 * FinishTrunkAllocation, which drops the slots left over from the allocation before. Crosspoints
 * then switch talk and listen per local slot. The flags are stored even while the port is offline,
 * so that CheckPortOnline can send them once it returns. Incoming calls are kept in two separate
 * lists until they are switched off or Release ends them.
 */
#include "server/links/CTelexTrunkInfo.h"

#include <algorithm>

#include "common/log/Trace.h"
#include "server/links/ITelexSessions.h"

namespace orun {
namespace {

const std::uint32_t kTraceCodeTrunking = TraceCode(kTraceTelexTrunking);

}  // namespace

CTelexTrunkInfo::CTelexTrunkInfo(int portIndex, int trunkNumber, ITelexSessions& sessions)
    : m_trunkNumber(static_cast<std::uint16_t>(trunkNumber)),
      m_portIndex(static_cast<std::uint16_t>(portIndex)),
      m_sessions(sessions) {
  // Label -1 marks an empty slot. The remote array has no default values of its own, whereas each
  // LocalSlot already starts at -1.
  std::fill(std::begin(m_remote), std::end(m_remote), static_cast<std::int16_t>(-1));
}

// Sends without comparing with the stored flag, so callers check for a change first. The flag is
// stored even when the port is offline and nothing is sent.
void CTelexTrunkInfo::TalkThroughPort(int slot, bool on) {
  LocalSlot& s = m_local[slot];
  if (m_sessions.IsOnline(m_portIndex)) m_sessions.SetTalkListen(m_portIndex, on ? kTalkOn : kTalkOff, s.label);
  s.talk = on ? 1 : 0;
}

// An unchanged flag sends nothing. The slot is used as an index without a range check, so it must
// be 0 to 99.
void CTelexTrunkInfo::SetListen(int slot, bool on) {
  LocalSlot& s = m_local[slot];
  if (on == (s.listen != 0)) return;
  if (m_sessions.IsOnline(m_portIndex)) m_sessions.SetTalkListen(m_portIndex, on ? kListenOn : kListenOff, s.label);
  s.listen = on ? 1 : 0;
}

// Talk and listen go off before the label is cleared, because both session calls need the label to
// say what is switched off.
void CTelexTrunkInfo::RemoveLocal(int slot) {
  if (m_local[slot].talk) TalkThroughPort(slot, false);
  SetListen(slot, false);
  m_local[slot].label = -1;
}

// The local and remote sides are handled independently. A label equal to the one already in its
// slot changes nothing, so repeating an allocation leaves running talks and listens alone. A pair
// with either slot outside 0 to 99 is ignored whole.
void CTelexTrunkInfo::SetAssignment(int i, int localType, int localIndex, int j, int remoteLabel) {
  if (i < 0 || i >= kSlots || j < 0 || j >= kSlots) return;
  const int port = m_portIndex + 1;
  const int local = m_sessions.LocalLabel(localType, localIndex);
  if (local != m_local[i].label) {
    if (m_local[i].label >= 0) {
      TraceInfo(kTraceCodeTrunking, "[Trunk Port %d]: Removing Local Assignment '%s'", port,
                m_sessions.LabelName(m_local[i].label).c_str());
      RemoveLocal(i);
    }
    if (local >= 0)
      TraceInfo(kTraceCodeTrunking, "[Trunk Port %d]: Adding Local Assignment '%s'", port, m_sessions.LabelName(local).c_str());
    m_local[i].label = static_cast<std::int16_t>(local);
  }
  if (remoteLabel != m_remote[j]) {
    if (m_remote[j] >= 0) {
      TraceInfo(kTraceCodeTrunking, "[Trunk Port %d]: Removing Remote Assignment '%s'", port,
                m_sessions.LabelName(m_remote[j]).c_str());
      // Later voice updates reach only labels still in a slot, so the outgoing label's activity is
      // switched off here.
      m_sessions.SetLabelVoiceActivity(m_remote[j], false);
    }
    if (remoteLabel >= 0)
      TraceInfo(kTraceCodeTrunking, "[Trunk Port %d]: Adding Remote Assignment '%s'", port,
                m_sessions.LabelName(remoteLabel).c_str());
    m_remote[j] = static_cast<std::int16_t>(remoteLabel);
  }
  // The cursors hold the last pair's slots, not the highest ones seen. FinishTrunkAllocation
  // removes what lies beyond them, so the last pair must carry the highest slots.
  m_localCursor = i;
  m_remoteCursor = j;
}

// Compares the new allocation's extent with the previous one. With four local slots before and a
// last pair at local slot 1, slots 2 and 3 are removed and the local count becomes 2.
void CTelexTrunkInfo::FinishTrunkAllocation() {
  const int port = m_portIndex + 1;
  for (int s = m_localCursor + 1; s < m_localCount; ++s) {
    if (m_local[s].label < 0) continue;
    TraceInfo(kTraceCodeTrunking, "[Trunk Port %d]: Removing Local Assignment for %s", port,
              m_sessions.LabelName(m_local[s].label).c_str());
    RemoveLocal(s);
  }
  for (int s = m_remoteCursor + 1; s < m_remoteCount; ++s) {
    if (m_remote[s] < 0) continue;
    TraceInfo(kTraceCodeTrunking, "[Trunk Port %d]: Removing Remote Assignment '%s'", port,
              m_sessions.LabelName(m_remote[s]).c_str());
    m_sessions.SetLabelVoiceActivity(m_remote[s], false);
    m_remote[s] = -1;
  }
  m_localCount = m_localCursor + 1;
  m_remoteCount = m_remoteCursor + 1;
  // With both cursors at -1, a following allocation without pairs starts its removal at slot 0 and
  // ends with both counts at 0.
  m_localCursor = m_remoteCursor = -1;
}

// Only the low four bits of each byte are used, and bytes beyond the shorter span are ignored. The
// result counts set bits even for slots that hold no label.
bool CTelexTrunkInfo::ApplyTrunkCrosspoints(std::span<const std::uint8_t> talk, std::span<const std::uint8_t> listen) {
  bool inUse = false;
  const std::size_t bytes = std::min(talk.size(), listen.size());
  for (std::size_t b = 0; b < bytes; ++b) {
    inUse = inUse || (talk[b] & 0x0F) != 0 || (listen[b] & 0x0F) != 0;
    for (int bit = 0; bit < 4; ++bit) {
      // Byte 1, bit 2 gives slot 4 * 1 + 2 = 6.
      const int slot = static_cast<int>(4 * b) + bit;
      if (slot >= kSlots || m_local[slot].label < 0) continue;  // no label: nothing to switch
      const bool talkOn = talk[b] >> bit & 1;
      // TalkThroughPort sends on every call, so the comparison is made here; SetListen makes its
      // own.
      if (talkOn != (m_local[slot].talk != 0)) TalkThroughPort(slot, talkOn);
      SetListen(slot, listen[b] >> bit & 1);
    }
  }
  return inUse;
}

void CTelexTrunkInfo::Release() {
  for (int s = 0; s < m_localCount && s < kSlots; ++s)
    if (m_local[s].label >= 0) RemoveLocal(s);
  m_localCount = 0;
  // Both lists hold calls that were switched on and not yet off, so each entry gets its off before
  // the list is emptied.
  for (const CallItem& call : m_callNotifications) SendCallNotification(call, false);
  m_callNotifications.clear();
  for (const CallItem& call : m_interfaceActivations)
    m_sessions.SetInterfaceActivationRequest(call.localLabel, call.remoteLabel, false);
  m_interfaceActivations.clear();
}

void CTelexTrunkInfo::SendCallNotification(const CallItem& call, bool on) {
  TraceInfo(kTraceCodeTrunking, "[Telex Trunking]: Send Call Notification from %s to %s ... State: %s",
            m_sessions.LabelName(call.remoteLabel).c_str(), m_sessions.LabelName(call.localLabel).c_str(),
            on ? "On" : "Off");
  m_sessions.SendCallNotification(call.localLabel, call.remoteLabel, on);
}

// Only caller and target type 0 are supported; other types are logged and dropped. An unknown
// label or a target that is neither panel nor interface ends the call quietly. Each on adds an
// entry and each off removes one, so two ons for the same pair need two offs.
void CTelexTrunkInfo::SetIncomingCallTally(int matrix, int callerType, int callerIndex, int targetType,
                                           int targetIndex, bool on) {
  if (callerType != 0) {
    TraceError(kTraceCodeTrunking,
               "***ERROR***: Unsupported Remote Function Type ... Matrix Index: %d, Function Type: %d, Function Index: %d",
               matrix, callerType, callerIndex);
    return;
  }
  // The fields are in the order remote label, local label; the session calls take them the other
  // way round.
  const CallItem call{m_sessions.LabelOfRemoteFunction(0, matrix, callerIndex), m_sessions.LocalLabel(0, targetIndex)};
  if (call.remoteLabel < 0) return;
  if (targetType != 0) {
    TraceError(kTraceCodeTrunking, "***ERROR***: Incoming Call Tally not supported ... Function Type: %d, Function Index: %d",
               targetType, targetIndex);
    return;
  }
  if (call.localLabel < 0) return;
  const ITelexSessions::CallTarget target = m_sessions.CallTargetOf(targetIndex);
  if (target == ITelexSessions::CallTarget::Other) return;
  const bool panel = target == ITelexSessions::CallTarget::Panel;
  std::vector<CallItem>& list = panel ? m_callNotifications : m_interfaceActivations;
  if (panel) SendCallNotification(call, on);
  else m_sessions.SetInterfaceActivationRequest(call.localLabel, call.remoteLabel, on);
  if (on) {
    list.push_back(call);
    return;
  }
  // The off has already been sent by now, so a missing record is only logged.
  const auto found = std::find(list.begin(), list.end(), call);
  if (found != list.end()) {
    list.erase(found);
  } else {
    TraceError(kTraceCodeTrunking,
               panel ? "ERROR: Failed to Find Call Notfication Record ... Remote Label ID: %d, Local Label ID: %d"
                     : "ERROR: Failed to Find Interface Activation Request Record ... Remote Label ID: %d, Local Label ID: %d",
               call.remoteLabel, call.localLabel);
  }
}

// Acts only on the step from offline to online. An offline pass just resets m_portOnline, so the
// next online pass sends the stored flags again.
void CTelexTrunkInfo::CheckPortOnline() {
  if (!m_sessions.IsOnline(m_portIndex)) {
    m_portOnline = false;
    return;
  }
  if (m_portOnline) return;
  m_portOnline = true;
  for (int s = 0; s < m_localCount && s < kSlots; ++s) {
    if (m_local[s].label < 0) continue;
    if (m_local[s].talk) m_sessions.SetTalkListen(m_portIndex, kTalkOn, m_local[s].label);
    if (m_local[s].listen) m_sessions.SetTalkListen(m_portIndex, kListenOn, m_local[s].label);
  }
}

// Occupied remote slots are counted to see whether the voice can be tied to one label. Slots
// holding 12, -1 and 40 count two and report nothing; 12 and -1 count one and report for label 12.
void CTelexTrunkInfo::UpdateVoiceActivity() {
  const bool voice = m_sessions.IsClientVoiceActive(m_portIndex);
  if (voice == m_lastPortVoice) return;
  m_lastPortVoice = voice;
  int held = 0, label = -1;
  for (int s = 0; s < m_remoteCount && s < kSlots; ++s)
    if (m_remote[s] >= 0) {
      ++held;
      label = m_remote[s];
    }
  if (held == 1) m_sessions.SetLabelVoiceActivity(label, voice);
}

// The two labels need not have come in the same pair: any carried remote label matches with any
// carried local label.
bool CTelexTrunkInfo::Carries(int localLabel, int remoteLabel) const {
  const auto remotes = std::span(m_remote, static_cast<std::size_t>(std::clamp(m_remoteCount, 0, kSlots)));
  if (std::find(remotes.begin(), remotes.end(), remoteLabel) == remotes.end()) return false;
  for (int s = 0; s < m_localCount && s < kSlots; ++s)
    if (m_local[s].label == localLabel) return true;
  return false;
}

}  // namespace orun
