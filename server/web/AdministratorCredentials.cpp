/*
 * Decides whether a login name and password belong to an administrator, and condenses what that
 * administrator's access rests on into a hash. The check tries the master entry first, then the
 * local clients, and hands back the holder's index, with -1 for the master. The rights functions
 * take the same index, so a hash kept from earlier can be compared with a new one to notice a
 * change. CStoredAdministratorRights takes the configuration's read lock itself; the two free
 * functions take none.
 */
#include "server/web/AdministratorCredentials.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "common/base/StringHelpers.h"
#include "common/log/ActivityLog.h"
#include "common/log/Trace.h"
#include "common/records/LabelRecord.h"
#include "platform/Text.h"
#include "server/config/CConfigurationData.h"
#include "server/config/ConfigurationLock.h"
#include "server/config/LocalClients.h"
#include "server/link/CLoginValidator.h"

namespace orun {
namespace {

constexpr std::size_t kCredentialUnits = 20;

// A text as a stored credential field holds it; false when it cannot match one.
class CCredentialText {
 public:
  explicit CCredentialText(std::string_view text) {
    const std::u16string wide = Utf8ToUtf16(text);
    // A text longer than the field, or with a zero inside that would end it early, is never copied
    // and so matches nothing. Length is counted in UTF-16 units, so a character outside the basic
    // plane takes two of the 20.
    m_usable = wide.size() <= kCredentialUnits && wide.find(u'\0') == std::u16string::npos;
    if (m_usable) std::copy(wide.begin(), wide.end(), m_units);
  }
  ~CCredentialText() { std::memset(m_units, 0, sizeof m_units); }
  CCredentialText(const CCredentialText&) = delete;
  CCredentialText& operator=(const CCredentialText&) = delete;

  bool Matches(const char16_t (&field)[kCredentialUnits + 1]) const {
    // Without the m_usable test a rejected text, whose units are all zero, would equal an empty
    // field.
    return m_usable && WideTextEquals(m_units, field, kCredentialUnits + 1, false);
  }

 private:
  char16_t m_units[kCredentialUnits + 1] = {};
  bool m_usable = false;
};

}  // namespace

AdministratorCheck CheckAdministratorCredentials(const CConfigurationData& config, std::string_view loginName,
                                                 std::string_view password, int& clientIndex) {
  // A rejection leaves -1 too, which is also the master's index, so the result has to be read
  // before the index.
  clientIndex = -1;
  const CCredentialText name(loginName);
  const CCredentialText secret(password);
  const tagClientCredentials* master = config.Credentials().Get(-1);
  // The master entry is accepted without the suspension and privilege checks that clients go
  // through below.
  if (master != nullptr && name.Matches(master->loginName) && secret.Matches(master->loginPassword))
    return AdministratorCheck::Accepted;

  int found = -1;
  std::int16_t foundLabel = kNoLabel;
  ForEachLocalClient(config, [&](int client, std::int16_t labelId) {
    // The walk cannot be broken off, so once a client has matched the others are passed over.
    if (found >= 0) return;
    bool domain = false;
    config.GetLabelFlagB(labelId, kUseDomainAuthentication, domain);
    const tagClientCredentials* credentials = config.Credentials().Get(client);
    // An empty stored login name must not count, or an empty entry could match it.
    if (domain || credentials == nullptr || credentials->loginName[0] == 0) return;
    if (name.Matches(credentials->loginName) && secret.Matches(credentials->loginPassword)) {
      found = client;
      foundLabel = labelId;
    }
  });

  const std::string printable = PrintableText(loginName);
  if (found < 0) {
    // Guesses are many: each is a trace line, their count an activity line
    // once per interval (the web server thread reports it).
    TraceInfo(TraceCode(kTraceWebServer), "[%s]: Administrator login rejected due to invalid login name and password.",
              printable.c_str());
    return AdministratorCheck::NoMatch;
  }
  // Suspension and privileges are looked at only after name and password have matched, so a wrong
  // password gets NoMatch whatever the state of the account.
  bool suspended = false;
  config.GetLabelDisabled(foundLabel, suspended);
  if (suspended) {
    LogActivity("[%s]: Administrator login rejected due to suspension of login privileges.", printable.c_str());
    return AdministratorCheck::Suspended;
  }
  std::uint8_t privileges = kNoPrivileges;
  if (!config.GetOverseerPrivileges(foundLabel, privileges) || privileges == kNoPrivileges ||
      privileges > kDiagnosticPrivileges) {
    LogActivity("[%s]: Administrator login rejected due to no administrative priveleges.", printable.c_str());
    return AdministratorCheck::NoPrivileges;
  }
  clientIndex = found;
  return AdministratorCheck::Accepted;
}

AccessRights AdministratorRights(const CConfigurationData& config, int holder) {
  CSha1 sha;
  const auto add = [&sha](const void* data, std::size_t size) {
    sha.Update(static_cast<const std::uint8_t*>(data), static_cast<std::uint32_t>(size));
  };
  // The index is part of the hash, so two holders with the same password still get different
  // values.
  add(&holder, sizeof holder);
  if (const tagClientCredentials* credentials = config.Credentials().Get(holder))
    add(credentials->loginPassword, sizeof credentials->loginPassword);
  if (holder >= 0) {
    // A deleted client resolves to no label, a re-created one to another id.
    const std::int16_t label = config.ResolveLabelId(holder);
    // These starting values go into the hash if a lookup does not set them.
    bool suspended = false;
    std::uint8_t privileges = kNoPrivileges;
    config.GetLabelDisabled(label, suspended);
    config.GetOverseerPrivileges(label, privileges);
    // The label id goes in low byte first: 300 (0x012C) gives 0x2C, 0x01.
    const std::uint8_t state[] = {static_cast<std::uint8_t>(label & 0xFF), static_cast<std::uint8_t>(label >> 8),
                                  suspended, privileges};
    add(state, sizeof state);
  }
  sha.Final();
  AccessRights rights{};
  sha.GetHash(rights.data());
  return rights;
}

AccessRights CStoredAdministratorRights::RightsOf(int holder) const {
  // Held until the hash is complete, so password, label and privileges come from one state of the
  // configuration.
  const CConfigurationReadLock store(m_config);
  return AdministratorRights(m_config, holder);
}

}  // namespace orun
