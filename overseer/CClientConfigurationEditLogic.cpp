/*
 * Drives the dialog that edits a client, adds one, or adds one as a duplicate of a source client.
 * Open fills the view at once, or first asks for the source's three records and fills once they
 * have arrived. OnOk checks the names, then Save writes the label and credentials into the store
 * and sends them, followed by the source's records for a duplicate. m_filled holds back control
 * events and OK until the fields are complete, and m_ended makes the end of the dialog happen
 * once.
 */
#include "overseer/CClientConfigurationEditLogic.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "client/LabelTypeNames.h"
#include "common/log/Trace.h"
#include "common/records/CClientOptionsTable.h"
#include "common/records/ClientTypes.h"
#include "common/records/RecordFields.h"
#include "overseer/CConsoleSession.h"
#include "overseer/CConsoleStore.h"
#include "overseer/ClientNameChecks.h"

namespace orun {
namespace {

using L = CClientConfigurationEditLogic;

constexpr int kCredentialCharacters = 20;
constexpr const char* kNoFunction = "(None)";

// The types offered, in the list's order; 0 marks those of one trunking kind.
struct OfferedType {
  int code;
  TrunkingKind only;
  bool anyTrunking;
};
// Fill keeps a row when anyTrunking is set or its kind equals the link's: under Rts 53 and 107 are
// offered and 54 is not, under None all three are left out.
constexpr OfferedType kOfferedTypes[] = {
    {10, {}, true},  {16, {}, true},  {17, {}, true},  {18, {}, true},  {19, {}, true},
    {12, {}, true},  {13, {}, true},  {15, {}, true},  {20, {}, true},  {21, {}, true},
    {22, {}, true},  {50, {}, true},  {52, {}, true},  {53, TrunkingKind::Rts, false},
    {54, TrunkingKind::Delec, false}, {100, {}, true}, {101, {}, true}, {102, {}, true},
    {103, {}, true}, {104, {}, true}, {105, {}, true}, {106, {}, true},
    {107, TrunkingKind::Rts, false},  {150, {}, true},
};

std::string Replaced(std::string text, char from, char to) {
  std::replace(text.begin(), text.end(), from, to);
  return text;
}
// Double quotes end a value of the configuration file: single ones stand in.
std::string Unquoted(const std::string& text) { return Replaced(text, '"', '\''); }
// The form in which a login name is stored and compared: spaces become underscores and double
// quotes single ones, so a "b is stored as a_'b.
std::string StoredLoginName(const std::string& typed) {
  std::string name = Unquoted(Replaced(typed, ' ', '_'));
  // Cut on a character boundary.
  while (name.size() > kCredentialCharacters) {
    name.pop_back();
    while (!name.empty() && (static_cast<unsigned char>(name.back()) & 0xC0) == 0x80) name.pop_back();
  }
  return name;
}

}  // namespace

// A negative client means a new one. The source counts only then: client 5 with source 3 gives
// m_source -1, a plain edit. m_new keeps its value after Save has given m_client a real number.
CClientConfigurationEditLogic::CClientConfigurationEditLogic(IClientConfigurationEditView& view,
                                                             IClientConfigurationLink& link, CConsoleStore& store,
                                                             int client, int source)
    : m_view(view), m_link(link), m_store(store), m_client(client), m_new(client < 0), m_source(client < 0 ? source : -1) {}

// The reply callbacks capture this object, so none may be left waiting once it is gone.
CClientConfigurationEditLogic::~CClientConfigurationEditLogic() { m_link.CancelRequests(this); }

void CClientConfigurationEditLogic::Open() {
  if (m_source >= 0) AskForSource();
  else Fill();
}

// The source's three records, asked in this order; the dialog fills once all are in.
void CClientConfigurationEditLogic::AskForSource() {
  const auto source = static_cast<std::uint16_t>(m_source);
  const std::pair<MessageId, MessageId> asks[] = {
      {MessageId::ADMIN_CLIENT_SELECTOR_ASSIGNMENTS_REQUEST, MessageId::CONFIGURATION_DATA_SELECTOR_ASSIGNMENTS},
      {MessageId::ADMIN_CLIENT_OPTIONS_REQUEST, MessageId::CONFIGURATION_DATA_CLIENT_OPTIONS},
      {MessageId::ADMIN_CLIENT_AUDIO_SETTINGS_REQUEST, MessageId::CONFIGURATION_DATA_AUDIO_SETTINGS},
  };
  // Set before the first request: OnSourceReply ignores calls while the count is 0, so a request
  // refused at once would otherwise go unnoticed.
  m_repliesMissing = 3;
  for (const auto& [ask, reply] : asks) {
    if (!m_link.Request(this, ask, source, reply, m_source,
                        [this](const ConsoleMessage* message) { OnSourceReply(message != nullptr); })) {
      // A request that cannot be made ends the dialog just as a missing reply does, and the
      // remaining records are not asked for.
      OnSourceReply(false);
      return;
    }
  }
}

void CClientConfigurationEditLogic::OnSourceReply(bool arrived) {
  // After one failure, or once the dialog has ended, late replies must neither fill the view nor
  // report again.
  if (m_repliesMissing == 0 || m_ended) return;
  if (!arrived) {
    // Cleared first, so that a further reply arriving while the message is up stops at the test
    // above.
    m_repliesMissing = 0;
    m_link.CancelRequests(this);
    m_view.ShowMessage(kNoSourceReply, "Error", EditMessageIcon::Error);
    OnCancel();
    return;
  }
  // The count goes 3, 2, 1, 0, and the third arrival fills the dialog whatever the order of the
  // replies.
  if (--m_repliesMissing == 0) Fill();
}

// Builds the lists and decides which controls are visible, then copies in the client's or the
// source's values, and applies the enable rules last. FillClient selects rows in the lists made
// here, so it cannot run earlier.
void CClientConfigurationEditLogic::Fill() {
  const TrunkingKind trunking = m_link.GetTrunkingKind();
  const bool rts = trunking == TrunkingKind::Rts;
  if (rts) {
    m_view.SetLabel(kExternalLongLabel, "External Alpha (8U characters)");
    m_view.SetLabel(kExternalShortLabel, "External Alpha (4 characters)");
  } else {
    if (trunking == TrunkingKind::Delec) m_view.SetLabel(kExternalLongLabel, "External Name");
    for (int id : {kExternalShortLabel, kExternalShort, kNoRemoteByAdministrator, kNoRemoteByUser})
      m_view.ShowControl(id, false);
    if (trunking == TrunkingKind::None)
      for (int id : {kExternalLongLabel, kExternalLong}) m_view.ShowControl(id, false);
  }

  // Parallel to the list on screen: row i stands for m_typeCodes[i], which SelectedType relies on.
  // The two must be filled together, since the rows left out depend on the trunking kind.
  m_typeCodes.clear();
  std::vector<std::string> texts;
  for (const OfferedType& type : kOfferedTypes) {
    if (!type.anyTrunking && type.only != trunking) continue;
    m_typeCodes.push_back(type.code);
    texts.push_back(GetClientTypeName(type.code, true));
  }
  m_view.SetChoices(kClientType, texts);
  // A new client without a source starts on the first type; FillClient moves the selection for the
  // others.
  m_view.SelectChoice(kClientType, 0);

  // Whose values are shown: the client being edited, else the source, else -1 for an empty form.
  const int key = m_client >= 0 ? m_client : m_source;
  const bool functions = m_link.HasTelephoneInterface() && key >= 0 && IsSipType(m_store.ClientTypeOf(key));
  // Shows the long external name again even where the trunking rules above have just hidden it,
  // but read-only. This block therefore has to follow them.
  if (functions) {
    m_view.SetLabel(kExternalLongLabel, "External Alpha");
    m_view.ShowControl(kExternalLongLabel, true);
    m_view.ShowControl(kExternalLong, true);
    m_view.EnableControl(kExternalLong, false);
    // Row 0 is the "(None)" entry with code -1, so function type t sits on row t + 1: type 2 is
    // row 3. When this block is skipped the table stays empty, which FillClient and WriteLabel
    // take as no function.
    m_functionCodes = {-1};
    texts = {kNoFunction};
    for (int type = 0; type < 8; ++type) {
      m_functionCodes.push_back(type);
      texts.push_back(GetRtsAlphaFunctionTypeName(type, false));
    }
    m_view.SetChoices(kFunctionType, texts);
    m_view.SelectChoice(kFunctionType, 0);
  }
  for (int id : {kFunctionTypeLabel, kFunctionType, kFunctionNumberLabel, kFunctionNumber})
    m_view.ShowControl(id, functions);
  // Off until FillClient finds a four-wire associated with the client.
  for (int id : {kFunctionType, kFunctionNumber}) m_view.EnableControl(id, false);

  if (key >= 0) FillClient(key);
  m_view.EnableControl(kMasterPrivilegesBox, m_link.HasFullPrivileges());
  // The external names have two pairs of limits, 8 and 4 characters with Rts trunking, 20 and 8
  // otherwise.
  for (const auto& [id, characters] : {std::pair{kDescription, 50}, {kLoginName, kCredentialCharacters},
                                       {kPassword, kCredentialCharacters}, {kTalkName, 20}, {kListenOnlyName, 20},
                                       {kExternalLong, rts ? 8 : 20}, {kExternalShort, rts ? 4 : 8}})
    m_view.SetLimit(id, characters);
  // Set only now, so that change events raised by filling the fields do not reach
  // OnControlChanged, which could clear the login name or password just put in. The enable rules
  // then run once over the finished form.
  m_filled = true;
  ApplyEnableRules();
}

void CClientConfigurationEditLogic::FillClient(int key) {
  const int type = m_store.ClientTypeOf(key);
  const std::string typeName = GetClientTypeName(type, true);
  for (std::size_t i = 0; i < m_typeCodes.size(); ++i) {
    // Compared by displayed name rather than by code, so of several codes with the same name the
    // first one offered is selected.
    if (GetClientTypeName(m_typeCodes[i], true) == typeName) {
      m_view.SelectChoice(kClientType, static_cast<int>(i));
      break;
    }
  }
  std::int16_t fourwire = -1;
  // The function fields open only when the function list was built, the client is of a SIP type
  // and a four-wire is associated with it.
  if (!m_functionCodes.empty() && IsSipType(type) && m_store.GetAssociatedFourwire(key, fourwire) && fourwire >= 0) {
    m_view.EnableControl(kFunctionType, true);
    m_view.EnableControl(kFunctionNumber, true);
    std::uint16_t index = 0;
    std::uint8_t function = 0;
    if (m_store.GetRtsAlphaFunction(key, index, function)) {
      const std::string name = GetRtsAlphaFunctionTypeName(function, false);
      // Starts at 1 because row 0 carries the code -1, which is no function type.
      for (std::size_t i = 1; i < m_functionCodes.size(); ++i)
        if (GetRtsAlphaFunctionTypeName(m_functionCodes[i], false) == name) m_view.SelectChoice(kFunctionType, int(i));
      // The store counts from 0 and the dialog from 1: index 0 is shown as 1, and WriteLabel takes
      // the 1 off again.
      m_view.SetText(kFunctionNumber, std::to_string(index + 1));
    }
  }

  const tagClientCredentials* credentials = m_store.GetClientCredentials(key);
  bool on = false;
  (void)m_store.GetAllowAnonymousLogin(key, on);
  m_view.SetCheck(kAnonymousLogin, on);
  // The stored name is left out while anonymous login is on, matching OnControlChanged, which
  // empties the field when that box is ticked.
  if (!on && credentials) m_view.SetText(kLoginName, WideFieldToUtf8(credentials->loginName));
  // Reset so that a read which sets nothing counts as off and does not repeat the anonymous login
  // flag.
  on = false;
  (void)m_store.GetUseDomainAuthentication(key, on);
  m_view.SetCheck(kDomainAuthentication, on);
  if (!on && credentials) m_view.SetText(kPassword, WideFieldToUtf8(credentials->loginPassword));

  m_view.SetText(kTalkName, m_store.GetLabelText(key, 1, false));
  if (IsFourWireType(type)) m_view.SetText(kListenOnlyName, m_store.GetLabelText(key, kLabelTextListenOnly, false));
  m_view.SetText(kExternalLong, m_store.GetExternalNameLong(key, false));
  m_view.SetText(kExternalShort, m_store.GetExternalNameShort(key, false));
  m_view.SetText(kDescription, m_store.GetDescription(key));

  // Takes the store's getter as a member pointer; a getter that sets nothing leaves the box
  // unticked.
  const auto check = [&](int id, bool (CConsoleStore::*get)(int, bool&) const) {
    bool value = false;
    (void)(m_store.*get)(key, value);
    m_view.SetCheck(id, value);
  };
  check(kLoginDisabled, &CConsoleStore::GetLabelDisabled);
  check(kShowWhenOffline, &CConsoleStore::GetShowSelectorWhenOffline);
  check(kLatchDisable, &CConsoleStore::GetLatchDisable);
  check(kIfb, &CConsoleStore::GetIfbDestination);
  check(kIso, &CConsoleStore::GetIsoDestination);
  check(kMultiplePartyLines, &CConsoleStore::GetAllowMemberAssignmentToMultiplePartyLines);
  if (!IsPanelType(type)) check(kPartyLineOperation, &CConsoleStore::GetPartyLineOperation);
  // Relies on the four restriction boxes having consecutive ids in the order of the bits: bit 2 is
  // kNoLocalByAdministrator + 2. WriteLabel reads them back in the same way.
  for (int bit = 0; bit < 4; ++bit) {
    bool restricted = false;
    (void)m_store.GetSelectorAssignmentRestriction(key, bit, restricted);
    m_view.SetCheck(kNoLocalByAdministrator + bit, restricted);
  }
  std::uint8_t privileges = 0;
  (void)m_store.GetOverseerPrivileges(key, privileges);
  // Kept for two later decisions: MasterCredentialsLocked looks at the level itself, and
  // WriteLabel compares the boxes with their opening state to see whether the operator changed
  // them.
  m_privilegesAtOpen = privileges;
  m_standardAtOpen = privileges == kStandardPrivileges;
  m_masterAtOpen = privileges == kMasterPrivileges;
  m_view.SetCheck(kStandardPrivilegesBox, m_standardAtOpen);
  m_view.SetCheck(kMasterPrivilegesBox, m_masterAtOpen);
}

// Gives -1 when nothing is selected, in which case WriteLabel leaves the stored type alone.
int CClientConfigurationEditLogic::SelectedType() const {
  const int index = m_view.SelectedChoice(kClientType);
  return index >= 0 && index < static_cast<int>(m_typeCodes.size()) ? m_typeCodes[index] : -1;
}

// Below full privileges the server refuses any change to the credentials of
// a client holding master privileges.
bool CClientConfigurationEditLogic::MasterCredentialsLocked() const {
  // A new client is not locked, even when the level remembered here came from a source holding
  // master privileges.
  return !m_link.HasFullPrivileges() && !m_new && m_privilegesAtOpen == kMasterPrivileges;
}

// Works everything out afresh from the selected type and the ticked boxes, so it can be run after
// any change without knowing what was enabled before.
void CClientConfigurationEditLogic::ApplyEnableRules() {
  const int type = SelectedType();
  const bool panel = IsPanelType(type);
  const bool trunk = IsRtsTrunkType(type);
  m_view.EnableControl(kListenOnlyName, IsFourWireType(type));
  for (int id : {kAnonymousLogin, kShowWhenOffline, kLatchDisable, kIfb, kIso}) m_view.EnableControl(id, !trunk);
  m_view.EnableControl(kPartyLineOperation, !panel && !trunk);
  m_view.EnableControl(kMultiplePartyLines, !panel);
  const bool locked = MasterCredentialsLocked();
  // Two conditions meet here: unticking anonymous login opens the name field again, but not while
  // the credentials are locked. The password follows the same pattern with domain authentication.
  m_view.EnableControl(kLoginName, !locked && !m_view.IsChecked(kAnonymousLogin));
  m_view.EnableControl(kPassword, !locked && !m_view.IsChecked(kDomainAuthentication));
}

void CClientConfigurationEditLogic::OnControlChanged(int id) {
  if (!m_filled || m_ended) return;
  // The text is removed, not just disabled, so OK stores an empty login name; unticking the box
  // does not bring the old text back.
  if (id == kAnonymousLogin && m_view.IsChecked(id)) m_view.SetText(kLoginName, "");
  if (id == kDomainAuthentication && m_view.IsChecked(id)) m_view.SetText(kPassword, "");
  // Only these three controls are inputs to the enable rules; changes elsewhere need no refresh.
  if (id == kClientType || id == kAnonymousLogin || id == kDomainAuthentication) ApplyEnableRules();
}

void CClientConfigurationEditLogic::OnTimer(int id) {
  // A lost login closes the dialog as Cancel does, without saving.
  if (id == kConnectionTimer && !m_ended && !m_link.IsLoggedIn()) OnCancel();
}

// The one way out without saving, shared by the operator, a missing source reply and a lost login.
// The flag is set before the calls below, so a second call made meanwhile returns at once.
void CClientConfigurationEditLogic::OnCancel() {
  if (m_ended) return;
  m_ended = true;
  m_link.CancelRequests(this);
  m_view.EndDialog(false);
}

void CClientConfigurationEditLogic::OnOk() {
  if (!m_filled || m_ended) return;
  // Another administrator deleted the client: nothing to write.
  if (m_client >= 0 && m_store.GetLabelId(kKindClient, m_client) < 0) return;
  // The checks come first because Save adds a label to the store for a new client. When either
  // step fails the dialog stays open for another try.
  if (!CheckFields() || !Save()) return;
  m_done = true;
  m_ended = true;
  m_view.EndDialog(true);
}

bool CClientConfigurationEditLogic::CheckFields() {
  const bool anonymous = m_view.IsChecked(kAnonymousLogin);
  // Taken as typed, since only its emptiness matters here; the checks below receive the form that
  // will be stored.
  const std::string login = m_view.GetText(kLoginName);
  // Names are checked as they will be stored: O"Brien is stored as O'Brien.
  const std::string talk = Unquoted(m_view.GetText(kTalkName));
  const std::string listen = Unquoted(m_view.GetText(kListenOnlyName));
  // Reports the problem, moves the focus to the field concerned and returns false, so a caller can
  // return its result directly.
  const auto fail = [&](const char* text, int focus) {
    m_view.ShowMessage(text, "Error", EditMessageIcon::Error);
    m_view.FocusControl(focus);
    return false;
  };
  if (!anonymous && login.empty()) return fail(kLoginNameRequired, kLoginName);
  if (talk.empty()) return fail(kTalkNameRequired, kTalkName);
  // An empty listen-only name is allowed; only one equal to the talk name is refused.
  if (!listen.empty() && listen == talk) return fail(kSplitFunction, kListenOnlyName);

  ClientNameCheckInput input;
  // A new client has no label yet and passes -1.
  input.ownLabel = !m_new ? m_store.GetLabelId(kKindClient, m_client) : -1;
  // Locked credentials are not written by Save, so their login name needs no check either.
  input.checkLogin = !anonymous && !MasterCredentialsLocked();
  input.loginName = StoredLoginName(login);
  if (const tagClientCredentials* own = !m_new ? m_store.GetClientCredentials(m_client) : nullptr)
    input.storedLoginName = WideFieldToUtf8(own->loginName);
  input.talkName = talk;
  input.currentTalkName = m_store.GetLabelText(input.ownLabel, 1, false);
  input.listenOnlyName = listen;
  if (input.ownLabel >= 0) input.storedListenOnlyName = m_store.GetLabelText(input.ownLabel, kLabelTextListenOnly, false);
  const ClientNameCheckResult result = CheckClientNames(m_store, input);
  // Only a warning: the result depends on error alone, so the client can still be saved under this
  // name.
  if (result.remoteWarning) m_view.ShowMessage(kRemoteNameExists, "Warning", EditMessageIcon::Warning);
  return result.error == nullptr || fail(result.error, result.focus);
}

// Sends in this order: the credentials unless locked, the label, then a duplicate's options, audio
// and selector records. The label's fields are all written to the store before its record is sent.
bool CClientConfigurationEditLogic::Save() {
  std::int16_t label = -1;
  if (m_new) {
    // The store hands out the label first, and the client's number is read from it; both are
    // needed, the label for the names and flags, the number for the credentials and records.
    label = m_store.AddLocalLabel(kKindClient);
    std::int16_t number = -1;
    if (label < 0 || !m_store.GetLabelNumber(label, number)) {
      m_view.ShowMessage(kUnableToAdd, kAddCaption, EditMessageIcon::Error);
      return false;
    }
    // From here a new client is handled by number like an existing one, but m_new stays true, so
    // WriteLabel still writes its privileges.
    m_client = number;
  } else {
    label = m_store.GetLabelId(kKindClient, m_client);
  }
  WriteLabel(label);
  // A duplicate also takes over the source's template ids; one the source does not have is passed
  // over.
  if (m_source >= 0) {
    std::int16_t id = -1;
    if (m_store.GetSelectorAssignmentsTemplate(m_source, id)) (void)m_store.SetSelectorAssignmentsTemplate(label, id);
    if (m_store.GetAudioSettingsTemplate(m_source, id)) (void)m_store.SetAudioSettingsTemplate(label, id);
    if (m_store.GetClientOptionsTemplate(m_source, id)) (void)m_store.SetClientOptionsTemplate(label, id);
  }
  if (!MasterCredentialsLocked()) WriteCredentials(m_client);
  std::size_t size = 0;
  // Fetched after the setters have run, so the bytes sent include every change made above.
  const tagLabelInfo* record = m_store.GetLabelRecord(label, size);
  (void)m_link.Send(MessageId::ADMIN_CLIENT_INFO_UPDATE, static_cast<std::uint16_t>(label), record,
                    static_cast<std::uint32_t>(size));
  if (m_source >= 0) SendDuplicateRecords(m_client);
  return true;
}

void CClientConfigurationEditLogic::WriteLabel(std::int16_t label) {
  const int type = SelectedType();
  if (type >= 0) (void)m_store.SetClientType(label, static_cast<std::uint8_t>(type));
  (void)m_store.SetSelectorNames(label, kSelectorNameMain, Unquoted(m_view.GetText(kTalkName)));
  // Only a four-wire interface edits it; another type keeps what it has.
  if (IsFourWireType(type))
    (void)m_store.SetSelectorNames(label, kSelectorNameListenOnly, Unquoted(m_view.GetText(kListenOnlyName)));
  (void)m_store.SetExternalNameLong(label, Unquoted(m_view.GetText(kExternalLong)));
  (void)m_store.SetExternalNameShort(label, Unquoted(m_view.GetText(kExternalShort)));
  (void)m_store.SetDescription(label, Unquoted(m_view.GetText(kDescription)));

  // No selection (-1), row 0 and an empty table all end as kNoRtsAlphaType; row 3 gives type 2.
  const int function = m_view.SelectedChoice(kFunctionType);
  const int functionType =
      function > 0 && function < static_cast<int>(m_functionCodes.size()) ? m_functionCodes[function] : -1;
  (void)m_store.SetRtsAlphaFunctionType(label, functionType < 0 ? kNoRtsAlphaType : std::uint8_t(functionType));
  // Text that is empty or not a number reads as 0 and stores kNoRtsAlphaIndex; 12 is stored as 11,
  // and 65536 is out of range and stores no index.
  const int number = std::atoi(m_view.GetText(kFunctionNumber).c_str());
  (void)m_store.SetRtsAlphaFunctionIndex(label, number > 0 && number <= 0xFFFF ? std::uint16_t(number - 1)
                                                                              : kNoRtsAlphaIndex);

  (void)m_store.SetPartyLineOperation(label, m_view.IsChecked(kPartyLineOperation));
  (void)m_store.SetLatchDisable(label, m_view.IsChecked(kLatchDisable));
  (void)m_store.SetIfbDestination(label, m_view.IsChecked(kIfb));
  (void)m_store.SetIsoDestination(label, m_view.IsChecked(kIso));
  (void)m_store.SetAllowMemberAssignmentToMultiplePartyLines(label, m_view.IsChecked(kMultiplePartyLines));
  // With both boxes ticked the master level wins.
  const bool standard = m_view.IsChecked(kStandardPrivilegesBox);
  const bool master = m_view.IsChecked(kMasterPrivilegesBox);
  // A level neither box shows (diagnostic) stays until a box changes.
  if (m_new || standard != m_standardAtOpen || master != m_masterAtOpen)
    (void)m_store.SetOverseerPrivileges(label, master ? kMasterPrivileges : standard ? kStandardPrivileges : kNoPrivileges);
  (void)m_store.SetAllowAnonymousLogin(label, m_view.IsChecked(kAnonymousLogin));
  (void)m_store.SetUseDomainAuthentication(label, m_view.IsChecked(kDomainAuthentication));
  (void)m_store.SetLabelDisabled(label, m_view.IsChecked(kLoginDisabled));
  (void)m_store.SetShowSelectorWhenOffline(label, m_view.IsChecked(kShowWhenOffline));
  for (int bit = 0; bit < 4; ++bit)
    (void)m_store.SetSelectorAssignmentRestriction(label, bit, m_view.IsChecked(kNoLocalByAdministrator + bit));
}

// Edits a copy of the stored record, so fields the dialog does not show go back unchanged. Without
// a stored record nothing is written or sent.
void CClientConfigurationEditLogic::WriteCredentials(int client) {
  const tagClientCredentials* stored = m_store.GetClientCredentials(client);
  if (!stored) return;
  tagClientCredentials record = *stored;
  record.index = static_cast<std::int16_t>(client);
  SetWideField(record.loginName, StoredLoginName(m_view.GetText(kLoginName)));
  // With full privileges an empty field does clear the stored password, which is also what happens
  // after domain authentication has been ticked.
  const std::string password = Unquoted(m_view.GetText(kPassword));
  // Below full privileges passwords arrive zeroed: empty means "keep it".
  if (!password.empty() || m_link.HasFullPrivileges()) SetWideField(record.loginPassword, password);
  (void)m_store.SetClientCredentials(client, &record, sizeof record);  // raises the count
  (void)m_link.Send(MessageId::ADMIN_CLIENT_CREDENTIALS_UPDATE, 0, &record, sizeof record);
}

// The source's records over the new client's, sent for it. The options
// record is copied only within one layout: another layout's bytes would be
// read as fields they are not, so the new client keeps its own.
void CClientConfigurationEditLogic::SendDuplicateRecords(int client) {
  const auto parameter = static_cast<std::uint16_t>(client);
  std::size_t size = 0;
  // Each call overwrites size, so the target is fetched second and the size sent is that of the
  // new client's record.
  tagClientOptions* from = m_store.GetClientOptionsRecord(m_source, size);
  tagClientOptions* to = m_store.GetClientOptionsRecord(client, size);
  // The new client's type was stored by WriteLabel, so the comparison uses the type chosen in the
  // dialog, which may differ from the source's.
  if (from && to &&
      LayoutOfClientType(m_store.ClientTypeOf(m_source)) == LayoutOfClientType(m_store.ClientTypeOf(client))) {
    std::memcpy(static_cast<void*>(to), from, sizeof *to);
    (void)m_link.Send(MessageId::CONFIGURATION_DATA_CLIENT_OPTIONS, parameter, to, static_cast<std::uint32_t>(size));
  } else {
    TracePrint("Client %d duplicated from client %d of another options layout: its options stay its own", client,
               m_source);
  }
  tagAudioSettings* audioFrom = m_store.GetAudioSettingsRecord(m_source, size);
  tagAudioSettings* audioTo = m_store.GetAudioSettingsRecord(client, size);
  if (audioFrom && audioTo) {
    // Unlike the options, the audio settings are copied whatever the two client types are.
    std::memcpy(static_cast<void*>(audioTo), audioFrom, sizeof *audioTo);
    (void)m_link.Send(MessageId::CONFIGURATION_DATA_AUDIO_SETTINGS, parameter, audioTo, static_cast<std::uint32_t>(size));
  }
  // The store holds one client block: the source's, just received.
  if (const tagSelectorAssignments* block = m_store.GetSelectorBlock(m_source, size))
    (void)m_link.Send(MessageId::CONFIGURATION_DATA_SELECTOR_ASSIGNMENTS, parameter, block,
                      static_cast<std::uint32_t>(size));
}

}  // namespace orun
