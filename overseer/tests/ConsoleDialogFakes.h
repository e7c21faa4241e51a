/*
 * Stands in for the session behind the configuration dialogs, so their logic can be tested without
 * a link. Everything sent passes through Send, which keeps a copy; a request that went out also
 * waits in a queue until the test answers it or its owner cancels it. The test sets the login,
 * trunking and privilege answers directly in the fields.
 */
#pragma once
// The session as the console's configuration dialogs see it, recorded:
// every message sent (payload copied) and every request, which the test
// answers or lets go unanswered.
#include <cstdint>
#include <utility>
#include <vector>

#include "overseer/CConsoleInbox.h"
#include "overseer/CConsoleSession.h"
#include "overseer/IConsoleDialogSession.h"

namespace orun::test {

struct CFakeDialogSession final : IConsoleDialogSession {
  struct Sent {
    MessageId id;
    std::uint16_t parameter;
    std::vector<std::uint8_t> payload;
  };
  struct Pending {
    CReplyRouter::Owner owner;
    MessageId replyId;
    int key;
    CReplyRouter::Completion done;
  };

  bool IsLoggedIn() const override { return loggedIn; }
  TrunkingKind GetTrunkingKind() const override { return trunking; }
  bool HasFullPrivileges() const override { return fullPrivileges; }
  bool Send(MessageId id, std::uint16_t parameter, const void* payload, std::uint32_t length) override {
    const auto* bytes = static_cast<const std::uint8_t*>(payload);
    // A null payload is stored as empty whatever the length says. The message is recorded even
    // when logged out; only the return value tells the caller that it failed.
    sent.push_back({id, parameter, std::vector<std::uint8_t>(bytes, bytes + (payload ? length : 0))});
    return loggedIn;
  }
  bool Request(CReplyRouter::Owner owner, MessageId id, std::uint16_t parameter, const void* payload,
               std::uint32_t length, MessageId replyId, int key, CReplyRouter::Completion done) override {
    // When logged out, the attempt still shows in sent but nothing is queued, so its completion
    // never runs.
    if (!Send(id, parameter, payload, length)) return false;
    pending.push_back({owner, replyId, key, std::move(done)});
    return true;
  }
  bool SendPartyLineUpdate(CReplyRouter::Owner owner, std::uint16_t partyLineId, const void* payload,
                           std::uint32_t length) override {
    // Sent has no owner field, so the owner is kept in a list of its own.
    updateOwners.push_back(owner);
    return Send(MessageId::ADMIN_PARTY_LINE_MEMBERSHIP_UPDATE, partyLineId, payload, length);
  }
  void CancelRequests(CReplyRouter::Owner owner) override {
    // Cancelled completions are dropped without being called.
    std::erase_if(pending, [owner](const Pending& p) { return p.owner == owner; });
  }
  // Completes the oldest request with a reply (nullptr: no reply in time).
  void Answer(const ConsoleMessage* reply) {
    // Taken out of the queue before the call, because the completion may send another request or
    // cancel some and so change the vector. At least one request must be pending.
    Pending first = std::move(pending.front());
    pending.erase(pending.begin());
    first.done(reply);
  }

  bool loggedIn = true;
  TrunkingKind trunking = TrunkingKind::None;
  bool fullPrivileges = true;
  std::vector<Sent> sent;
  std::vector<Pending> pending;
  std::vector<CReplyRouter::Owner> updateOwners;
};

}  // namespace orun::test
