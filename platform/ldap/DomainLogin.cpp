/*
 * Proves the running user to the directory server with a SASL bind, then reports the local account
 * name. Bind opens a connection, settles on a mechanism from the client configuration or from the
 * server's own list, and binds with every prompt answered by its default. The connection is closed
 * as soon as the bind has succeeded or failed, since only the result matters. Only after a
 * successful bind is the login name looked up and stripped of its domain or realm.
 */
#include "platform/ldap/DomainLogin.h"

#include <ldap.h>
#include <pwd.h>
#include <sasl/sasl.h>
#include <sys/time.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <vector>

#include "platform/PlatformLog.h"

namespace orun {
namespace {

// Unbinding also frees the handle, so it is the right release even when no bind took place.
struct LdapCloser {
  void operator()(LDAP* ld) const { ldap_unbind_ext_s(ld, nullptr, nullptr); }
};
using LdapHandle = std::unique_ptr<LDAP, LdapCloser>;

// No prompt is answered by the user: every one takes its default (an
// empty authorisation identity: the authenticated one).
int AnswerPromptsWithDefaults(LDAP*, unsigned, void*, void* prompts) {
  // The array has no count; the entry with SASL_CB_LIST_END closes it. The results point at the
  // prompt's own default or at a literal, so nothing is allocated here and nobody has to free
  // them.
  for (auto* prompt = static_cast<sasl_interact_t*>(prompts); prompt->id != SASL_CB_LIST_END; ++prompt) {
    const char* answer = prompt->defresult ? prompt->defresult : "";
    prompt->result = answer;
    prompt->len = static_cast<unsigned>(std::strlen(answer));
  }
  return LDAP_SUCCESS;
}

// Two limits are needed: one covers waiting on the network, the other covers synchronous calls
// waiting for the server's answer. With only the first, a server that connects and then stays
// silent could hold the caller.
bool SetTimeouts(LDAP* ld, const timeval& timeout) {
  for (const int option : {LDAP_OPT_NETWORK_TIMEOUT, LDAP_OPT_TIMEOUT}) {
    const int rc = ldap_set_option(ld, option, &timeout);
    if (rc != LDAP_OPT_SUCCESS) {
      PlatformLog("SetOption Error:%0X", static_cast<unsigned>(rc));
      return false;
    }
  }
  return true;
}

// The mechanisms that need no typed password, in order of preference,
// among those the server offers: the user's Kerberos ticket, then the
// peer credentials of a local socket. Empty when it offers neither.
std::string OfferedMechanisms(LDAP* ld, timeval timeout) {
  char attribute[] = "supportedSASLMechanisms";
  char* attributes[] = {attribute, nullptr};
  LDAPMessage* answer = nullptr;
  // An empty base with base scope reads the server's root entry, where it publishes its
  // capabilities.
  const int rc = ldap_search_ext_s(ld, "", LDAP_SCOPE_BASE, "(objectClass=*)", attributes, 0, nullptr, nullptr,
                                   &timeout, 1, &answer);
  std::vector<std::string> offered;
  if (rc == LDAP_SUCCESS) {
    if (LDAPMessage* entry = ldap_first_entry(ld, answer)) {
      if (berval** values = ldap_get_values_len(ld, entry, attribute)) {
        // The values are counted, not null-terminated, so the length is passed along; the list
        // itself ends with a null pointer.
        for (berval** value = values; *value; ++value) offered.emplace_back((*value)->bv_val, (*value)->bv_len);
        ldap_value_free_len(values);
      }
    }
  } else {
    PlatformLog("ldap_search supportedSASLMechanisms failed with 0x%x", static_cast<unsigned>(rc));
  }
  // Freed outside the success branch, because a failed search can leave a message too.
  if (answer) ldap_msgfree(answer);
  // The outer loop runs over our preferences, so the server's order does not count: an offer of
  // EXTERNAL, GSSAPI still yields GSSAPI.
  for (const char* preferred : {"GSSAPI", "EXTERNAL"}) {
    for (const std::string& mechanism : offered)
      if (mechanism == preferred) return mechanism;
  }
  return {};
}

bool Bind(std::uint32_t timeoutMs) {
  LDAP* raw = nullptr;
  int rc = ldap_initialize(&raw, nullptr);  // the URI of ldap.conf
  if (rc != LDAP_SUCCESS || !raw) {
    PlatformLog("ldap_init failed with 0x%x", static_cast<unsigned>(rc));
    return false;
  }
  // Owned from here on, so each early return below closes the connection.
  const LdapHandle ld(raw);
  const int version = LDAP_VERSION3;
  // SASL binds exist only in protocol version 3, so this must be set before the bind.
  rc = ldap_set_option(ld.get(), LDAP_OPT_PROTOCOL_VERSION, &version);
  if (rc != LDAP_OPT_SUCCESS) {
    PlatformLog("SetOption Error:%0X", static_cast<unsigned>(rc));
    return false;
  }
  timeval timeout{};
  timeout.tv_sec = static_cast<time_t>(timeoutMs / 1000);
  // The remainder goes in as microseconds: 1500 ms becomes 1 s and 500000 µs.
  timeout.tv_usec = static_cast<suseconds_t>(timeoutMs % 1000) * 1000;
  if (!SetTimeouts(ld.get(), timeout)) return false;
  // Initialising the handle opens no connection. Connecting here lets an unreachable server be
  // logged apart from a refused bind.
  rc = ldap_connect(ld.get());
  if (rc != LDAP_SUCCESS) {
    PlatformLog("ldap_connect failed with 0x%x", static_cast<unsigned>(rc));
    return false;
  }
  std::string mechanism;
  char* configured = nullptr;  // ldap.conf's SASL_MECH
  // The result is not checked: if the option cannot be read, the pointer stays null and the server
  // is asked instead.
  ldap_get_option(ld.get(), LDAP_OPT_X_SASL_MECH, &configured);
  if (configured) {
    mechanism = configured;
    ldap_memfree(configured);
  }
  if (mechanism.empty()) mechanism = OfferedMechanisms(ld.get(), timeout);
  if (mechanism.empty()) {
    PlatformLog("ldap_bind_s failed with 0x%x", static_cast<unsigned>(LDAP_AUTH_METHOD_NOT_SUPPORTED));
    return false;
  }
  rc = ldap_sasl_interactive_bind_s(ld.get(), nullptr, mechanism.c_str(), nullptr, nullptr, LDAP_SASL_QUIET,
                                    AnswerPromptsWithDefaults, nullptr);
  if (rc != LDAP_SUCCESS) {
    PlatformLog("ldap_bind_s failed with 0x%x", static_cast<unsigned>(rc));
    return false;
  }
  return true;
}

}  // namespace

// In "EXAMPLE\alice" the backslash is at 7, so the name starts at 8. Without a backslash the text
// is cut at the first "@"; when there is none, find gives npos and substr keeps the whole name.
std::string DomainAccountName(std::string_view loginName) {
  const std::size_t backslash = loginName.find('\\');
  if (backslash != std::string_view::npos) return std::string(loginName.substr(backslash + 1));
  return std::string(loginName.substr(0, loginName.find('@')));
}

// Looks up the effective user. getpwuid_r returns 0 with a null result when there is no such
// entry, which is why that case is logged as ENOENT. The name points into the buffer and is copied
// into the returned string before the buffer goes.
std::string CurrentLoginName() {
  std::vector<char> buffer(16384);
  passwd entry{};
  passwd* found = nullptr;
  const int rc = getpwuid_r(geteuid(), &entry, buffer.data(), buffer.size(), &found);
  if (rc != 0 || !found || !found->pw_name) {
    PlatformLog("GetUserNameEx: failed: %d", rc != 0 ? rc : ENOENT);
    return {};
  }
  return found->pw_name;
}

// Success needs both the bind and a non-empty account name. After a failed bind the name stays
// empty.
DomainLoginOutcome ValidateDomainLogin(std::uint32_t timeoutMs) {
  DomainLoginOutcome outcome;
  if (!Bind(timeoutMs)) return outcome;
  outcome.accountName = DomainAccountName(CurrentLoginName());
  outcome.ok = !outcome.accountName.empty();
  return outcome;
}

}  // namespace orun
