/*
 * Keeps the outstanding requests in one list and takes each out before its completion runs, so
 * that a completion may register a new request without upsetting the loop that called it. Expect
 * appends, Route completes one entry, Expire and FailAll complete entries with nullptr, and Cancel
 * drops them silently. Time comes in only as an argument, so nothing expires until the caller runs
 * Expire.
 */
#include "overseer/CReplyRouter.h"

#include <utility>

#include "common/log/Trace.h"
#include "common/net/ClientServerMessages.h"
#include "common/net/MessageCatalogue.h"
#include "common/base/LittleEndian.h"

namespace orun {
namespace {

constexpr std::uint32_t kCode = TraceCode(kTraceConnectionHandler);

}  // namespace

bool CReplyRouter::HasKey(std::uint16_t id) {
  switch (static_cast<MessageId>(id)) {
    case MessageId::CONFIGURATION_DATA_SELECTOR_ASSIGNMENTS:
    case MessageId::CONFIGURATION_DATA_CLIENT_OPTIONS:
    case MessageId::CONFIGURATION_DATA_AUDIO_SETTINGS:
    case MessageId::ADMIN_PARTY_LINE_MEMBERSHIP_RESPONSE:
    case MessageId::ADMIN_FIXED_GROUP_MEMBERSHIP_RESPONSE:
    case MessageId::ADMIN_BLOCKED_LISTEN_RESPONSE:
    case MessageId::ADMIN_FORCED_LISTEN_RESPONSE: return true;
    default: return false;
  }
}

bool CReplyRouter::IsReply(std::uint16_t id) {
  if (HasKey(id)) return true;
  switch (static_cast<MessageId>(id)) {
    case MessageId::ADMIN_ACTIVITY_LOG_RESPONSE:
    case MessageId::ADMIN_DEBUG_LOG_RESPONSE:
    case MessageId::ADMIN_CLIENT_STATISTICS_RESPONSE:
    case MessageId::ADMIN_SIP_REGISTRATIONS_RESPONSE:
    case MessageId::ADMIN_GET_DEBUG_FILTER_RESPONSE:
    case MessageId::ADMIN_GRAPHICS_FILE_LIST_RESPONSE:
    case MessageId::ADMIN_SOUND_FILE_LIST_RESPONSE: return true;
    default: return false;
  }
}

int CReplyRouter::KeyOf(const ConsoleMessage& reply) {
  if (!HasKey(reply.id)) return kNoKey;
  if (reply.id != Id(MessageId::ADMIN_PARTY_LINE_MEMBERSHIP_RESPONSE)) return reply.parameter;
  // The size is tested before the two bytes are read; a short reply gets kNoKey and so cannot
  // match a request waiting on a real key.
  if (reply.payload.size() < sizeof(PartyLineMembershipHead)) return kNoKey;
  return GetLe16(reply.payload.data());
}

bool CReplyRouter::Expect(Owner owner, std::uint16_t replyId, int key, Completion done, std::uint64_t nowMs) {
  if (!IsReply(replyId)) return false;
  if (!HasKey(replyId)) {
    // The caller's key is overwritten because KeyOf yields kNoKey for these kinds, and another key
    // would not match.
    key = kNoKey;
    for (const Pending& pending : m_pending)
      if (pending.replyId == replyId) return false;
  }
  m_pending.push_back({owner, replyId, key, std::move(done), nowMs + kReplyTimeoutMs});
  return true;
}

bool CReplyRouter::Route(const ConsoleMessage& reply, bool traceUnclaimed) {
  const int key = KeyOf(reply);
  // Expect adds at the end, so the first match is the oldest request.
  for (auto it = m_pending.begin(); it != m_pending.end(); ++it) {
    if (it->replyId != reply.id || it->key != key) continue;
    Completion done = std::move(it->done);
    m_pending.erase(it);  // before the call: the completion may send the next request
    if (done) done(&reply);
    return true;
  }
  if (traceUnclaimed)
    TraceDetail(kCode, "%s (key %d) arrived with no request waiting ... Dropped", MessageName(reply.id), key);
  return false;
}

void CReplyRouter::Expire(std::uint64_t nowMs) {
  std::list<Pending> expired;
  for (auto it = m_pending.begin(); it != m_pending.end();) {
    // The successor is taken before the splice, which moves this node into the other list.
    auto next = std::next(it);
    // A request made at 12,000 has deadline 17,000 and expires on a call with 17,000 or later.
    if (it->deadlineMs <= nowMs) expired.splice(expired.end(), m_pending, it);
    it = next;
  }
  for (Pending& pending : expired) {
    TraceWarning(kCode, "No %s (key %d) within %u ms", MessageName(pending.replyId), pending.key, kReplyTimeoutMs);
    if (pending.done) pending.done(nullptr);
  }
}

std::int64_t CReplyRouter::MsUntilNextExpiry(std::uint64_t nowMs) const {
  std::int64_t soonest = -1;
  for (const Pending& pending : m_pending) {
    // The comparison guards the unsigned subtraction: at 16,250 a deadline of 17,000 leaves 750,
    // and one already past gives 0.
    const std::int64_t left = pending.deadlineMs > nowMs ? static_cast<std::int64_t>(pending.deadlineMs - nowMs) : 0;
    if (soonest < 0 || left < soonest) soonest = left;
  }
  return soonest;
}

void CReplyRouter::Cancel(Owner owner) {
  m_pending.remove_if([owner](const Pending& pending) { return pending.owner == owner; });
}

void CReplyRouter::FailAll() {
  std::list<Pending> failed;
  // The swap empties m_pending first, so requests added by these completions are not failed in the
  // same pass.
  failed.swap(m_pending);
  for (Pending& pending : failed)
    if (pending.done) pending.done(nullptr);
}

}  // namespace orun
