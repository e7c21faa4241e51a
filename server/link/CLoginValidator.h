#pragma once
// Decides whether a CLIENT_LOGIN_REQUEST may log in, and as which client:
//
//   1. the program and version must be compatible
//   2. name and password must match a local client's credentials (ordinary
//      login, case-sensitive), or its enciphered domain password must
//      decipher to the name (domain login, name case-insensitive); a label
//      that allows anonymous login and is free may be taken by its password
//   3. Portlink logs in only to Portlink labels, and only Portlink does
//   4. clients older than 4.0.0 only to indexes below 200
//   5. a client whose audio is enciphered needs a program that can
//   6. one login per client at a time (the session's login counter)
//   7. not while the label's login is disabled
//
// Every refusal writes its activity line (for 6 and 7 only the first of a
// row) and leaves the login counter as it found it. The password is never
// traced or logged.
//
// Threads: the client's connection thread; the login counter is the only
// thing two connections race for, and it is atomic.
#include "common/base/CIntervalTally.h"
#include <cstdint>
#include <string>

#include "common/base/CSoftwareVersion.h"
#include "common/net/ClientServerMessages.h"

namespace orun {

class CConfigurationData;
class CClientSessionTable;

struct LoginAttempt {
  std::uint32_t applicationId = 0;
  std::uint32_t packedVersion = 0;
  std::uint16_t peerPort = 0;  // the client's TCP port: part of the domain-login key
  LoginRequestPayload request{};
};

struct LoginVerdict {
  std::uint8_t reason = 0;  // 0 accepted, else a LoginRejectReason
  int client = -1;          // the client logged in as
  bool anonymous = false;   // taken by the password of a label that allows anonymous login
  std::string loginName;    // UTF-8, as given
};

class CLoginValidator {
 public:
  CLoginValidator(CConfigurationData& config, CClientSessionTable& sessions) : m_config(config), m_sessions(sessions) {}

  // On acceptance the session's login counter stays raised: the caller owns
  // the login and lowers it at logout.
  LoginVerdict Validate(const LoginAttempt& attempt);
  // Logins refused before the peer proved anything (unknown name, wrong
  // password, incompatible version): a flood of them is counted here and
  // logged once per interval (by the listener) instead of a line each.
  static CIntervalTally& RefusedLogins();

 private:
  // Step 2: the matching client, or -1; anonymous tells how it was found.
  int FindClient(const LoginAttempt& attempt, bool& anonymous) const;
  bool MatchesDomainLogin(const LoginAttempt& attempt, const char16_t* storedName) const;
  LoginVerdict Reject(LoginVerdict verdict, LoginRejectReason reason) const;

  CConfigurationData& m_config;
  CClientSessionTable& m_sessions;
};

// Equal texts within the first `units` code units (each ends at its first 0);
// foldCase compares letters without regard to case.
bool WideTextEquals(const char16_t* a, const char16_t* b, std::size_t units, bool foldCase);

}  // namespace orun
