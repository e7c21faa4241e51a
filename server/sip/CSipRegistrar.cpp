/*
 * Answers a REGISTER by checking it in full before changing a binding, so a refused request leaves
 * the bindings as they were. Handle checks domain and caller, has ReadContact turn the Contact
 * headers into a list, and counts the new ones against the limits, partly through HasRoomFor. Only
 * then does it remove or update bindings, and the 200 lists what is live afterwards. A REGISTER
 * without Contact passes straight through and simply gets that list.
 */
#include "server/sip/CSipRegistrar.h"

#include <algorithm>
#include <string>
#include <vector>

#include "server/sip/CRegistrationDatabase.h"
#include "server/sip/CSipAuthentication.h"
#include "server/sip/CSipLogFile.h"
#include "server/sip/CSipUserStore.h"
#include "server/sip/LibreHeaders.h"
#include "server/sip/SipContext.h"
#include "server/sip/SipMessageText.h"

namespace orun {
namespace {

// One Contact header as asked for. An expiresS of 0 asks for removal; a wildcard entry has no uri
// and leaves the numbers at 0.
struct ContactRequest {
  std::string uri;
  std::uint32_t expiresS = 0;
  std::uint32_t registrationId = 0;
  bool wildcard = false;
};

// defaultExpiresS must be final before the headers are walked, because ReadContact copies it into
// each contact.
struct ContactScan {
  std::uint32_t defaultExpiresS;
  std::vector<ContactRequest> contacts;
  bool malformed = false;
};

// Called by libre for each Contact header; returning true ends the walk. A malformed one ends it
// early, since Handle then refuses the whole request.
bool ReadContact(const sip_hdr* header, const sip_msg*, void* arg) {
  auto* scan = static_cast<ContactScan*>(arg);
  ContactRequest contact;
  // "*" is no address, so it is tested before decoding. The walk goes on after it, which lets
  // Handle notice other contacts beside it.
  if (pl_strcmp(&header->val, "*") == 0) {
    contact.wildcard = true;
    scan->contacts.push_back(contact);
    return false;
  }
  sip_addr address{};
  if (sip_addr_decode(&address, &header->val) != 0) {
    scan->malformed = true;
    return true;
  }
  contact.uri = BoundedText(address.auri);
  pl value{};
  contact.expiresS = scan->defaultExpiresS;
  // The contact's own "expires" beats the default: with a default of 3600, "expires=60" gives 60.
  // A missing parameter keeps the default, an unreadable one spoils the request.
  if (msg_param_decode(&address.params, "expires", &value) == 0 && !ParseSipNumber(value, contact.expiresS)) {
    scan->malformed = true;
  }
  if (msg_param_decode(&address.params, "reg-id", &value) == 0 && !ParseSipNumber(value, contact.registrationId)) {
    scan->malformed = true;
  }
  if (contact.uri.empty()) scan->malformed = true;
  scan->contacts.push_back(contact);
  return scan->malformed;
}

}  // namespace

bool CSipRegistrar::HasRoomFor(const sip_msg* msg, std::size_t added) {
  const std::size_t total = m_context.bindings->Size();
  bool full = total + added > kMaxBindings;
  // The limits per source apply only to IPv4 senders without authentication; others meet just the
  // overall limit.
  if (!full && !m_context.authenticate && sa_af(&msg->src) == AF_INET) {
    const std::uint32_t source = sa_in(&msg->src);
    const auto& ours = m_context.localAddresses;
    if (std::find(ours.begin(), ours.end(), source) == ours.end()) {
      const std::size_t held = m_context.bindings->CountFrom(source);
      // Answered here with its own 403, so it must return before the 503 below sends a second
      // reply.
      if (held + added > kMaxBindingsPerSource) {
        (void)sip_reply(m_context.stack, msg, 403, "Too Many Registrations From This Address");
        return false;
      }
      // With 4046 bindings in place, a source that already holds one is refused another (4047 >
      // 4096 - 50), while a source holding none still gets in.
      full = held > 0 && total + added > kMaxBindings - kReservedBindings;
    }
  }
  if (full) {
    (void)sip_replyf(m_context.stack, msg, 503, "Service Unavailable",
                     "Retry-After: 60\r\nContent-Length: 0\r\n\r\n");
  }
  return !full;
}

void CSipRegistrar::Handle(const sip_msg* msg, std::uint64_t nowMs) {
  sip* stack = m_context.stack;
  const std::string user = BoundedText(msg->to.uri.user, 256);
  const std::string domain = BoundedText(msg->to.uri.host, 256);
  if (user.empty() || domain.empty() || !pl_isset(&msg->callid)) {
    (void)sip_reply(stack, msg, 400, "Bad Request");
    return;
  }
  if (!m_context.users->IsDomain(domain)) {
    (void)sip_reply(stack, msg, 403, "Domain Not Served");
    return;
  }
  if (pl_isset(&msg->to.tag) && !m_context.allowBadRegistration) {
    (void)sip_reply(stack, msg, 400, "To-tag in REGISTER");
    return;
  }
  if (m_context.authenticate) {
    std::string authenticated;
    if (!m_context.authentication->Authenticate(msg, false, domain, nowMs, authenticated)) {
      m_context.log->Write(SipLogLevel::Info, "REGISTER %s@%s from %J: challenged", user.c_str(), domain.c_str(),
                           &msg->src);
      return;
    }
    // Valid credentials only show who is asking; the user in To must also be the one they may
    // register for.
    if (!m_context.users->ActsFor(authenticated, domain, user)) {
      (void)sip_reply(stack, msg, 403, "Forbidden");
      return;
    }
  }

  ContactScan scan{kDefaultExpiresS, {}};
  if (pl_isset(&msg->expires) && !ParseSipNumber(msg->expires, scan.defaultExpiresS)) scan.malformed = true;
  (void)sip_msg_hdr_apply(msg, true, SIP_HDR_CONTACT, ReadContact, &scan);
  // Only a lone "*" counts as the wildcard. Beside another contact, or given twice, it is mixed
  // and refused. It also needs "Expires: 0": without that header the default of 3600 stands and
  // the request is refused.
  const bool wildcard = scan.contacts.size() == 1 && scan.contacts[0].wildcard;
  bool mixedWildcard = false;
  for (const ContactRequest& c : scan.contacts) mixedWildcard |= c.wildcard && !wildcard;
  if (scan.malformed || mixedWildcard || (wildcard && scan.defaultExpiresS != 0)) {
    (void)sip_reply(stack, msg, 400, "Bad Contact");
    return;
  }

  const std::string addressOfRecord = user + "@" + domain;
  const std::uint32_t source = sa_af(&msg->src) == AF_INET ? sa_in(&msg->src) : 0;
  // Only unknown contacts with a nonzero expiry count as added, so a full record can still refresh
  // and remove. Removals in the same request free no place: with 10 held, dropping one and adding
  // one is 10 + 1 > 10 and gets 403.
  if (!wildcard) {
    const std::vector<SipBinding> existing = m_context.bindings->Bindings(addressOfRecord);
    std::size_t added = 0;
    for (const ContactRequest& contact : scan.contacts) {
      const bool known = std::any_of(existing.begin(), existing.end(),
                                     [&](const SipBinding& binding) { return binding.contact == contact.uri; });
      if (contact.expiresS != 0 && !known) ++added;
    }
    if (added != 0 && existing.size() + added > kMaxContactsPerRecord) {
      (void)sip_reply(stack, msg, 403, "Too Many Contacts");
      return;
    }
    if (added != 0 && !HasRoomFor(msg, added)) return;
  }
  // The loop below skips the wildcard entry, so after this only the reply is left to do.
  if (wildcard) {
    m_context.bindings->RemoveAll(addressOfRecord);
  }
  for (const ContactRequest& contact : scan.contacts) {
    if (contact.wildcard) continue;
    if (contact.expiresS == 0) {
      m_context.bindings->Remove(addressOfRecord, contact.uri);
      continue;
    }
    const std::uint32_t expiresS = contact.expiresS > kMaxExpiresS ? kMaxExpiresS : contact.expiresS;
    m_context.bindings->Update(
        SipBinding{user, addressOfRecord, contact.uri, nowMs + expiresS * 1000ull, contact.registrationId, source});
    m_context.log->Write(SipLogLevel::Info, "REGISTER %s -> %s for %u s", addressOfRecord.c_str(),
                         contact.uri.c_str(), expiresS);
  }

  std::string contacts;
  // Remaining time is rounded up to whole seconds: 59,001 ms is reported as 60, and 1 ms as 1
  // rather than 0.
  for (const SipBinding& binding : m_context.bindings->LiveBindings(addressOfRecord, nowMs)) {
    contacts += "Contact: <" + binding.contact + ">;expires=" +
                std::to_string((binding.expiresAtMs - nowMs + 999) / 1000) + "\r\n";
  }
  (void)sip_replyf(stack, msg, 200, "OK", "%sContent-Length: 0\r\n\r\n", contacts.c_str());
}

}  // namespace orun
