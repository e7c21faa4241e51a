/*
 * Keeps one registration going as a cycle: Start sends the first REGISTER, OnResponse handles the
 * answer and on success sets a timer, and OnRefresh sends the next one. A challenge or a 423 is
 * answered from within OnResponse, and the owner hears only the outcome. The requests share one
 * dialog, one set of credentials and one loop state. The destructor breaks the cycle and sends a
 * last REGISTER that no longer reports back.
 */
#include "server/sip/CSipRegistration.h"

#include <algorithm>

#include "server/sip/SipMessageText.h"

namespace orun {

namespace {

// expiryS starts at the longest time we would accept, and FindGranted can only lower it.
struct GrantedSearch {
  const std::string* contact;
  std::uint32_t expiryS;
};

// The expiry the registrar granted our contact, from its Contact lines.
bool FindGranted(const sip_hdr* header, const sip_msg*, void* arg) {
  // The answer may list other devices' contacts too, so entries that are not ours, or carry no
  // expiry, are passed over and the walk goes on.
  auto* search = static_cast<GrantedSearch*>(arg);
  sip_addr address{};
  pl value{};
  if (sip_addr_decode(&address, &header->val) != 0 || pl_strcmp(&address.auri, search->contact->c_str()) != 0 ||
      msg_param_decode(&address.params, "expires", &value) != 0) {
    return false;
  }
  search->expiryS = std::min(search->expiryS, pl_u32(&value));
  return true;
}

}  // namespace

CSipRegistration::~CSipRegistration() {
  // Stopped first, so that OnRefresh cannot run on a destroyed object.
  tmr_cancel(&m_refresh);
  // A REGISTER still awaiting its answer may already be bound at the
  // registrar (its answer on the way): remove that binding too.
  const bool mayBeBound = m_registered || m_request != nullptr;
  // Clears the pointer as well, since mem_deref returns null; mayBeBound therefore has to be
  // worked out before.
  m_request = static_cast<struct sip_request*>(mem_deref(m_request));
  if (mayBeBound) {
    m_result = nullptr;
    // The removal goes out on its own; nobody waits for its answer.
    (void)Send(0, true);
  }
  // Released last because the removal above is built from both. Either may be null when Start
  // failed part way.
  mem_deref(m_auth);
  mem_deref(m_dialog);
}

// Returns 0 or the first error, after which the later steps are skipped; what was already
// allocated is left to the destructor.
int CSipRegistration::Start(sip* stack, SipRegistrationRequest request, sip_auth_h* authenticate, void* authArg,
                            Result result) {
  m_stack = stack;
  m_params = std::move(request);
  m_result = std::move(result);
  tmr_init(&m_refresh);
  const char* routes[] = {m_params.route.c_str()};
  int err = sip_dialog_alloc(&m_dialog, m_params.registrar.c_str(), m_params.addressOfRecord.c_str(), nullptr,
                             m_params.addressOfRecord.c_str(), m_params.route.empty() ? nullptr : routes,
                             m_params.route.empty() ? 0 : 1);
  if (err == 0) err = sip_auth_alloc(&m_auth, authenticate, authArg, false);
  if (err == 0) err = Send(m_params.expiryS, false);
  return err;
}

// answered marks a request that continues an exchange (after a challenge or a 423), so its loop
// state is kept. A first REGISTER or a refresh starts counting afresh.
int CSipRegistration::Send(std::uint32_t expiryS, bool answered) {
  if (!answered) sip_loopstate_reset(&m_loops);
  std::string contact = "Contact: <" + m_params.contact + ">;expires=" + std::to_string(expiryS);
  if (m_params.regId > 0) contact += ";reg-id=" + std::to_string(m_params.regId);
  // With expiry 0 neither request pointer nor handler is given, as the object is then being
  // destroyed. extraHeaders must bring its own line ends, since Content-Length follows it
  // directly.
  return sip_drequestf(expiryS == 0 ? nullptr : &m_request, m_stack, true, "REGISTER", m_dialog, 0,
                       m_auth, nullptr, expiryS == 0 ? nullptr : &OnResponse, this,
                       "%s\r\n%sContent-Length: 0\r\n\r\n", contact.c_str(), m_params.extraHeaders.c_str());
}

// Reports only a failure to send, as code 0; otherwise OnResponse reports the outcome.
void CSipRegistration::OnRefresh(void* arg) {
  auto* registration = static_cast<CSipRegistration*>(arg);
  if (registration->Send(registration->m_params.expiryS, false) != 0 && registration->m_result) {
    registration->m_registered = false;
    registration->m_result(0, "");
  }
}

void CSipRegistration::OnResponse(int err, const sip_msg* msg, void* arg) {
  auto* registration = static_cast<CSipRegistration*>(arg);
  if (msg != nullptr && msg->scode < 200) return;
  const int code = err == 0 && msg != nullptr ? msg->scode : 0;
  // The loop check bounds the attempts. When it trips, or the credentials cannot be had, the 401
  // or 407 goes on to the owner as the result.
  if ((code == 401 || code == 407) && !sip_request_loops(&registration->m_loops, msg->scode)) {
    sip_auth_reset(registration->m_auth);
    if (sip_auth_authenticate(registration->m_auth, msg) == 0 &&
        registration->Send(registration->m_params.expiryS, true) == 0) {
      return;
    }
  }
  // Too brief: asked again with the registrar's shortest.
  const sip_hdr* shortest = code == 423 ? sip_msg_hdr(msg, SIP_HDR_MIN_EXPIRES) : nullptr;
  // Only a longer time is worth another try. Asked for 60 and told 300, it sends 300 and keeps
  // that for later refreshes.
  if (shortest != nullptr && pl_u32(&shortest->val) > registration->m_params.expiryS &&
      !sip_request_loops(&registration->m_loops, msg->scode)) {
    registration->m_params.expiryS = pl_u32(&shortest->val);
    if (registration->Send(registration->m_params.expiryS, true) == 0) return;
  }
  registration->m_registered = code >= 200 && code < 300;
  if (registration->m_registered) {
    // The shortest of our wish, the Expires header and our Contact's own value wins: asking 60 and
    // being granted 3600 still counts as 60, refreshed after 54 s.
    GrantedSearch search{&registration->m_params.contact, registration->m_params.expiryS};
    if (pl_isset(&msg->expires)) search.expiryS = std::min(search.expiryS, pl_u32(&msg->expires));
    (void)sip_msg_hdr_apply(msg, true, SIP_HDR_CONTACT, &FindGranted, &search);
    const std::uint32_t granted = std::max<std::uint32_t>(search.expiryS, 1);
    // Refreshed at 90 % of what was granted, at least a second ahead.
    tmr_start(&registration->m_refresh, std::max<std::uint64_t>(granted * 900ULL, 1000), &OnRefresh, registration);
  }
  // After a failure no timer is running, so nothing more is sent unless the owner acts.
  if (registration->m_result) registration->m_result(code, msg != nullptr ? BoundedText(msg->reason) : "");
}

}  // namespace orun
