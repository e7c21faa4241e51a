/*
 * Forwards SIP requests towards their targets and carries the answers back. A request enters at
 * HandleRequest, which turns away what cannot be forwarded, asks Admitted whether it may be
 * relayed, and hands it to Forward. Forward picks the targets and, except for an ACK, starts a
 * Transaction with one Branch per target; libre then reports each branch's answers to OnResponse.
 * Answers that open or refresh a dialog are noted in m_dialogs, and InRecordedDialog later checks
 * relayed in-dialog requests against that record. A Transaction stays in m_transactions until its
 * last branch has ended, and Finish then destroys it.
 */
#include "server/sip/CSipProxy.h"

#include <charconv>
#include <string>
#include <vector>

#include "platform/Clock.h"
#include "server/sip/CRegistrationDatabase.h"
#include "server/sip/CSipAuthentication.h"
#include "server/sip/CSipLogFile.h"
#include "server/sip/CSipUserStore.h"
#include "server/sip/LibreHeaders.h"
#include "server/sip/SipContext.h"
#include "server/sip/SipMessageText.h"
#include "server/sip/SipSubscriptionLife.h"

namespace orun {



namespace {

// Written as it stands when a request came without Max-Forwards; a value that did come is lowered
// by one instead, 70 to 69.
constexpr unsigned kDefaultMaxForwards = 70;

// One forwarded copy of a request. libre keeps the address of the branch as callback argument and
// that of its request pointer, so a branch must not move while it runs; the std::list of the
// transaction sees to that. Once done is set, request is null.
struct Branch {
  CSipProxy::Transaction* owner = nullptr;
  struct sip_request* request = nullptr;
  bool done = false;
};

// Lower is better: 6xx first, then the lowest class.
int Rank(std::uint16_t code) { return code >= 600 ? 0 : code / 100; }

bool IsOurAddress(sip* stack, const sa* address) {
  return sip_transp_isladdr(stack, SIP_TRANSP_UDP, address) || sip_transp_isladdr(stack, SIP_TRANSP_TCP, address);
}

// Returning true ends the header walk and makes sip_msg_hdr_apply return that header, so a
// non-null result there means the request has already passed through us.
bool ViaIsOurs(const sip_hdr* header, const sip_msg*, void* arg) {
  auto* stack = static_cast<sip*>(arg);
  sip_via via{};
  return sip_via_decode(&via, &header->val) == 0 && IsOurAddress(stack, &via.addr);
}

struct SecondVia {
  int seen = 0;
  sip_via via{};
  bool found = false;
};

// Skips the topmost Via, which is our own in a response, and decodes the next. It returns true at
// the second one even when that does not parse, to end the walk; found tells whether via can be
// used.
bool FindSecondVia(const sip_hdr* header, const sip_msg*, void* arg) {
  auto* second = static_cast<SecondVia*>(arg);
  if (++second->seen < 2) return false;
  second->found = sip_via_decode(&second->via, &header->val) == 0;
  return true;
}

// Where a response to the sender of via goes: received and rport when set.
sa ReplyAddress(const sip_via& via) {
  sa address = via.addr;
  pl value{};
  // The address comes from received, but the port is still the one of the Via itself until rport
  // replaces it.
  if (msg_param_decode(&via.params, "received", &value) == 0) (void)sa_set(&address, &value, sa_port(&via.addr));
  // An rport without a value reads as 0 and is passed over, as is one above 65535, which would not
  // fit the 16-bit port.
  if (msg_param_decode(&via.params, "rport", &value) == 0 && pl_u32(&value) > 0 && pl_u32(&value) < 65536) {
    sa_set_port(&address, static_cast<std::uint16_t>(pl_u32(&value)));
  }
  // A Via without any port means the default SIP port.
  if (sa_port(&address) == 0) sa_set_port(&address, SIP_PORT);
  return address;
}

// The first Route after ours (popRoute: the first one is ours), if any.
const sip_hdr* NextRoute(const sip_msg* msg, bool popRoute) {
  int routesSeen = 0;
  for (le* element = msg->hdrl.head; element != nullptr; element = element->next) {
    const auto* header = static_cast<const sip_hdr*>(element->data);
    // The counter moves on Route headers alone, because the id is tested first. With popRoute the
    // first Route compares 0 with 1 and is passed over, and the second compares 1 with 1 and is
    // returned; without it the first matches at once.
    if (header->id == SIP_HDR_ROUTE && routesSeen++ == (popRoute ? 1 : 0)) return header;
  }
  return nullptr;
}

// The "host:port" a URI or name-addr header value leads to; empty when it
// does not parse.
std::string HopOfUri(const uri& address) {
  return CSipDialogs::Target(BoundedText(address.host, 256), address.port);
}

// "address:port" a message came from, as CSipDialogs compares it.
std::string SourceOf(const sa& address) {
  char text[64] = {};
  // %j prints the address without its port, which is added separately by Target.
  if (re_snprintf(text, sizeof(text), "%j", &address) < 0) return {};
  return CSipDialogs::Target(text, sa_port(&address));
}

// Takes null, so callers can pass the result of a header lookup directly; a missing header and one
// that does not parse both give an empty hop.
std::string HopOfHeader(const sip_hdr* header) {
  sip_addr address{};
  if (header == nullptr || sip_addr_decode(&address, &header->val) != 0) return {};
  return HopOfUri(address.uri);
}

// The methods whose answer can open a dialog. NoteAnswer ignores answers to other methods when the
// request had no To tag.
bool CreatesDialog(const pl& method) {
  return pl_strcmp(&method, "INVITE") == 0 || pl_strcmp(&method, "SUBSCRIBE") == 0 || pl_strcmp(&method, "REFER") == 0;
}

// The next hop from us toward the caller of a request as it reached us: the
// nearest proxy that recorded its route before us, else the caller's Contact.
CSipDialogs::Side CallerSide(const sip_msg* request) {
  const std::string source = SourceOf(request->src);
  // Each proxy puts its Record-Route on top, so the first one in a request belongs to the proxy
  // nearest to us on the caller's side.
  if (const sip_hdr* upstream = sip_msg_hdr(request, SIP_HDR_RECORD_ROUTE)) return {HopOfHeader(upstream), true, source};
  return {HopOfHeader(sip_msg_hdr(request, SIP_HDR_CONTACT)), false, source};
}

// State of the walk over a response's Record-Route headers. They run from the callee's side to the
// caller's, so the entry just above ours was added by the next proxy after us. With P3, P2, ours,
// P1 the walk stops at ours and nearest is P2; when ours comes first, nearest stays null and the
// answerer's Contact is used.
struct CalleeScan {
  const SipContext* context;
  const sip_hdr* previous = nullptr;
  const sip_hdr* nearest = nullptr;  // the Record-Route just before ours
};

bool FindOurRecordRoute(const sip_hdr* header, const sip_msg*, void* arg) {
  auto* scan = static_cast<CalleeScan*>(arg);
  sip_addr address{};
  pl seal{};
  // Both the seal parameter and our own address are required, since either alone does not mark an
  // entry as the one we wrote.
  if (sip_addr_decode(&address, &header->val) == 0 &&
      msg_param_decode(&address.uri.params, CRouteSeal::kParameter, &seal) == 0 &&
      IsOurUri(*scan->context, BoundedText(address.uri.host, 256), address.uri.port)) {
    scan->nearest = scan->previous;
    return true;
  }
  scan->previous = header;
  return false;
}

// The next hop from us toward the answerer of response: the proxy that
// recorded its route just after us, else the answerer's Contact.
CSipDialogs::Side CalleeSide(const SipContext& context, const sip_msg* response) {
  CalleeScan scan{&context};
  (void)sip_msg_hdr_apply(response, true, SIP_HDR_RECORD_ROUTE, FindOurRecordRoute, &scan);
  const std::string source = SourceOf(response->src);
  if (scan.nearest != nullptr) return {HopOfHeader(scan.nearest), true, source};
  return {HopOfHeader(sip_msg_hdr(response, SIP_HDR_CONTACT)), false, source};
}

}  // namespace

// A forwarded request from its arrival to the end of its last branch. It holds its own references
// to the request and to the best failure so far, because libre's callbacks lend a message just for
// the duration of the call. The proxy's list owns the object, whose address is the argument of
// OnCancel and the owner of each branch.
struct CSipProxy::Transaction {
  CSipProxy* proxy = nullptr;
  sip* stack = nullptr;
  const sip_msg* request = nullptr;  // referenced
  sip_strans* server = nullptr;      // ours until a final response went
  std::list<Branch> branches;
  const sip_msg* best = nullptr;     // referenced
  std::uint16_t bestCode = 0;
  bool finalSent = false;

