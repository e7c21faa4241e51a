#include "server/sip/CRegistrationSnapshots.h"

#include <cstring>

#include "common/base/StringHelpers.h"
#include "common/log/Trace.h"
#include "server/sip/CRegistrationDatabase.h"

namespace orun {
namespace {

void CopyField(char* field, std::size_t size, const std::string& text) {
  std::string_view cut = CutUtf8Bytes(text, size - 1);
  std::memcpy(field, cut.data(), cut.size());
  field[cut.size()] = '\0';
}

tagSipRegistration MakeRecord(const SipBinding& binding, std::uint32_t secondsLeft) {
  tagSipRegistration record{};
  CopyField(record.user, sizeof(record.user), binding.user);
  CopyField(record.addressOfRecord, sizeof(record.addressOfRecord), binding.addressOfRecord);
  CopyField(record.contact, sizeof(record.contact), binding.contact);
  record.registrationId = binding.registrationId;
  record.secondsLeft = secondsLeft;
  return record;
}

}  // namespace

CRegistrationSnapshots::Table::Table() : block(std::make_unique<SipRegistrationBlock>()) { Clear(); }

void CRegistrationSnapshots::Table::Clear() {
  block->count = 0;
  block->unused = 0;
  users.clear();
  contacts.clear();
}

void CRegistrationSnapshots::Table::Append(const tagSipRegistration& record, const std::string& user,
                                           const std::string& contact) {
  block->records[block->count++] = record;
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
  bool capped = false;
  database->Sweep([&](const SipBinding& binding) {
    if (m_snapshot.block->count >= kMaxSipRegistrations) {
      capped = true;
      return false;
    }
    const std::int64_t remainingMs = static_cast<std::int64_t>(binding.expiresAtMs) - static_cast<std::int64_t>(nowMs);
    const std::int64_t remaining = remainingMs / 1000;
    if (remaining <= -static_cast<std::int64_t>(delaySeconds)) return true;
    const std::uint32_t seconds = remainingMs > 0 ? static_cast<std::uint32_t>(remaining) : 0;
    m_snapshot.Append(MakeRecord(binding, seconds), binding.user, binding.contact);
    return false;
  });
  if (capped && !m_capLogged) {
    m_capLogged = true;
    TraceWarning(TraceCode(kTraceSipStack), "[SIP]: more than %d registrations: the rest are not listed",
                 kMaxSipRegistrations);
  }
}

const SipRegistrationBlock& CRegistrationSnapshots::Changes() {
  std::lock_guard lock(m_mutex);
  m_changes.Clear();
  const int previousCount = m_previous.block->count;
  const int newCount = m_snapshot.block->count;
  int i = 0;
  int j = 0;
  auto gone = [&](int k) {
    tagSipRegistration record = m_previous.block->records[k];
    record.secondsLeft = 0;
    m_changes.Append(record, m_previous.users[k], m_previous.contacts[k]);
  };
  auto added = [&](int k) { m_changes.Append(m_snapshot.block->records[k], m_snapshot.users[k], m_snapshot.contacts[k]); };
  // Both tables are in (user, contact) byte order.
  while (i < previousCount && j < newCount && m_changes.block->count < kMaxSipRegistrations) {
    int order = m_previous.users[i].compare(m_snapshot.users[j]);
    if (order == 0) order = m_previous.contacts[i].compare(m_snapshot.contacts[j]);
    if (order == 0) {
      ++i;
      ++j;
    } else if (order < 0) {
      gone(i++);
    } else {
      added(j++);
    }
  }
  for (; i < previousCount && m_changes.block->count < kMaxSipRegistrations; ++i) gone(i);
  for (; j < newCount && m_changes.block->count < kMaxSipRegistrations; ++j) added(j);

  m_previous.Clear();
  for (int k = 0; k < newCount; ++k) {
    m_previous.Append(m_snapshot.block->records[k], m_snapshot.users[k], m_snapshot.contacts[k]);
  }
  return *m_changes.block;
}

BuiltPayload CRegistrationSnapshots::CopySnapshot() const {
  std::lock_guard lock(m_mutex);
  BuiltPayload copy;
  copy.length = kSipRegistrationsHeadBytes + m_snapshot.block->count * kSipRegistrationEntryBytes;
  copy.bytes.reset(new std::uint8_t[copy.length]);
  std::memcpy(copy.bytes.get(), m_snapshot.block.get(), copy.length);
  return copy;
}

}  // namespace orun
