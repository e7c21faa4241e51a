/*
 * Moves the system options between the store's record and a form keyed by control id, in both
 * directions. The layout given to the constructor fixes which controls exist, and tables pairing
 * ids with record fields let Open and OnOk run over the same rows. OnOk edits a copy of the record
 * and reads the form through one reader that remembers the first refusal. The store, the session
 * and the console's profile are touched only after every check has passed and any restart has been
 * confirmed.
 */
#include "overseer/CSystemSettingsDlgLogic.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "common/records/ClientRecords.h"
#include "common/records/RecordFields.h"
#include "overseer/CConsoleSession.h"
#include "overseer/CConsoleSettings.h"
#include "overseer/CConsoleStore.h"
#include "client/NumberText.h"
#include "overseer/IConsoleRequests.h"
#include "platform/Ipv4Text.h"
#include "platform/Text.h"

namespace orun {
namespace {

using L = CSystemSettingsDlgLogic;
using O = tagSystemOptions;

constexpr const char* kErrorCaption = "Error";
constexpr std::uint16_t kTrunkPortDefault = 27415, kCardPortDefault = 6551, kGeoPortDefault = 8090;
// Parallel to kMixRateNames: the form's mixRate indexes both, so their order must agree. 48000 has
// to stay last, because Open hides it by shortening the list.
constexpr std::uint16_t kMixRatesHz[] = {8000, 16000, 32000, 48000};
constexpr const char* kMixRateNames[] = {"Narrowband( 8 KHz )", "Wideband ( 16 KHz )", "Ultra Wideband( 32 KHz )",
                                         "Full Band (48 KHz)"};

// With alwaysShown false, an address of 0 gets no text in Open. A blank edit reads back as 0, so
// an unset address survives a round trip.
struct AddressRow {
  int id;
  std::uint32_t O::*field;
  bool alwaysShown;
};
// zeroAs is applied by the storeRows helper in OnOk. The server ports are stored by a loop of
// their own that does not look at it, so a value set there would have no effect.
struct PortRow {
  int id;
  std::uint16_t O::*field;
  bool alwaysShown;
  std::uint16_t zeroAs;  // 0: stored as typed
  bool nonZero;          // 0 is refused
};

const AddressRow kServerAddresses[] = {{L::kPrimaryAddress, &O::primaryServerAddress, true},
                                       {L::kPrimaryNat, &O::primaryServerNatAddress, false},
                                       {L::kSecondaryAddress, &O::secondaryServerAddress, false},
                                       {L::kSecondaryNat, &O::secondaryServerNatAddress, false}};
const AddressRow kTrunkAddresses[] = {{L::kTrunkMain, &O::telexTrunkMasterAddress, false},
                                      {L::kTrunkBackup, &O::telexTrunkMasterBackupAddress, false}};
const AddressRow kPhoneAddresses[] = {{L::kPhoneMain, &O::telexTifMasterAddress, false},
                                      {L::kPhoneBackup, &O::telexTifMasterBackupAddress, false}};
const AddressRow kGeoAddresses[] = {{L::kGeoAddress, &O::geoMappingServerAddress, false}};

const PortRow kServerPorts[] = {{L::kDataPort, &O::primaryServerDataPort, true, 0, true},
                                {L::kAudioPort, &O::primaryServerAudioPort, true, 0, true},
                                {L::kSipPort, &O::primaryServerSipPort, true, 0, false},
                                {L::kRtpPortBase, &O::rtpAudioPortBase, true, 0, false},
                                {L::kSecondaryDataPort, &O::secondaryServerDataPort, false, 0, false},
                                {L::kSecondaryAudioPort, &O::secondaryServerAudioPort, false, 0, false},
                                {L::kFailoverPort, &O::failoverDataPort, false, 0, false}};
const PortRow kTrunkPorts[] = {{L::kTrunkMainPort, &O::telexTrunkMasterPort, true, kTrunkPortDefault, false},
                               {L::kTrunkBackupPort, &O::telexTrunkMasterBackupPort, true, kTrunkPortDefault, false}};
const PortRow kPhonePorts[] = {{L::kPhoneMainPort, &O::telexTifMasterPort, true, kTrunkPortDefault, false},
                               {L::kPhoneBackupPort, &O::telexTifMasterBackupPort, true, kTrunkPortDefault, false}};
const PortRow kGeoPorts[] = {{L::kGeoPort, &O::geoMappingServerPort, true, kGeoPortDefault, false}};

// Swaps one byte for one byte, so the length does not change: with spaces true, my "pc" becomes
// my_'pc'. Quotes are replaced in either mode.
std::string Replaced(std::string text, bool spaces) {
  for (char& c : text) {
    if (c == '"') c = '\'';
    else if (spaces && c == ' ') c = '_';
  }
  return text;
}

// The record's 8-bit text is UTF-8, as Crossbar writes and reads it in its
// file; bytes that are no UTF-8 (an older console's Latin-1) show as Latin-1.
std::string WidenNarrow(std::string_view narrow) {
  // Text that comes back unchanged from the trip through UTF-16 is taken as UTF-8. Otherwise each
  // byte becomes one UTF-16 unit of the same value.
  if (Utf16ToUtf8(Utf8ToUtf16(narrow)) == narrow) return std::string(narrow);
  std::u16string wide(narrow.begin(), narrow.end());
  // Where char is signed, copying byte 0xE9 into a 16-bit unit gives 0xFFE9. Going through
  // unsigned char cuts it back to 0x00E9.
  for (char16_t& unit : wide) unit = static_cast<char16_t>(static_cast<unsigned char>(unit));
  return Utf16ToUtf8(wide);
}

std::string PortText(std::uint16_t port) { return std::to_string(port); }

// Reads the form's fields one after another; the first refused field shows
// its message, takes the focus and stops every later read.
class CFormReader {
 public:
  CFormReader(SystemSettingsForm& form, ISettingsDlgView& view) : m_form(form), m_view(view) {}
  bool Ok() const { return m_ok; }