  ~Transaction() {
    for (Branch& branch : branches) {
      // Our handlers must not run on a freed branch: detach them.
      if (branch.request != nullptr) mem_deref(branch.request);
    }
    // mem_deref accepts null, so a transaction that has already sent its final answer or has no
    // best response needs no test here.
    mem_deref(server);
    mem_deref(const_cast<sip_msg*>(best));
    mem_deref(const_cast<sip_msg*>(request));
  }

  void Upstream(const sip_msg* response) {
    mbuf* mb = mbuf_alloc(1024);
    if (mb == nullptr) return;
    sa destination{};
    sip_reply_addr(&destination, request, true);
    if (WriteResponseUpstream(mb, response) == 0) {
      // libre clears server once a final response has gone through it. A further 2xx, as when two
      // forked phones answer at nearly the same time, must still reach the caller and is sent
      // without a transaction; other late responses are dropped.
      if (server != nullptr) {
        (void)sip_strans_reply(&server, stack, request, &destination, response->scode, mb);
      } else if (response->scode >= 200 && response->scode < 300) {
        (void)sip_send(stack, request->sock, request->tp, &destination, mb);
      }
    }
    mem_deref(mb);
    if (response->scode >= 200) finalSent = true;
  }

  // Cancelling does not end a branch. It stays open until its final response, normally a 487,
  // arrives in OnResponse, and the transaction lives on until then.
  void CancelOthers() {
    for (Branch& branch : branches) {
      if (!branch.done && branch.request != nullptr) sip_request_cancel(branch.request);
    }
  }

