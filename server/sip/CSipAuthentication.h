#pragma once
// Who a request to the registrar or proxy comes from, by digest, with
// password guessing slowed as every door of the server that takes passwords
// does: each refused answer from a source address, and each refused answer
// for a user name, makes the next refusal to them wait longer (50 ms,
// doubling, at most 1 s; forgotten after a quiet minute), while right
// credentials are accepted at once. A refusal is held (the request's
// transaction takes its retransmissions); while one is held for a source,
// that source's other attempts are dropped unanswered, so no source has
// more than one guess checked per delay. Guessing is bounded per user
// across all sources too: while kHeldPerUser refusals for a user are held,
// attempts for that user are dropped unchecked, except from addresses that
// signed in as that user lately (its own devices, CRecentSignIns). Many
// addresses together thus get about two guesses a second checked against
// one user, and one address guessing never keeps the user's new device out.
// A right password clears its source's delay, not its user's: the user's
// own device signing in opens no burst to those guessing against it.
//
// Threads: the SIP loop only.
#include <cstdint>
#include <string>

#include "server/link/CLoginThrottle.h"
#include "server/sip/CRecentSignIns.h"
#include "server/sip/CSipHeldReplies.h"

struct sip;
struct sip_msg;

namespace orun {

class CSipDigest;

class CSipAuthentication {
 public:
  static constexpr std::size_t kHeldPerUser = 2;

  CSipAuthentication(sip* stack, CSipDigest& digest) : m_stack(stack), m_digest(digest), m_held(stack) {}

  // True with user = the authenticated name. Otherwise msg has been dealt
  // with: a fresh challenge (401, proxy: 407) at once when it carried no
  // credentials for realm or a stale or used nonce, after the throttle's
  // delay when they were wrong, none at all while a refusal to its source
  // is held.
  bool Authenticate(const sip_msg* msg, bool proxy, const std::string& realm, std::uint64_t nowMs, std::string& user);

  CLoginThrottle& Sources() { return m_sources; }
  CLoginThrottle& Users() { return m_users; }

 private:
  sip* m_stack;
  CSipDigest& m_digest;
  CSipHeldReplies m_held;
  CLoginThrottle m_sources;  // by IPv4 address
  CLoginThrottle m_users;    // by a hash of "user@realm"
  CRecentSignIns m_signIns;
};

}  // namespace orun