  // Returns network-record form of the address, or 0 for a blank edit and after any refusal. An id
  // with no entry in the form counts as blank, since the map lookup creates an empty string.
  std::uint32_t Address(int id) {
    const std::string& text = m_form.texts[id];
    if (!m_ok || text.empty()) return 0;
    const std::uint32_t address = text.size() <= L::kAddressChars ? Ipv4FromText(text) : kInvalidIpv4;
    if (address == kInvalidIpv4) Refuse(id, "\"" + text + "\" is not a valid IP address (n.n.n.n)!");
    return m_ok ? address : 0;
  }
  std::uint16_t Port(int id, bool nonZero) {
    if (!m_ok) return 0;
    const std::string& text = m_form.texts[id];
    // A blank port counts as 0. For a row with nonZero set it therefore parses, and is then
    // refused by the second message rather than the first.
    const auto port = ParseCNumber16(text.empty() ? "0" : text);
    if (!port) Refuse(id, "\"" + text + "\" is not a valid IP port (a number from 0 to 65535)!");
    else if (nonZero && *port == 0) Refuse(id, "The server's data and audio ports cannot be 0!");
    return m_ok ? *port : 0;
  }
  std::uint16_t Number(int id, const char* refusal) {
    if (!m_ok) return 0;
    const std::string& text = m_form.texts[id];
    const auto value = ParseDecimal16(text.empty() ? "0" : text);
    if (!value) Refuse(id, refusal);
    return value.value_or(0);
  }
  void Refuse(int id, const std::string& text) {
    // Keeps the first refusal only, so the user gets one message and the focus stays on the first
    // bad field in reading order.
    if (!m_ok) return;
    m_ok = false;
    m_view.ShowMessage(text, kErrorCaption);
    m_view.FocusControl(id);
  }