  bool AllDone() const {
    for (const Branch& branch : branches) {
      if (!branch.done) return false;
    }
    return true;
  }

  // Runs once each branch is done. If no final response has gone out, the best failure is passed
  // on; when that failure was a local one there is no message to pass on, and an answer is made
  // from bestCode, 408 for a time-out or 503 for a failed send.
  void Complete() {
    if (!finalSent) {
      if (best != nullptr) {
        Upstream(best);
      } else {
        (void)sip_treply(&server, stack, request, bestCode != 0 ? bestCode : 408,
                         bestCode == 503 ? "Service Unavailable" : "Request Timeout");
        finalSent = true;
      }
    }
    // Destroys this object, so nothing may touch a member after it, here or in the callers.
    proxy->Finish(this);
  }

  // Called by libre for each response of a branch, or with a null msg and an error when none came.
  // Provisional responses above 100 are passed on while no final one has gone out; a 100 concerns
  // one hop and stops here. A 2xx goes upstream at once and cancels the branches still ringing,
  // while failures are collected until the last branch ends.
  static void OnResponse(int err, const sip_msg* msg, void* arg) {
    auto* branch = static_cast<Branch*>(arg);
    Transaction* self = branch->owner;
    if (msg != nullptr && msg->scode < 200) {
      // Noted before it is sent on, so the dialog is on record by the time the caller can send a
      // request in it.
      if (msg->scode > 100) self->proxy->NoteAnswer(self->request, msg);
      if (msg->scode > 100 && !self->finalSent) self->Upstream(msg);
      return;
    }
    branch->done = true;
    branch->request = nullptr;  // libre frees it after this call
    const std::uint16_t code = msg != nullptr ? msg->scode : (err == ETIMEDOUT ? 408 : 503);
    // A missing message was mapped to 408 or 503 above, so msg is not null in this branch.
    if (code < 300) {
      self->proxy->NoteAnswer(self->request, msg);
      self->Upstream(msg);
      self->CancelOthers();
    } else if (!self->finalSent && (self->bestCode == 0 || Rank(code) < Rank(self->bestCode))) {
      mem_deref(const_cast<sip_msg*>(self->best));
      self->best = msg != nullptr ? static_cast<const sip_msg*>(mem_ref(const_cast<sip_msg*>(msg))) : nullptr;
      self->bestCode = code;
    }
    if (self->AllDone()) self->Complete();
  }

