/*
 * Turns each change in the registrar's contacts into a start, a call end or a stop of the label's
 * SIP client. Process finds the label, sets aside those that need no device client, and steers the
 * rest by a count of contacts per client. Contacts are not compared, so each arrival raises the
 * count and each departure lowers it.
 */
#include "server/sip/CSipRegistrationRules.h"

#include "common/log/ActivityLog.h"

namespace orun {
namespace {

constexpr std::uint8_t kDirectIpTrunk = 104;
constexpr std::uint8_t kRegisteredTrunk = 105;

// Guards the indexing of m_counts; a label's client is -1 until set.
bool IsClient(int client) { return client >= 0 && client < kMaxClients; }

void LogUnknown(const SipRegistrationChange& change) {
  LogActivity("[%s]: Unknown SIP Client Registration ... AOR: %s, Contact Detail: %s", change.user.c_str(),
              change.addressOfRecord.c_str(), change.contact.c_str());
}

}  // namespace

void CSipRegistrationRules::Process(const SipRegistrationChange& change) {
  SipLabelIdentity label;
  bool internal = false;
  if (change.user.empty() || !m_labels.FindSipLabel(change.user, label, internal)) {
    LogUnknown(change);
    return;
  }
  if (internal || !IsClient(label.client)) return;
  const char* name = label.name.c_str();
  if (label.type == kDirectIpTrunk) {
    LogActivity("[%s]: SIP Direct IP Trunk ready for session activation ...  Address of Record: %s", name,
                change.addressOfRecord.c_str());
    return;
  }
  if (label.type == kRegisteredTrunk) return;
  // Two devices in turn: the first makes it 1 and starts the client, the second makes it 2 and
  // ends the call. One leaving gives 1 and changes nothing; the last gives 0 and stops the client.
  std::uint8_t& count = m_counts[static_cast<std::size_t>(label.client)];
  if (change.secondsLeft != 0) {
    LogActivity("[%s]: SIP Client ready for session activation ... Address of Record: %s, Contact Detail: %s", name,
                change.addressOfRecord.c_str(), change.contact.c_str());
    // Held at 255, since wrapping to 0 would lose the registrations.
    if (count < 255) ++count;
    if (count == 1) {
      m_clients.StartDeviceClient(label.client, MakeSipDeviceAddress(change.addressOfRecord, change.contact));
    } else if (!m_clients.EndSession(label.client)) {
      LogActivity("[%s]: Failed to terminate the active session!", name);
    }
    return;
  }
  // A departure after ClearRegistrationCount finds 0 and is ignored; counting down would wrap to
  // 255.
  if (count == 0) return;
  LogActivity("[%s]: SIP Client De-registration ... Contact Detail: %s", name, change.contact.c_str());
  if (--count == 0) m_clients.StopSipClient(label.client);
}

int CSipRegistrationRules::RegistrationCount(int client) const {
  return IsClient(client) ? m_counts[static_cast<std::size_t>(client)] : 0;
}

// Resets the count only; the client itself is not stopped here.
void CSipRegistrationRules::ClearRegistrationCount(int client) {
  if (IsClient(client)) m_counts[static_cast<std::size_t>(client)] = 0;
}

}  // namespace orun
