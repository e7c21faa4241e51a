#pragma once
// Domain login: the running user proves who they are to the directory
// server, with credentials the system already holds (a Kerberos ticket, or
// the peer credentials of a local ldapi:// socket), never a typed password.
//
// The server is the URI of ldap.conf ($LDAPCONF or the system's file);
// protocol version 3; every network step and every answer is waited for at
// most timeoutMs. The SASL mechanism is ldap.conf's SASL_MECH, else the one
// the client library negotiates from what the server offers. Failures are
// reported through PlatformLog with the LDAP result code.
//
// Threads: blocks for up to a few time-outs; run it on a worker thread.
#include <cstdint>
#include <string>
#include <string_view>

namespace orun {

struct DomainLoginOutcome {
  bool ok = false;
  std::string accountName;  // the user's login name less "DOMAIN\" or "@realm"
};

DomainLoginOutcome ValidateDomainLogin(std::uint32_t timeoutMs);

// "DOMAIN\name" and "name@realm" give "name"; other names stay as they are.
std::string DomainAccountName(std::string_view loginName);
// The login name of the running user (empty when it cannot be found).
std::string CurrentLoginName();

}  // namespace orun
