/*
 * Turns the registrar's bindings into a list of fixed-size records, then works out what came and
 * went between two such lists. Take sweeps the database and fills the current list; Changes merges
 * it against the list kept from its last call and then keeps the current one as the new baseline;
 * CopySnapshot packs the current list for the consoles. Calling Changes again without a Take in
 * between yields an empty list.
 */
#include "server/sip/CRegistrationSnapshots.h"

#include <algorithm>
#include <cstring>

#include "common/base/StringHelpers.h"
#include "common/log/Trace.h"
#include "server/sip/CRegistrationDatabase.h"

namespace orun {
namespace {

// Copies at most size - 1 bytes so the terminator fits: the 21-byte user field holds up to 20
// bytes of text. size must be at least 1.
void CopyField(char* field, std::size_t size, const std::string& text) {
  std::string_view cut = CutUtf8Bytes(text, size - 1);
  std::memcpy(field, cut.data(), cut.size());
  field[cut.size()] = '\0';
}

tagSipRegistration MakeRecord(const SipBinding& binding, std::uint32_t secondsLeft) {
  // Zeroed first, because CopySnapshot copies the record byte for byte and the bytes after each
  // text would otherwise be indeterminate.
  tagSipRegistration record{};
  CopyField(record.user, sizeof(record.user), binding.user);
  CopyField(record.addressOfRecord, sizeof(record.addressOfRecord), binding.addressOfRecord);
  CopyField(record.contact, sizeof(record.contact), binding.contact);
  record.registrationId = binding.registrationId;
  record.secondsLeft = secondsLeft;
  return record;
}

}  // namespace

void SipRegistrationList::Clear() {
  records.clear();
  users.clear();
  contacts.clear();
}

void SipRegistrationList::Append(const tagSipRegistration& record, const std::string& user,
                                 const std::string& contact) {
  records.push_back(record);
  users.push_back(user);
  contacts.push_back(contact);
}

CRegistrationSnapshots::CRegistrationSnapshots() = default;

CRegistrationSnapshots& RegistrationSnapshots() {
  static CRegistrationSnapshots snapshots;
  return snapshots;
}

void CRegistrationSnapshots::Take(CRegistrationDatabase* database, std::uint64_t nowMs, int delaySeconds) {
  std::lock_guard lock(m_mutex);
  m_snapshot.Clear();
  if (database == nullptr) return;
  database->Sweep([&](const SipBinding& binding) {
    const std::int64_t remainingMs = static_cast<std::int64_t>(binding.expiresAtMs) - static_cast<std::int64_t>(nowMs);
    const std::int64_t remaining = remainingMs / 1000;
    // Division truncates toward zero: with a delay of 5, a binding 4,999 ms past its expiry gives
    // -4 and stays listed with 0 seconds; at 5,000 ms it gives -5 and is removed.
    if (remaining <= -static_cast<std::int64_t>(delaySeconds)) return true;
    const std::uint32_t seconds = remainingMs > 0 ? static_cast<std::uint32_t>(remaining) : 0;
    m_snapshot.Append(MakeRecord(binding, seconds), binding.user, binding.contact);
    return false;
  });
}

const SipRegistrationList& CRegistrationSnapshots::Changes() {
  std::lock_guard lock(m_mutex);
  m_changes.Clear();
  const int previousCount = m_previous.Count();
  const int newCount = m_snapshot.Count();
  int i = 0;
  int j = 0;
  auto gone = [&](int k) {
    tagSipRegistration record = m_previous.records[k];
    record.secondsLeft = 0;
    m_changes.Append(record, m_previous.users[k], m_previous.contacts[k]);
  };
  auto added = [&](int k) { m_changes.Append(m_snapshot.records[k], m_snapshot.users[k], m_snapshot.contacts[k]); };
  // Both lists are in (user, contact) byte order.
  while (i < previousCount && j < newCount) {
    int order = m_previous.users[i].compare(m_snapshot.users[j]);
    if (order == 0) order = m_previous.contacts[i].compare(m_snapshot.contacts[j]);
    // The same user and contact on both sides is no change, so a refresh that only moves the
    // expiry is not reported.
    if (order == 0) {
      ++i;
      ++j;
    } else if (order < 0) {
      gone(i++);
    } else {
      added(j++);
    }
  }
  // At most one of these two loops runs: what is left in one list has no partner in the other.
  for (; i < previousCount; ++i) gone(i);
  for (; j < newCount; ++j) added(j);
  m_previous = m_snapshot;
  return m_changes;
}

BuiltPayload CRegistrationSnapshots::CopySnapshot() const {
  std::lock_guard lock(m_mutex);
  const int count = std::min(m_snapshot.Count(), kMaxSipRegistrations);
  if (count < m_snapshot.Count() && !m_capLogged) {
    m_capLogged = true;
    TraceWarning(TraceCode(kTraceSipStack), "[SIP]: more than %d registrations: the rest are not listed",
                 kMaxSipRegistrations);
  }
  BuiltPayload copy;
  copy.length = static_cast<std::uint32_t>(kSipRegistrationsHeadBytes + count * kSipRegistrationEntryBytes);
  copy.bytes.reset(new std::uint8_t[copy.length]);
  const std::uint16_t head[2] = {static_cast<std::uint16_t>(count), 0};
  std::memcpy(copy.bytes.get(), head, sizeof head);
  if (count > 0)
    std::memcpy(copy.bytes.get() + kSipRegistrationsHeadBytes, m_snapshot.records.data(),
                static_cast<std::size_t>(count) * kSipRegistrationEntryBytes);
  return copy;
}

}  // namespace orun
