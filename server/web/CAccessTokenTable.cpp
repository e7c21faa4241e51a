/*
 * Issues, checks and expires login tokens in a fixed array of records under one mutex.
 * CreateAccessToken stores the digest of a new token; Check hashes the presented text the same
 * way, finds the record and compares its level, and on request also the holder's current rights.
 * Records are freed by Clear, Void and CheckTokens, which reset them whole and keep m_count equal
 * to the number of records in use.
 */
#include "server/web/CAccessTokenTable.h"

#include "common/base/StringHelpers.h"
#include "common/log/Trace.h"
#include "server/web/AccessTokenText.h"

namespace orun {
namespace {

// Equal digests, compared in a time that does not depend on where they differ.
template <typename Digest>
bool SameDigest(const Digest& a, const Digest& b) {
  // Gathers the differing bits of all bytes without leaving early; it stays zero only when every
  // byte matches.
  unsigned difference = 0;
  for (std::size_t i = 0; i < a.size(); ++i) difference |= static_cast<unsigned>(a[i] ^ b[i]);
  return difference == 0;
}

}  // namespace

CAccessTokenTable::CAccessTokenTable(const IClock* clock) : m_clock(clock) {}

std::uint64_t CAccessTokenTable::NowMs() const { return m_clock ? m_clock->NowMs() : MonotonicMs(); }

CAccessTokenTable::Digest CAccessTokenTable::DigestOf(std::string_view tokenText) {
  CSha1 sha;
  sha.Update(reinterpret_cast<const std::uint8_t*>(tokenText.data()), static_cast<std::uint32_t>(tokenText.size()));
  sha.Final();
  Digest digest{};
  sha.GetHash(digest.data());
  return digest;
}

void CAccessTokenTable::Clear() {
  std::lock_guard lock(m_mutex);
  for (Record& record : m_records) record = Record{};
  m_count = 0;
}

int CAccessTokenTable::CreateAccessToken(std::int8_t level, std::string_view displayName, std::string& tokenText,
                                         int holder, const AccessRights& rights) {
  tokenText.clear();
  std::lock_guard lock(m_mutex);
  for (int index = 0; index < kAccessTokenRecords; ++index) {
    Record& record = m_records[static_cast<std::size_t>(index)];
    if (record.inUse) continue;
    std::string text = FormatAccessTokenText();
    // Leaves before the record is touched, so the slot stays free and the count right.
    if (text.empty()) return -1;
    record.inUse = true;
    record.digest = DigestOf(text);
    // Fixed at login: a token made at 1000 ms ends at 601000 ms, and using it does not extend it.
    record.expiryMs = NowMs() + kAccessTokenLifetimeMs;
    record.level = level;
    record.displayName = CutUtf8Characters(displayName, kAccessTokenDisplayNameChars);
    record.holder = holder;
    record.rights = rights;
    ++m_count;
    tokenText = std::move(text);
    return index;
  }
  return -1;
}

TokenCheck CAccessTokenTable::Check(std::string_view tokenText, std::int8_t required, const IAccessRights* current) {
  if (tokenText.empty()) return TokenCheck::Unknown;
  const Digest digest = DigestOf(tokenText);
  int index = -1;
  int holder = -1;
  AccessRights rights{};
  std::int8_t level = kAccessNone;
  {
    // The needed fields are copied out, because once this block ends another thread may free or
    // refill the record.
    std::lock_guard lock(m_mutex);
    const std::uint64_t now = NowMs();
    for (int i = 0; i < kAccessTokenRecords && index < 0; ++i) {
      const Record& record = m_records[static_cast<std::size_t>(i)];
      if (!record.inUse || !SameDigest(record.digest, digest)) continue;
      // An expired token stays refused even before the next sweep frees it.
      if (record.expiryMs <= now) return TokenCheck::Unknown;
      index = i;
      holder = record.holder;
      rights = record.rights;
      level = record.level;
    }
  }
  if (index < 0) return TokenCheck::Unknown;
  // The holder's rights are read from the store outside the table's lock.
  if (current != nullptr && !SameDigest(current->RightsOf(holder), rights)) {
    // The digest goes along because the slot may hold another login's token by now.
    Void(index, digest);
    return TokenCheck::Unknown;
  }
  // Lower numbers carry more rights: for required 1, a token of level 0 passes and one of level 2
  // is insufficient.
  return level <= required ? TokenCheck::Allowed : TokenCheck::Insufficient;
}

void CAccessTokenTable::Void(int index, const Digest& digest) {
  std::lock_guard lock(m_mutex);
  Record& record = m_records[static_cast<std::size_t>(index)];
  // Check released the lock before calling here. If the slot was freed or reused since, resetting
  // it would drop a stranger's token or count one record down twice.
  if (!record.inUse || !SameDigest(record.digest, digest)) return;
  TraceInfo(TraceCode(kTraceWebServer),
            "CBaseApiResource::handleRequest() Removing Token of changed rights ... ID: %d, Display Name: %s", index,
            record.displayName.c_str());
  record = Record{};
  --m_count;
}

void CAccessTokenTable::CheckTokens() {
  std::lock_guard lock(m_mutex);
  const std::uint64_t now = NowMs();
  int seen = 0;
  for (int index = 0; index < kAccessTokenRecords && seen < m_count; ++index) {
    Record& record = m_records[static_cast<std::size_t>(index)];
    if (!record.inUse) continue;
    ++seen;
    if (record.expiryMs > now) continue;
    TraceInfo(TraceCode(kTraceWebServer),
              "CBaseApiResource::CheckTokens() Removing Expired Token ... ID: %d, Display Name: %s", index,
              record.displayName.c_str());
    record = Record{};
    --m_count;
    // Follows m_count down. With expired tokens in slots 0 and 1, seen would otherwise be 1
    // against a count of 1 after slot 0, and the loop would end before slot 1.
    --seen;
  }
}

int CAccessTokenTable::Count() const {
  std::lock_guard lock(m_mutex);
  return m_count;
}

}  // namespace orun