 private:
  SystemSettingsForm& m_form;
  ISettingsDlgView& m_view;
  bool m_ok = true;
};

// "hh:mm" with hours 0-23 and minutes 0-59.
bool ParseTimeOfDay(const std::string& text, std::uint16_t& hours, std::uint16_t& minutes) {
  // hours and minutes are written only on success, so the caller's values survive a refusal.
  // "7:05" gives 7 and 5; "24:00" is refused.
  const auto colon = text.find(':');
  if (colon == std::string::npos) return false;
  const auto h = ParseDecimal16(std::string_view(text).substr(0, colon));
  const auto m = ParseDecimal16(std::string_view(text).substr(colon + 1));
  if (!h || !m || *h > 23 || *m > 59) return false;
  hours = *h;
  minutes = *m;
  return true;
}

template <std::size_t N>
void AddIds(std::vector<int>& ids, const AddressRow (&rows)[N]) {
  for (const auto& row : rows) ids.push_back(row.id);
}
template <std::size_t N>
void AddIds(std::vector<int>& ids, const PortRow (&rows)[N]) {
  for (const auto& row : rows) ids.push_back(row.id);
}

}  // namespace

CSystemSettingsDlgLogic::CSystemSettingsDlgLogic(CConsoleStore& store, IConsoleRequests& session,
                                                 CConsoleSettings& settings, TrunkingKind layout, bool debugMode)
    : m_store(store), m_session(session), m_settings(settings), m_layout(layout), m_debugMode(debugMode) {
  // m_edits and m_checks are what Has() consults, so an id left out here is also skipped by the
  // row loops in Open. The ids added before the first layout test are present in every layout.
  m_edits = {kLoginName, kLoginPassword, kSipDomain, kFailoverDelay, kFailbackTime};
  AddIds(m_edits, kServerAddresses);
  AddIds(m_edits, kServerPorts);
  m_checks = {kDisableDomainAuthentication};
  if (m_layout != TrunkingKind::None) m_edits.push_back(kTrunkInterface);
  if (m_layout == TrunkingKind::Rts) {
    AddIds(m_edits, kTrunkAddresses);
    AddIds(m_edits, kTrunkPorts);
  }
  if (m_layout == TrunkingKind::Delec)
    for (int card = 0; card < kCards; ++card) {
      // Address and port ids alternate: card 2 gets 1286 + 4 = 1290 for its address and 1291 for
      // its port.
      m_edits.push_back(kCardAddress + 2 * card);
      m_edits.push_back(kCardAddress + 2 * card + 1);
    }
  if (HasPhoneGroup()) {
    m_edits.push_back(kPhoneInterface);
    AddIds(m_edits, kPhoneAddresses);
    AddIds(m_edits, kPhonePorts);
    m_checks.push_back(kFourCharacterAlphas);
  }
  if (m_layout == TrunkingKind::None) {
    AddIds(m_edits, kGeoAddresses);
    AddIds(m_edits, kGeoPorts);
  }
  if (m_layout != TrunkingKind::Delec)
    for (int bit = 0; bit < 6; ++bit) m_checks.push_back(kBattery5 + bit);
  if (m_layout == TrunkingKind::Rts) m_checks.push_back(kSelfAssignment);
}

bool CSystemSettingsDlgLogic::Has(int id) const {
  return std::find(m_edits.begin(), m_edits.end(), id) != m_edits.end() ||
         std::find(m_checks.begin(), m_checks.end(), id) != m_checks.end();
}

bool CSystemSettingsDlgLogic::HasPhoneGroup() const { return m_layout != TrunkingKind::Delec; }

std::string CSystemSettingsDlgLogic::GainText(int step) {
  char text[16];
  // Each step is worth 6 dB: step 0 gives "0 dB", without a sign, and step 3 gives "+18 dB".
  std::snprintf(text, sizeof text, step == 0 ? "%d dB" : "+%d dB", 6 * step);
  return text;
}

void CSystemSettingsDlgLogic::Open() {
  const O& o = m_store.SystemOptions();
  SystemSettingsForm& f = m_form;
  // Index -1 selects the master login. Without such an entry both login edits are left alone.
  if (const tagClientCredentials* master = m_store.GetClientCredentials(-1)) {
    f.texts[kLoginName] = WideFieldToUtf8(master->loginName);
    f.texts[kLoginPassword] = WideFieldToUtf8(master->loginPassword);
  }
  // The tables of all layouts are run through these two helpers; Has() drops the rows that this
  // layout does not show.
  auto showAddress = [&](const AddressRow& row) {
    const std::uint32_t address = LoadField(o, row.field);
    if (Has(row.id) && (row.alwaysShown || address != 0)) f.texts[row.id] = Ipv4FieldToText(address);
  };
  auto showPort = [&](const PortRow& row) {
    const std::uint16_t port = LoadField(o, row.field);
    if (Has(row.id) && (row.alwaysShown || port != 0)) f.texts[row.id] = PortText(port);
  };
  for (const auto& row : kServerAddresses) showAddress(row);
  for (const auto& row : kTrunkAddresses) showAddress(row);
  for (const auto& row : kPhoneAddresses) showAddress(row);
  for (const auto& row : kGeoAddresses) showAddress(row);
  for (const auto& row : kServerPorts) showPort(row);
  for (const auto& row : kTrunkPorts) showPort(row);
  for (const auto& row : kPhonePorts) showPort(row);
  for (const auto& row : kGeoPorts) showPort(row);
  const std::uint32_t primary = o.primaryServerAddress;
  // An interface of 0 is displayed as the primary server address instead of as a blank edit.
  auto orPrimary = [primary](std::uint32_t address) { return Ipv4FieldToText(address != 0 ? address : primary); };
  if (m_layout == TrunkingKind::Rts) f.texts[kTrunkInterface] = orPrimary(o.telexTrunkMasterInterface);
  if (m_layout == TrunkingKind::Delec) {
    f.texts[kTrunkInterface] = orPrimary(o.delecOratisInterface);
    for (int card = 0; card < kCards; ++card) {
      const std::uint32_t address = o.delecOratisAddress[card];
      if (address != 0) f.texts[kCardAddress + 2 * card] = Ipv4FieldToText(address);
      f.texts[kCardAddress + 2 * card + 1] = PortText(o.delecOratisPort[card]);
    }
  }
  if (HasPhoneGroup()) f.texts[kPhoneInterface] = orPrimary(o.telexTifMasterInterface);
  f.texts[kSipDomain] = WidenNarrow(NarrowFieldView(o.sipDomainName));

  // The box says "disable" while the flag says "enabled", so the value is inverted here and again
  // in OnOk.
  f.checks[kDisableDomainAuthentication] = !TestFlag(o.flags, kSipDomainAuthentication);
  f.checks[kFourCharacterAlphas] = TestFlag(o.flags, kIgnore8CharacterUnicodeAlphas);
  f.checks[kSelfAssignment] = TestFlag(o.flags, kAllowAssignmentOfSelectorForSelf);
  for (int bit = 0; bit < 6; ++bit) f.checks[kBattery5 + bit] = (o.batteryMessages >> bit) & 1;

  const std::uint16_t rate = o.audioMixSampleRateHz;
  // The fourth rate is offered in debug mode, and also when the record already uses it; otherwise
  // the current setting could not be shown as selected.
  const int rates = m_debugMode || rate == 48000 ? 4 : 3;
  f.mixRates.assign(kMixRateNames, kMixRateNames + rates);
  // A stored rate that matches no item leaves -1, which OnOk takes as "keep the rate of the
  // record".
  f.mixRate = -1;
  for (int i = 0; i < rates; ++i)
    if (kMixRatesHz[i] == rate) f.mixRate = i;
  // The record's byte may hold more than the form has steps for; values above 3 are shown as 3.
  f.gainStep = std::min<int>(o.audioOutputLevelGainStep, 3);
  f.textColour = o.voiceActivityTextColor;
  f.backgroundColour = o.voiceActivityBackgroundColor;
  f.failbackType = std::min<int>(o.failoverAutomaticFailbackType, 2);
  // Stays empty when automatic failback is off, so the time edit is blank. Otherwise both parts
  // are padded: 7 and 5 show as "07:05".
  char time[16] = "";
  if (f.failbackType != 0)
    std::snprintf(time, sizeof time, "%02d:%02d", static_cast<int>(o.failoverAutomaticFailbackHours),
                  static_cast<int>(o.failoverAutomaticFailbackMinutes));
  f.texts[kFailbackTime] = time;
  f.texts[kFailoverDelay] = std::to_string(o.failoverActivationDelay);
}

bool CSystemSettingsDlgLogic::OnOk(ISettingsDlgView& view) {
  SystemSettingsForm& f = m_form;
  // The emptiness check and everything after it work on the replaced text, while the form keeps
  // what the user typed.
  const std::string name = Replaced(f.texts[kLoginName], true);
  if (name.empty()) {
    view.ShowMessage(kLoginNameRequiredText, kErrorCaption);
    view.FocusControl(kLoginName);
    return false;
  }
  const std::string password = Replaced(f.texts[kLoginPassword], false);

  const O& before = m_store.SystemOptions();
  // Starting from a full copy keeps the fields that this layout has no controls for.
  O o = before;
  CFormReader read(f, view);
  // The loops run on after a refusal: later reads return 0 and show nothing more. The zeros land
  // in the local copy, which is dropped at the Ok() check.
  for (const auto& row : kServerAddresses) StoreField(o, row.field, read.Address(row.id));
  for (const auto& row : kServerPorts) StoreField(o, row.field, read.Port(row.id, row.nonZero));
  const std::string domain = Replaced(f.texts[kSipDomain], true);
  if (domain.size() > kSipDomainChars)  // bytes of its UTF-8: what the record holds
    read.Refuse(kSipDomain, "The SIP domain name cannot be longer than 50 characters!");
  // This is the address just read from the form, not the stored one, so the interfaces below are
  // compared with the new primary address.
  const std::uint32_t primary = o.primaryServerAddress;
  auto storeRows = [&](const auto& addresses, const auto& ports) {
    for (const auto& row : addresses) StoreField(o, row.field, read.Address(row.id));
    for (const auto& row : ports) {
      const std::uint16_t port = read.Port(row.id, row.nonZero);
      // A blank or zero port takes the row's default: 27415 for the trunk and phone rows, 8090 for
      // the geo row.
      StoreField(o, row.field, port == 0 ? row.zeroAs : port);
    }
  };
  if (m_layout == TrunkingKind::Rts) {
    const std::uint32_t interface = read.Address(kTrunkInterface);
    // An interface equal to the primary address is stored as 0, the value Open displays as the
    // primary address. The setting then follows a later change of that address.
    o.telexTrunkMasterInterface = interface == primary ? 0 : interface;
    storeRows(kTrunkAddresses, kTrunkPorts);
  }
  if (m_layout == TrunkingKind::Delec) {
    o.delecOratisInterface = read.Address(kTrunkInterface);
    for (int card = 0; card < kCards; ++card) {
      o.delecOratisAddress[card] = read.Address(kCardAddress + 2 * card);
      const std::uint16_t port = read.Port(kCardAddress + 2 * card + 1, false);
      o.delecOratisPort[card] = port == 0 ? kCardPortDefault : port;
    }
  }
  if (HasPhoneGroup()) {
    const std::uint32_t interface = read.Address(kPhoneInterface);
    o.telexTifMasterInterface = interface == primary ? 0 : interface;
    storeRows(kPhoneAddresses, kPhonePorts);
    SetFlag(o.flags, kIgnore8CharacterUnicodeAlphas, f.checks[kFourCharacterAlphas]);
  }
  if (m_layout == TrunkingKind::None) storeRows(kGeoAddresses, kGeoPorts);
  o.failoverActivationDelay =
      read.Number(kFailoverDelay, "The failover activation delay must be a number of seconds from 0 to 65535!");
  std::uint16_t hours = 0, minutes = 0;
  // The time is checked only with automatic failback on. With it off, whatever the edit holds is
  // ignored and 00:00 is stored. Testing Ok() first avoids parsing after an earlier refusal.
  if (read.Ok() && f.failbackType != 0 && !ParseTimeOfDay(f.texts[kFailbackTime], hours, minutes))
    read.Refuse(kFailbackTime, "The failback time must be a time of day from 00:00 to 23:59!");
  // Every field check must come before this point: up to here only the local copy has changed, so
  // returning leaves the store as it was.
  if (!read.Ok()) return false;

  // Clears the whole field first, so no tail of a longer old name stays behind the new one. The
  // memcmp below compares the full field, not just the text.
  std::memset(o.sipDomainName, 0, sizeof o.sipDomainName);
  SetNarrowField(o.sipDomainName, domain);
  SetFlag(o.flags, kSipDomainAuthentication, !f.checks[kDisableDomainAuthentication]);
  // The index is checked against the list actually offered, and -1 leaves the rate from the copied
  // record.
  if (f.mixRate >= 0 && f.mixRate < static_cast<int>(f.mixRates.size())) o.audioMixSampleRateHz = kMixRatesHz[f.mixRate];
  o.voiceActivityTextColor = f.textColour;
  o.voiceActivityBackgroundColor = f.backgroundColour;
  o.audioOutputLevelGainStep = static_cast<std::uint8_t>(std::clamp(f.gainStep, 0, 3));
  o.failoverAutomaticFailbackType = static_cast<std::uint8_t>(std::clamp(f.failbackType, 0, 2));
  o.failoverAutomaticFailbackHours = hours;
  o.failoverAutomaticFailbackMinutes = minutes;
  if (m_layout != TrunkingKind::Delec) {
    // Bits 6 and 7 have no check box and are carried over: a stored 0xC1 with only the second box
    // ticked becomes 0xC2.
    std::uint8_t battery = o.batteryMessages & 0xC0;
    for (int bit = 0; bit < 6; ++bit)
      if (f.checks[kBattery5 + bit]) battery = static_cast<std::uint8_t>(battery | (1u << bit));
    o.batteryMessages = battery;
  }
  if (m_layout == TrunkingKind::Rts) SetFlag(o.flags, kAllowAssignmentOfSelectorForSelf, f.checks[kSelfAssignment]);

  // moved covers the two values the console itself needs to find the server. It is one of the
  // restart reasons, and it alone decides whether the profile is rewritten at the end.
  const bool moved = o.primaryServerAddress != before.primaryServerAddress ||
                     o.primaryServerDataPort != before.primaryServerDataPort;
  const bool restart = moved || o.primaryServerAudioPort != before.primaryServerAudioPort ||
                       o.primaryServerSipPort != before.primaryServerSipPort ||
                       std::memcmp(o.sipDomainName, before.sipDomainName, sizeof o.sipDomainName) != 0 ||
                       o.audioMixSampleRateHz != before.audioMixSampleRateHz;
  // Declining keeps the window open with the form intact, and nothing has been stored or sent yet.
  if (restart && !view.Confirm(kSystemRestartText, kSystemRestartCaption)) return false;

  tagClientCredentials master{};
  master.index = -1;
  SetWideField(master.loginName, name);
  SetWideField(master.loginPassword, password);
  // before refers to the store's own record, so the comparisons for moved and restart have to be
  // finished before this assignment overwrites it.
  m_store.SystemOptions() = o;
  if (tagClientCredentials* copy = m_store.GetClientCredentials(-1)) *copy = master;
  (void)m_session.Send(MessageId::ADMIN_CLIENT_CREDENTIALS_UPDATE, 0xFFFF, &master, sizeof master);
  (void)m_session.Send(MessageId::CONFIGURATION_DATA_SYSTEM_OPTIONS, 0, &o, sizeof o);
  std::memset(master.loginPassword, 0, sizeof master.loginPassword);
  if (moved) {
    // A server on every interface (0) still answers where the console found it.
    if (o.primaryServerAddress != 0) (void)m_settings.SetServerIPAddress(Ipv4FieldToText(o.primaryServerAddress));
    (void)m_settings.SetDataIpPort(o.primaryServerDataPort);
  }
  return true;
}

bool CSystemSettingsDlgLogic::OnTimer(int id) const { return id == kTimer && !m_session.IsLoggedIn(); }

}  // namespace orun
