/*
 * Compares a label with the entry kept for its client index and carries the difference to the
 * registrar, the SIP clients and the registration counts. AddUser and StartTrunk fill the entries
 * when SIP starts, OnLabelChanged and Remove keep them in step, and StopTrunks ends the trunk
 * clients. Texts are cut before they are stored or compared, so a change beyond the 50th character
 * counts as no change.
 */
#include "server/sip/CSipLabelRules.h"

#include "server/sip/CSipRegistrationRules.h"

namespace orun {
namespace {

bool IsTrunk(std::uint8_t type) { return type == 104 || type == 105; }

std::string Cut(const std::string& text) { return text.substr(0, CSipLabelRules::kTextChars); }

}  // namespace

void CSipLabelRules::Store(Entry& entry, const SipLabelNow& label) {
  entry.user = Cut(label.user);
  entry.recordUser = Cut(label.recordUser);
  entry.password = Cut(label.password);
  entry.fullName = Cut(label.fullName);
}

bool CSipLabelRules::AddUser(int client, const SipLabelNow& label) {
  if (!Valid(client) || !label.sip) return false;
  Entry& entry = m_entries[Index(client)];
  Store(entry, label);
  return m_registrar.Add(entry.user, entry.password, entry.fullName, entry.recordUser);
}

void CSipLabelRules::StartTrunk(int client, const SipLabelNow& label) {
  if (!Valid(client)) return;
  Entry& entry = m_entries[Index(client)];
  entry.trunkStarted = label.sip && IsTrunk(label.type);
  if (entry.trunkStarted) m_clients.StartTrunkClient(client);
}

void CSipLabelRules::StopTrunks() {
  for (int client = 0; client < kMaxClients; ++client) {
    Entry& entry = m_entries[Index(client)];
    if (!entry.trunkStarted) continue;
    m_clients.StopSipClient(client);
    entry.trunkStarted = false;
  }
}

void CSipLabelRules::OnLabelChanged(int client, const SipLabelNow& label) {
  if (!Valid(client)) return;
  Entry& entry = m_entries[Index(client)];
  if (!label.sip) {
    // Gone, or no SIP label any more: its client must not run on.
    if (!entry.user.empty() || entry.trunkStarted || m_registrations.RegistrationCount(client) != 0) Remove(client);
    return;
  }
  const std::string user = Cut(label.user);
  const std::string password = Cut(label.password);
  const std::string fullName = Cut(label.fullName);
  // recordUser is part of the login here: changing it alone replaces the user too.
  if (user == entry.user && password == entry.password && Cut(label.recordUser) == entry.recordUser) {
    if (fullName != entry.fullName) {
      (void)m_registrar.Update(user, password, fullName);
      entry.fullName = fullName;
    }
  } else {
    m_clients.StopSipClient(client);
    entry.trunkStarted = false;
    m_registrations.ClearRegistrationCount(client);
    // Erased by the stored name, so this has to come before Store overwrites the entry. A trunk
    // client stopped above is started again at the end of the method.
    if (!entry.user.empty()) (void)m_registrar.Erase(entry.user);
    Store(entry, label);
    (void)m_registrar.Add(entry.user, entry.password, entry.fullName, entry.recordUser);
  }
  // A move from 104 to 105 stops the client here and starts a new one below; a move to a type that
  // is no trunk only stops it.
  if (label.sessionType != label.type && entry.trunkStarted) {
    m_clients.StopSipClient(client);
    entry.trunkStarted = false;
  }
  if (IsTrunk(label.type) && !entry.trunkStarted) {
    m_clients.StartTrunkClient(client);
    entry.trunkStarted = true;
  }
}

bool CSipLabelRules::Remove(int client) {
  if (!Valid(client)) return false;
  Entry& entry = m_entries[Index(client)];
  m_clients.StopSipClient(client);
  entry.trunkStarted = false;
  m_registrations.ClearRegistrationCount(client);
  // Needs entry.user, so the entry is reset after it.
  const bool erased = m_registrar.Erase(entry.user);
  entry = Entry{};
  return erased;
}

}  // namespace orun
