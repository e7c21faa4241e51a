#include "server/links/CTelephoneLines.h"

#include "platform/Text.h"
#include "server/config/CConfigurationData.h"
#include "server/config/ConfigurationLock.h"
#include "server/config/LocalClients.h"
#include "server/links/CTelephoneLineStatus.h"
#include "server/session/CClientSession.h"
#include "server/session/CClientSessionTable.h"
#include "server/session/CSessionTables.h"
#include "server/session/SessionEnvironment.h"

namespace orun {
namespace {

// Store's lock held. A SIP client whose label is not suspended; with its
// four-wire client in *fourWire (-1 none).
bool IsSipClientLabel(const CConfigurationData& config, int client, int* fourWire) {
  if (!IsClientIndex(client) || !config.IsSipClient(client)) return false;
  bool disabled = true;
  if (!config.GetLabelDisabled(client, disabled) || disabled) return false;
  std::int16_t associated = kNoLabel;
  const bool linked = config.GetLabelLink(client, LabelLink::AssociatedFourwire, associated) && associated != kNoLabel;
  *fourWire = linked ? LocalClientNumber(config, associated) : -1;
  return true;
}

int FourWireOf(const CConfigurationData& config, int client) {
  int fourWire = -1;
  return IsSipClientLabel(config, client, &fourWire) ? fourWire : -1;
}

}  // namespace

CClientSession* CTelephoneLines::Session(int client) const {
  return m_environment.sessions && client >= 0 ? m_environment.sessions->Find(client) : nullptr;
}

bool CTelephoneLines::IsSipLine(int client) const { return FourWireClient(client) >= 0; }

int CTelephoneLines::ClientOfLabel(int label) const {
  const CConfigurationData* config = m_environment.configuration;
  if (config == nullptr) return -1;
  CConfigurationReadLock lock(*config);
  return LocalClientNumber(*config, label);
}

int CTelephoneLines::FourWireClient(int line) const {
  const CConfigurationData* config = m_environment.configuration;
  if (config == nullptr) return -1;
  CConfigurationReadLock lock(*config);
  return FourWireOf(*config, line);
}

bool CTelephoneLines::IsInCall(int line) const { return TelephoneLineStatus().InCall(line); }

void CTelephoneLines::ReleaseCall(int line) {
  if (m_environment.tables == nullptr || !m_environment.tables->IsOnline(line)) return;
  if (CClientSession* session = Session(line)) (void)session->SipClient().RequestEndSession();
}

void CTelephoneLines::SetTalkToLine(int fourWire, int line, bool on) {
  const CConfigurationData* config = m_environment.configuration;
  CClientSession* session = Session(fourWire);
  if (config == nullptr || session == nullptr) return;
  CConfigurationEditLock lock(*config);
  const std::int16_t label = config->ResolveLabelId(line);
  if (label != kNoLabel) (void)session->SetTalkListen(on ? kTalkOn : kTalkOff, label);
}

void CTelephoneLines::PlayDialTone(int client, bool on) {
  if (CClientSession* session = Session(client)) session->PlayDialTone(on);
}

void CTelephoneLines::PlayRingbackTone(int client, bool on) {
  if (CClientSession* session = Session(client)) session->PlayRingbackTone(on);
}

void CTelephoneLines::PlayDtmfTone(int client, int tone) {
  if (CClientSession* session = Session(client)) session->PlayDtmfTone(tone);
}

void CTelephoneLines::SetDialString(int line, std::string_view text) {
  if (CClientSession* session = Session(line)) session->SetDialString(text);
}

std::string CTelephoneLines::ClientName(int client) const {
  const CConfigurationData* config = m_environment.configuration;
  if (config == nullptr) return {};
  CConfigurationReadLock lock(*config);
  return config->GetLabelText(client, 0, true);
}

std::vector<int> CTelephoneLines::SipClients(bool linesOnly) const {
  std::vector<int> clients;
  const CConfigurationData* config = m_environment.configuration;
  if (config == nullptr) return clients;
  CConfigurationReadLock lock(*config);
  ForEachLocalClient(*config, [&](int client, std::int16_t) {
    int fourWire = -1;
    if (IsSipClientLabel(*config, client, &fourWire) && (!linesOnly || fourWire >= 0)) clients.push_back(client);
  });
  return clients;
}

std::u16string CTelephoneLines::LineName(int client) const {
  const CConfigurationData* config = m_environment.configuration;
  if (config == nullptr) return {};
  CConfigurationReadLock lock(*config);
  std::string name = config->GetDescription(client);
  const tagClientCredentials* credentials = config->Credentials().Get(client);
  if (name.empty() && credentials != nullptr) name = FieldToUtf8(credentials->loginName, std::size(credentials->loginName));
  return Utf8ToUtf16(name);
}

bool CTelephoneLines::RtsAlphaFunction(int client, std::uint8_t& type, std::uint16_t& index) const {
  const CConfigurationData* config = m_environment.configuration;
  if (config == nullptr) return false;
  CConfigurationReadLock lock(*config);
  return config->GetRtsAlphaFunction(client, index, type) && type != kNoRtsAlphaType && index != kNoRtsAlphaIndex;
}

int CTelephoneLines::LineOfAlphaFunction(std::uint8_t type, std::uint16_t index) const {
  for (int line : SipClients(true)) {
    std::uint8_t t;
    std::uint16_t i;
    if (RtsAlphaFunction(line, t, i) && t == type && i == index) return line;
  }
  return -1;
}

void CTelephoneLines::SetSipLineAlpha(int client, std::u16string_view alpha) {
  CConfigurationData* config = m_environment.configuration;
  if (config == nullptr) return;
  const std::string text = Utf16ToUtf8(alpha);
  CConfigurationEditLock lock(*config);
  const std::int16_t label = config->ResolveLabelId(client);
  if (label != kNoLabel && config->GetExternalNameLong(label, false) != text) (void)config->SetExternalNameLong(label, text);
}

std::vector<int> CTelephoneLines::TakeChangedLines() {
  std::vector<int> lines;
  CConfigurationData* config = m_environment.configuration;
  if (config == nullptr) return lines;
  CConfigurationChangeTracker& tracker = config->ChangeTracker();
  if (!tracker.TestAndClear(kObserverTelexTelephoneInterface, ChangeItem::SomeLabel, 0)) return lines;
  CConfigurationReadLock lock(*config);
  for (int index = tracker.TakeNext(kObserverTelexTelephoneInterface, ChangeItem::Label, 0); index >= 0;
       index = tracker.TakeNext(kObserverTelexTelephoneInterface, ChangeItem::Label, index + 1)) {
    const int client = LocalClientNumber(*config, kFirstLabelId + index);
    if (FourWireOf(*config, client) >= 0) lines.push_back(client);
  }
  return lines;
}

bool CTelephoneLines::IgnoreUnicodeAlphas() const {
  const CConfigurationData* config = m_environment.configuration;
  if (config == nullptr) return false;
  CConfigurationReadLock lock(*config);
  return (config->System().Options().flags & kIgnore8CharacterUnicodeAlphas) != 0;
}

ITelephoneLines& ProcessTelephoneLines() {
  static CTelephoneLines lines(ProcessSessionEnvironment());
  return lines;
}

}  // namespace orun