  // The caller gave up. The 487s of the cancelled branches then come in through OnResponse and the
  // best of them becomes the caller's final answer.
  static void OnCancel(void* arg) { static_cast<Transaction*>(arg)->CancelOthers(); }
};

CSipProxy::CSipProxy(SipContext& context) : m_context(context) {}

CSipProxy::~CSipProxy() = default;

void CSipProxy::Finish(Transaction* transaction) {
  m_transactions.remove_if([&](const std::unique_ptr<Transaction>& t) { return t.get() == transaction; });
}

// Decides whether a request may be handled for its sender. On false the request is finished with
// and the caller must not answer it again. A request in a dialog that goes onward needs our
// recorded route; a new one from a foreign domain may only reach our own addresses; one that
// claims a domain of ours must authenticate, if that is switched on, as a user who may act for its
// From address.
bool CSipProxy::Admitted(const sip_msg* msg, bool popRoute, std::uint64_t nowMs) {
  sip* stack = m_context.stack;
  const bool ack = pl_strcmp(&msg->met, "ACK") == 0;
  // An ACK is never answered in SIP, so its refusal is just logged.
  const auto refuse = [&] {
    if (!ack) (void)sip_treply(nullptr, stack, msg, 403, "Relaying Denied");
    m_context.log->Write(SipLogLevel::Info, "%r %r from %J: relaying denied", &msg->met, &msg->ruri, &msg->src);
    return false;
  };
  // Whether the request would leave us for a target not ours.
  const bool onward =
      NextRoute(msg, popRoute) != nullptr || !IsOurUri(m_context, BoundedText(msg->uri.host, 256), msg->uri.port);
  // The tests run left to right: a request that ends with us needs no dialog lookup, and one going
  // onward is looked up only if its first Route is ours, since that is where the seal is read
  // from.
  if (pl_isset(&msg->to.tag)) return !onward || (popRoute && InRecordedDialog(msg, nowMs)) ? true : refuse();
  // An ACK outside any dialog belongs to a final answer of ours.
  if (ack) return false;
  const std::string domain = BoundedText(msg->from.uri.host, 256);
  // With a From domain that is not ours, a call to one of our users passes without credentials,
  // while one to a third party is refused as relaying.
  if (!m_context.users->IsDomain(domain)) return onward ? refuse() : true;
  if (!m_context.authenticate) return true;
  std::string user;
  if (!m_context.authentication->Authenticate(msg, true, domain, nowMs, user)) return false;
  if (m_context.users->ActsFor(user, domain, BoundedText(msg->from.uri.user, 256))) return true;
  // Through a server transaction: it takes the ACK of the refusal, which
  // would otherwise be forwarded to a Request-URI not ours.
  (void)sip_treply(nullptr, stack, msg, 403, "Forbidden");
  return false;
}

std::string CSipProxy::SealedRecordRoute(const sip_msg* msg) const {
  std::string route = m_context.recordRoute;  // "<sip:host:port;lr>"
  // Inserted before the closing bracket so that the seal becomes a URI parameter, giving
  // "<sip:host:port;lr;name=seal>"; the other party then returns it in its Route. The callee's tag
  // does not exist yet, so the seal covers the Call-ID and the caller's tag.
  route.insert(route.size() - 1, std::string(";") + CRouteSeal::kParameter + "=" +
                                     m_seal.Seal(BoundedText(msg->callid), BoundedText(msg->from.tag)));
  return route;
}

bool CSipProxy::CarriesOurSeal(const sip_msg* msg) const {
  const sip_hdr* route = sip_msg_hdr(msg, SIP_HDR_ROUTE);
  sip_addr address{};
  pl seal{};
  if (route == nullptr || sip_addr_decode(&address, &route->val) != 0 ||
      msg_param_decode(&address.uri.params, CRouteSeal::kParameter, &seal) != 0) {
    return false;
  }
  // Both tags are passed because requests run both ways: when the callee sends one, the caller's
  // tag that was sealed stands in To instead of From.
  return m_seal.Verify(BoundedText(seal, 64), BoundedText(msg->callid), BoundedText(msg->from.tag),
                       BoundedText(msg->to.tag));
}

// Checks the seal first and then asks the dialog record whether this source may send this method
// to this next hop. It expects the first Route to be ours, so the hop is the Route after it, or
// the Request-URI when there is none.
bool CSipProxy::InRecordedDialog(const sip_msg* msg, std::uint64_t nowMs) {
  if (!CarriesOurSeal(msg)) return false;
  const sip_hdr* nextRoute = NextRoute(msg, true);
  const std::string hop = nextRoute != nullptr ? HopOfHeader(nextRoute) : HopOfUri(msg->uri);
  return m_dialogs.Admit(BoundedText(msg->met, 32), BoundedText(msg->callid), BoundedText(msg->from.tag),
                         BoundedText(msg->to.tag), SourceOf(msg->src), hop, nowMs) != nullptr;
}

// Keeps m_dialogs in step with the answers passing through. A request without a To tag may open a
// dialog, from its early answers on; one with a To tag refreshes or renews an existing dialog, and
// then only a 2xx counts. Responses without a To tag identify no dialog and are ignored.
void CSipProxy::NoteAnswer(const sip_msg* request, const sip_msg* response) {
  if (response == nullptr || !pl_isset(&response->to.tag)) return;
  const std::uint64_t nowMs = MonotonicMs();
  const bool early = response->scode < 200;
  const bool invite = pl_strcmp(&request->met, "INVITE") == 0;
  const std::string callId = BoundedText(request->callid);
  const std::string fromTag = BoundedText(request->from.tag);
  if (!pl_isset(&request->to.tag)) {
    if (!CreatesDialog(request->met)) return;
    // The lifetime is passed as 0 for early answers and for INVITE, as only a final answer to a
    // subscription grants a period.
    m_dialogs.NoteAnswer(callId, fromTag, BoundedText(response->to.tag), CallerSide(request),
                         CalleeSide(m_context, response), early, invite,
                         early || invite ? 0 : GrantedSubscriptionS(BoundedText(response->expires, 32)), nowMs);
    return;
  }
  if (early) return;
  const std::string toTag = BoundedText(request->to.tag);
  // A re-INVITE or UPDATE may move either end to a new Contact, so both are handed over for the
  // record.
  if (invite || pl_strcmp(&request->met, "UPDATE") == 0) {
    m_dialogs.Refresh(callId, fromTag, toTag, SourceOf(request->src), HopOfHeader(sip_msg_hdr(request, SIP_HDR_CONTACT)),
                      HopOfHeader(sip_msg_hdr(response, SIP_HDR_CONTACT)), nowMs);
  } else if (pl_strcmp(&request->met, "SUBSCRIBE") == 0) {
    m_dialogs.Renew(callId, fromTag, toTag, GrantedSubscriptionS(BoundedText(response->expires, 32)), nowMs);
  } else if (pl_strcmp(&request->met, "NOTIFY") == 0) {
    // In a NOTIFY the remaining time is stated by the sender, so it is read from the request and
    // not from the response.
    const sip_hdr* state = sip_msg_hdr(request, SIP_HDR_SUBSCRIPTION_STATE);
    std::uint32_t expiresS = 0;
    if (state != nullptr && NotifiedSubscriptionS(BoundedText(state->val), expiresS)) {
      m_dialogs.Renew(callId, fromTag, toTag, expiresS, nowMs);
    }
  }
}

// Entry for requests. The checks run from the cheapest to those that need the dialog record or
// credentials, and each failing one answers the request itself, except for an ACK, which gets no
// answer.
void CSipProxy::HandleRequest(const sip_msg* msg, std::uint64_t nowMs) {
  sip* stack = m_context.stack;
  const bool ack = pl_strcmp(&msg->met, "ACK") == 0;
  // A CANCEL that matches a pending request reaches its server transaction and arrives as
  // OnCancel; one that gets here matches none.
  if (pl_strcmp(&msg->met, "CANCEL") == 0) {
    (void)sip_reply(stack, msg, 481, "Call/Transaction Does Not Exist");
    return;
  }
  // This also keeps the subtraction in Forward from wrapping, as the counter is unsigned.
  if (pl_isset(&msg->maxfwd) && pl_u32(&msg->maxfwd) == 0) {
    if (!ack) (void)sip_reply(stack, msg, 483, "Too Many Hops");
    return;
  }
  if (sip_msg_hdr_apply(msg, true, SIP_HDR_VIA, ViaIsOurs, stack) != nullptr) {
    if (!ack) (void)sip_reply(stack, msg, 482, "Loop Detected");
    return;
  }
  // Loose routing: our own Record-Route comes back as the first Route.
  bool popRoute = false;
  if (const sip_hdr* route = sip_msg_hdr(msg, SIP_HDR_ROUTE)) {
    sip_addr address{};
    if (sip_addr_decode(&address, &route->val) != 0) {
      if (!ack) (void)sip_reply(stack, msg, 400, "Bad Route");
      return;
    }
    popRoute = IsOurUri(m_context, BoundedText(address.uri.host, 256), address.uri.port);
  }
  if (!Admitted(msg, popRoute, nowMs)) return;
  Forward(msg, popRoute, nowMs);
}

// Chooses the targets, writes the request once for all of them and sends it. An ACK is sent
// without state; other requests get a Transaction, which from then on gives the caller its final
// answer.
void CSipProxy::Forward(const sip_msg* msg, bool popRoute, std::uint64_t nowMs) {
  sip* stack = m_context.stack;
  const bool ack = pl_strcmp(&msg->met, "ACK") == 0;
  const bool initial = !pl_isset(&msg->to.tag);
  const std::string requestUri = BoundedText(msg->ruri);
  if (requestUri.empty()) {
    if (!ack) (void)sip_reply(stack, msg, 414, "Request-URI Too Long");
    return;
  }

  // The next hop: a Route left after ours, else our record's contacts,
  // else the Request-URI itself.
  struct Target {
    std::string uri;
    std::string next;
  };
  std::vector<Target> targets;
  const sip_hdr* nextRoute = NextRoute(msg, popRoute);
  const std::string host = BoundedText(msg->uri.host, 256);
  if (nextRoute != nullptr) {
    sip_addr address{};
    if (sip_addr_decode(&address, &nextRoute->val) != 0) {
      if (!ack) (void)sip_reply(stack, msg, 400, "Bad Route");
      return;
    }
    targets.push_back({requestUri, BoundedText(address.auri)});
  } else if (initial && IsOurUri(m_context, host, msg->uri.port)) {
    const std::string user = BoundedText(msg->uri.user, 256);
    // Without a user part the request is meant for this server itself: OPTIONS is answered as a
    // sign of life, anything else has no one to go to.
    if (user.empty()) {
      if (pl_strcmp(&msg->met, "OPTIONS") == 0) {
        (void)sip_reply(stack, msg, 200, "OK");
      } else if (!ack) {
        (void)sip_reply(stack, msg, 404, "Not Found");
      }
      return;
    }
    // One target for each live contact, so a user registered on three phones has all three tried
    // at once.
    for (const SipBinding& binding : m_context.bindings->LiveBindings(user + "@" + host, nowMs)) {
      targets.push_back({binding.contact, binding.contact});
    }
    if (targets.empty()) {
      if (!ack) (void)sip_reply(stack, msg, 480, "Temporarily Unavailable");
      return;
    }
  } else if (ack && IsOurUri(m_context, host, msg->uri.port)) {
    return;  // an ACK that ends here
  } else {
    targets.push_back({requestUri, requestUri});
  }

  const unsigned maxForwards = pl_isset(&msg->maxfwd) ? pl_u32(&msg->maxfwd) - 1 : kDefaultMaxForwards;
  // Only a request that opens a dialog is recorded, since the route set of a dialog is fixed when
  // it is set up.
  const std::string recordRoute = initial && !ack ? SealedRecordRoute(msg) : std::string();
  mbuf* mb = mbuf_alloc(2048);
  if (mb == nullptr ||
      WriteForwardedRequest(mb, msg, recordRoute, popRoute, maxForwards, m_context.users->Domains()) != 0) {
    mem_deref(mb);
    if (!ack) (void)sip_reply(stack, msg, 500, "Server Internal Error");
    return;
  }

  if (ack) {
    // An ACK for a 2xx is its own transaction: forwarded statelessly.
    for (const Target& target : targets) {
      uri next{};
      pl nextText{};
      pl_set_str(&nextText, target.next.c_str());
      if (uri_decode(&next, &nextText) == 0) {
        (void)sip_request(nullptr, stack, false, "ACK", -1, target.uri.c_str(), -1, &next, mb, 0, nullptr, nullptr,
                          nullptr);
      }
    }
    mem_deref(mb);
    return;
  }

  auto transaction = std::make_unique<Transaction>();
  transaction->proxy = this;
  transaction->stack = stack;
  // The request is answered long after this call returns, so it is kept by reference.
  transaction->request = static_cast<const sip_msg*>(mem_ref(const_cast<sip_msg*>(msg)));
  // The address given to libre stays valid when the unique_ptr moves into the list. If this fails,
  // leaving the function frees the transaction and its reference.
  if (sip_strans_alloc(&transaction->server, stack, msg, &Transaction::OnCancel, transaction.get()) != 0) {
    mem_deref(mb);
    (void)sip_reply(stack, msg, 500, "Server Internal Error");
    return;
  }
  Transaction* self = transaction.get();
  m_transactions.push_back(std::move(transaction));
  // Stops the caller from repeating the INVITE while the phones ring.
  if (pl_strcmp(&msg->met, "INVITE") == 0) (void)sip_treply(&self->server, stack, msg, 100, "Trying");

  for (const Target& target : targets) {
    uri next{};
    pl nextText{};
    pl_set_str(&nextText, target.next.c_str());
    Branch& branch = self->branches.emplace_back();
    branch.owner = self;
    if (uri_decode(&next, &nextText) != 0 ||
        sip_request(&branch.request, stack, true, msg->met.p, static_cast<int>(msg->met.l), target.uri.c_str(), -1,
                    &next, mb, 0, nullptr, &Transaction::OnResponse, &branch) != 0) {
      // No callback will come for a branch that did not start, so it is ended here. The 503 is a
      // fallback: a real answer of a better rank from another branch, such as 486, replaces it.
      branch.done = true;
      branch.request = nullptr;
      if (self->bestCode == 0) self->bestCode = 503;
    }
  }
  mem_deref(mb);
  m_context.log->Write(SipLogLevel::Info, "%r %s: forwarded to %zu target(s)", &msg->met, requestUri.c_str(),
                       targets.size());
  // If no branch could be started, this is where the caller gets its 503. It must stay last, as
  // Complete destroys self.
  if (self->AllDone()) self->Complete();
}

// Passes on a 2xx that no longer belongs to a client transaction, such as a repeated 200 to an
// INVITE, so that the caller can acknowledge it again. The topmost Via must be ours and the one
// below names the receiver. False means the response was not taken.
bool CSipProxy::HandleStrayResponse(const sip_msg* msg) {
  if (msg->scode < 200 || msg->scode >= 300 || !IsOurAddress(m_context.stack, &msg->via.addr)) return false;
  SecondVia second;
  (void)sip_msg_hdr_apply(msg, true, SIP_HDR_VIA, FindSecondVia, &second);
  if (!second.found) return false;
  mbuf* mb = mbuf_alloc(1024);
  if (mb == nullptr) return false;
  const sa destination = ReplyAddress(second.via);
  if (WriteResponseUpstream(mb, msg) == 0) (void)sip_send(m_context.stack, nullptr, second.via.tp, &destination, mb);
  mem_deref(mb);
  return true;
}

}  // namespace orun
