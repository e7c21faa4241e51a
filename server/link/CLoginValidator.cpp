/*
 * Turns a login attempt into a verdict by running a chain of checks that stops at the first
 * failure. The program version comes first, then FindClient maps name and password to a client
 * number, and the remaining checks weigh that client's configuration against the peer's program.
 * Near the end the session's login counter is raised as an atomic claim, so a refusal after that
 * point has to lower it again. Reject shapes the refusals, keeping the login name but clearing
 * client and anonymous.
 */
#include "server/link/CLoginValidator.h"

#include <cstring>

#include "common/log/ActivityLog.h"
#include "common/log/LogEscape.h"
#include "common/net/ApplicationIds.h"
#include "common/records/ClientTypes.h"
#include "common/records/DomainLoginKey.h"
#include "common/log/Trace.h"
#include "platform/Text.h"
#include "server/config/CConfigurationData.h"
#include "server/config/LocalClients.h"
#include "server/services/ApplicationTable.h"
#include "server/services/ProductIdentity.h"
#include "server/session/CClientSession.h"
#include "server/session/CClientSessionTable.h"

namespace orun {
namespace {

// Widths are in UTF-16 code units: 20 units are 40 bytes. A text that fills its field has no
// terminating 0, so comparisons must be bounded by these widths.
constexpr std::size_t kNameUnits = 20;
constexpr std::size_t kPasswordUnits = 20;
constexpr std::uint32_t kPortlinkPartnerApplicationId = 0x8071C6EDu;
constexpr int kFirstIndexNeedingVersion4 = 200;

// Capitals lie 32 below their small letters in both ranges, so 0xE9 becomes 0xC9. Characters
// outside them are returned unchanged and so match by exact code unit even in a case-insensitive
// comparison.
char16_t FoldCase(char16_t c) {
  if (c >= u'a' && c <= u'z') return static_cast<char16_t>(c - 32);
  // Latin-1 letters; 0xF7 is the division sign, 0xFF has no capital here.
  if (c >= 0xE0 && c <= 0xFE && c != 0xF7) return static_cast<char16_t>(c - 32);
  return c;
}

bool IsPortlinkApplication(std::uint32_t id) {
  return id == kApplicationIdPortlink || id == kPortlinkPartnerApplicationId;
}

std::string VersionText(std::uint32_t packed) {
  CSoftwareVersion version;
  version.SetPacked(packed);
  return version.Format();
}

}  // namespace

// Stops at the first 0 both texts share, so leftovers behind a terminator do not count. If neither
// ends within the given units, equality of those units is enough and nothing beyond them is read.
bool WideTextEquals(const char16_t* a, const char16_t* b, std::size_t units, bool foldCase) {
  for (std::size_t i = 0; i < units; ++i) {
    const char16_t x = foldCase ? FoldCase(a[i]) : a[i];
    const char16_t y = foldCase ? FoldCase(b[i]) : b[i];
    if (x != y) return false;
    if (x == 0) return true;
  }
  return true;
}

// The stored name is needed only to pick the client; the proof is that the password, deciphered
// with a key that depends on the peer's port, spells the login name.
bool CLoginValidator::MatchesDomainLogin(const LoginAttempt& attempt, const char16_t* storedName) const {
  char16_t name[kNameUnits];
  std::memcpy(name, attempt.request.loginName, sizeof name);
  if (!WideTextEquals(name, storedName, kNameUnits, true)) return false;
  char16_t clear[kPasswordUnits];
  if (!TransformDomainPassword(reinterpret_cast<const std::uint8_t*>(attempt.request.password), sizeof clear,
                               attempt.peerPort, reinterpret_cast<std::uint8_t*>(clear)))
    return false;
  // Compared with the name as sent, not as stored, and with case. For a stored "Anna", a request
  // naming "ANNA" passes when its password deciphers to "ANNA", but not when it deciphers to
  // "Anna".
  const bool match = WideTextEquals(clear, name, kNameUnits, false);
  std::memset(clear, 0, sizeof clear);
  return match;
}

// Looks for two things in one walk: a client matching by name, and the first free label that could
// be taken by password alone. A name match wins even if the anonymous candidate came earlier in
// the walk. With neither, the result is -1 and anonymous is false.
int CLoginValidator::FindClient(const LoginAttempt& attempt, bool& anonymous) const {
  char16_t name[kNameUnits];
  char16_t password[kPasswordUnits];
  std::memcpy(name, attempt.request.loginName, sizeof name);
  std::memcpy(password, attempt.request.password, sizeof password);
  int found = -1;
  int candidate = -1;
  ForEachLocalClient(m_config, [&](int client, std::int16_t labelId) {
    if (found >= 0) return;
    const tagClientCredentials* credentials = m_config.Credentials().Get(client);
    if (!credentials) return;
    char16_t storedName[21];
    char16_t storedPassword[21];
    std::memcpy(storedName, credentials->loginName, sizeof storedName);
    std::memcpy(storedPassword, credentials->loginPassword, sizeof storedPassword);
    bool domain = false;
    m_config.GetLabelFlagB(labelId, kUseDomainAuthentication, domain);
    // A client without a login name can never be logged in to by name:
    // an empty request would otherwise match every unnamed client.
    const bool named = storedName[0] != 0;
    bool nameMatched;
    if (domain) {
      nameMatched = named && MatchesDomainLogin(attempt, storedName);
    } else {
      nameMatched = named && WideTextEquals(name, storedName, kNameUnits, false) &&
                    WideTextEquals(password, storedPassword, kPasswordUnits, false);
    }
    if (nameMatched) {
      found = client;
      return;
    }
    // The login name plays no part from here on. The first suitable label is kept, but the walk
    // continues because a later client may still match by name.
    if (candidate >= 0 || !WideTextEquals(password, storedPassword, kPasswordUnits, false)) return;
    bool allowsAnonymous = false;
    bool disabled = false;
    m_config.GetLabelFlagB(labelId, kAllowAnonymousLogin, allowsAnonymous);
    m_config.GetLabelDisabled(labelId, disabled);
    const CClientSession* session = m_sessions.Find(client);
    // IsActive is only a snapshot: two connections may both choose this label, and the login
    // counter in Validate then decides which one gets it.
    if (allowsAnonymous && !disabled && session && !session->IsActive()) candidate = client;
  });
  std::memset(password, 0, sizeof password);
  anonymous = found < 0 && candidate >= 0;
  return found >= 0 ? found : candidate;
}

CIntervalTally& CLoginValidator::RefusedLogins() {
  static CIntervalTally tally;
  return tally;
}

LoginVerdict CLoginValidator::Reject(LoginVerdict verdict, LoginRejectReason reason) const {
  verdict.reason = static_cast<std::uint8_t>(reason);
  verdict.client = -1;
  verdict.anonymous = false;
  return verdict;
}

LoginVerdict CLoginValidator::Validate(const LoginAttempt& attempt) {
  LoginVerdict verdict;
  {
    // The extra zeroed unit guarantees a terminator even when the name fills its 20 units.
    char16_t name[kNameUnits + 1] = {};
    std::memcpy(name, attempt.request.loginName, kNameUnits * sizeof(char16_t));
    verdict.loginName = FieldToUtf8(name, kNameUnits + 1);
  }
  // The name comes from a peer not yet known: escaped wherever it is logged.
  const std::string escapedLogin = EscapeForLog(verdict.loginName);
  const char* login = escapedLogin.c_str();
  const std::uint32_t trace = TraceCode(kTraceClientHandler);
  if (!IsApplicationVersionCompatible(attempt.applicationId, attempt.packedVersion)) {
    TraceInfo(trace, "[%s]: %s Client Login rejected due to incompatible software ... Version: %s", login,
              kProductName, VersionText(attempt.packedVersion).c_str());
    RefusedLogins().Add();
    return Reject(verdict, LoginRejectReason::IncompatibleSoftware);
  }
  const int client = FindClient(attempt, verdict.anonymous);
  if (client < 0) {
    TraceInfo(trace, "[%s]: %s Client login rejected due to invalid login name and password", login, kProductName);
    RefusedLogins().Add();
    return Reject(verdict, LoginRejectReason::InvalidCredentials);
  }
  CClientSession* session = m_sessions.Find(client);
  const std::string labelText = m_config.GetLabelText(client, 0, true);
  const char* label = labelText.c_str();
  if (!session) {
    TraceError(TraceCode(kTraceClientHandler), "[%s]: ***ERROR*** No session for client %d", login, client);
    LogActivity("[%s]: %s Client login rejected due to invalid login name and password", label, kProductName);
    return Reject(verdict, LoginRejectReason::InvalidCredentials);
  }
  // Comparing the two answers refuses both mismatches: a Portlink program on an ordinary client,
  // and another program on a Portlink client.
  if (m_config.IsPortlinkClient(client) != IsPortlinkApplication(attempt.applicationId)) {
    LogActivity("[%s]: %s Client login rejected due to incorrect client type", label, kProductName);
    return Reject(verdict, LoginRejectReason::NameReservedForDevice);
  }
  CSoftwareVersion version;
  version.SetPacked(attempt.packedVersion);
  // A 3.9 program is refused for client 200 but passes this check for client 199.
  if (client >= kFirstIndexNeedingVersion4 && version.IsOlderThan(4, 0, 0, 0)) {
    LogActivity("[%s]: %s Client login rejected due to being incompatible with this specific client.", label,
                kProductName);
    return Reject(verdict, LoginRejectReason::IncompatibleSoftware);
  }
  const tagAudioSettings* audio = m_config.AudioSettings().Get(client);
  if (audio && audio->encryptionMethod != kNoEncryption &&
      !IsEncryptedAudioSupported(attempt.applicationId, attempt.packedVersion)) {
    LogActivity("[%s]: %s Client login rejected due to no audio encryption support ... Version: %s", label,
                kProductName, version.Format().c_str());
    return Reject(verdict, LoginRejectReason::IncompatibleSoftware);
  }
  // Raising and testing in one atomic step lets just one of two logins racing from 0 see the count
  // become 1. The other sees 2, takes its own raise back and is refused. Reading first and raising
  // afterwards would let both in.
  if (session->LoginCount().fetch_add(1, std::memory_order_acq_rel) + 1 >= 2) {
    session->LoginCount().fetch_sub(1, std::memory_order_acq_rel);
    // The exchange returns the previous flag, so a peer that keeps retrying writes one activity
    // line until a login gets past the counter and clears the flag.
    if (!session->SecondLoginReported().exchange(true, std::memory_order_acq_rel))
      LogActivity("[%s]: %s Client login rejected due to client already being logged on", label, kProductName);
    return Reject(verdict, LoginRejectReason::AlreadyLoggedOn);
  }
  session->SecondLoginReported().store(false, std::memory_order_release);
  bool disabled = false;
  m_config.GetLabelDisabled(client, disabled);
  if (disabled) {
    // The counter was already raised above. Without lowering it here, later attempts would be
    // refused as already logged on even after the label is enabled again.
    session->LoginCount().fetch_sub(1, std::memory_order_acq_rel);
    if (!session->DisabledLoginReported().exchange(true, std::memory_order_acq_rel))
      LogActivity("[%s]: %s Client login rejected due to suspension of login priveleges", label, kProductName);
    else
      TraceInfo(TraceCode(kTraceClientHandler, static_cast<std::uint32_t>(client)),
                "[%s]: %s Client login rejected due to suspension of login priveleges", label, kProductName);
    return Reject(verdict, LoginRejectReason::LoginDisabled);
  }
  session->DisabledLoginReported().store(false, std::memory_order_release);
  // The reason is still 0, which means accepted, and anonymous keeps the value FindClient gave it.
  verdict.client = client;
  return verdict;
}

}  // namespace orun
