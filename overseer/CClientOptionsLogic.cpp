/*
 * Fills the options dialog of one client from its stored record, and on OK checks the controls,
 * writes them back and sends the record. The layout, chosen from the client type, supplies a table
 * of rows that Load, SetMarker, CheckControls and Save walk, so a control's handling follows from
 * its row. Prepare fills the lists and asks for the records; Load needs those in the store. For
 * the SIP layout a list of the server's sound files is requested separately and may arrive before
 * or after the records. Picked sound files wait in m_picks until OK uploads them.
 */
#include "overseer/CClientOptionsLogic.h"

#include <algorithm>
#include <cctype>

#include "common/log/Trace.h"
#include "common/records/ClientTypes.h"
#include "overseer/CConsoleStore.h"
#include "overseer/ClientOptionsFields.h"
#include "overseer/SoundFileTransfer.h"

namespace orun {
namespace {

using C = OptionControl;
constexpr std::uint16_t kSipDefaultKey = 0xFFFE;
constexpr int kRegisteredTrunk = 105, kDirectIpTrunk = 104, kGeoPanelType = 16;
constexpr int kRtspMethod = 1131, kRtspOverHttp = 2;
constexpr int kKeepAliveMethod = 1250, kKeepAliveUnknownPayload = 1;
constexpr int kGeoDisable = 1144;
constexpr int kGeoControls[] = {1178, 1179, 1180, 1181};
constexpr int kSoundCombos[] = {CClientOptionsLogic::kRingToneCombo, CClientOptionsLogic::kAnswerCombo};

bool EqualsIgnoringCase(const std::string& a, const std::string& b) {
  // The four-iterator std::equal also compares lengths, so a mere prefix does not match. The
  // unsigned char parameters matter because std::tolower is undefined for negative values.
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](unsigned char x, unsigned char y) {
    return std::tolower(x) == std::tolower(y);
  });
}

std::string Quoted(const OptionRow& row) { return "\"" + std::string(row.text) + "\""; }

}  // namespace

// The layout is computed from m_clientType. Members are initialized in the order of their
// declaration, so m_clientType has to be declared before m_layout.
CClientOptionsLogic::CClientOptionsLogic(IClientRecordView& view, CConsoleStore& store, IConsoleRequestLink& link,
                                         int client)
    : CClientRecordDialogLogic(view, store, link, client),
      m_clientType(store.ClientTypeOf(client)),
      m_layout(OptionsLayoutForClientType(m_clientType)) {}

void CClientOptionsLogic::Prepare() {
  // Lists get their entries before the records are asked for, because Load selects an entry by its
  // index.
  for (const OptionRow& row : OptionsLayoutRows(m_layout)) {
    if (row.control != C::List) continue;
    std::vector<std::string> items;
    for (const char* item : row.items)
      if (item != nullptr) items.emplace_back(item);
    m_view.SetItems(row.id, items);
  }
  ApplyTypeRules();
  if (m_layout == OptionsDialogLayout::Sip) {
    // The SIP layout's markers compare with the server's SIP default.
    AskRecords(MessageId::ADMIN_CLIENT_OPTIONS_REQUEST, MessageId::CONFIGURATION_DATA_CLIENT_OPTIONS,
               {kDefaultKey, kSipDefaultKey, static_cast<std::uint16_t>(m_client)});
    const bool asked = m_link.Request(this, MessageId::ADMIN_SOUND_FILE_LIST_REQUEST, kDefaultKey, nullptr, 0,
                                      MessageId::ADMIN_SOUND_FILE_LIST_RESPONSE, CReplyRouter::kNoKey,
                                      [this](const ConsoleMessage* reply) {
                                        // Without a reply m_soundListArrived stays false and the
                                        // sound boxes keep the text that Load put in.
                                        if (reply == nullptr) return;
                                        OnSoundList(ParseSoundFileList(reply->payload.data(), reply->payload.size()));
                                      });
    if (!asked) TraceWarning(0, "Sound file list not asked: a request is already outstanding");
  } else {
    AskRecords(MessageId::ADMIN_CLIENT_OPTIONS_REQUEST, MessageId::CONFIGURATION_DATA_CLIENT_OPTIONS,
               {kDefaultKey, static_cast<std::uint16_t>(m_client)});
  }
}

// Type 105 keeps all SIP controls, type 104 loses two, and the other types of that layout lose the
// longer list, which includes those two. In the Panel layout 1040 depends on one type alone, and
// types that are not panels lose five further controls.
void CClientOptionsLogic::ApplyTypeRules() {
  if (m_layout == OptionsDialogLayout::Sip) {
    for (int id = kRingToneCombo; id <= kAnswerButton; ++id) m_view.Enable(id, true);
    if (m_clientType == kRegisteredTrunk) return;
    const std::vector<int> off = m_clientType == kDirectIpTrunk
                                     ? std::vector<int>{1129, 1034}
                                     : std::vector<int>{1089, 1036, 1090, 1039, 1091, 1040, 1129, 1034, 1245, 1246,
                                                        1130, 1035};
    for (const int id : off) m_view.Enable(id, false);
  } else if (m_layout == OptionsDialogLayout::Panel) {
    m_view.Enable(1040, m_clientType == kGeoPanelType);
    if (!IsPanelType(m_clientType))
      for (const int id : {1038, 1054, 1039, 1024, 1041}) m_view.Enable(id, false);
  }
}

std::uint8_t* CClientOptionsLogic::ClientRecord(std::size_t& size) {
  tagClientOptions* record = m_store.GetClientOptionsRecord(m_client, size);
  return record ? record->bytes : nullptr;
}

// A null result means there is nothing to compare with, and SetMarker then leaves the markers
// alone; the Rtsp layout always takes this path.
const std::uint8_t* CClientOptionsLogic::DefaultRecord() {
  std::size_t size = 0;
  if (m_layout == OptionsDialogLayout::Rtsp) return nullptr;
  tagClientOptions* record =
      m_store.GetClientOptionsRecord(m_layout == OptionsDialogLayout::Sip ? kSipDefaultOptions : kDefaultRecord, size);
  return record ? record->bytes : nullptr;
}

void CClientOptionsLogic::Load() {
  std::size_t size = 0;
  const std::uint8_t* record = ClientRecord(size);
  if (record == nullptr) {
    Close(false);
    return;
  }
  for (const OptionRow& row : OptionsLayoutRows(m_layout)) {
    switch (row.control) {
      case C::Check:
      case C::List: m_view.SetValue(row.id, OptionValue(row, record)); break;
      case C::Number:
      case C::Digits:
      case C::Text:
      case C::Char:
      case C::SoundCombo: m_view.SetText(row.id, OptionText(row, record)); break;
      default: break;
    }
  }
  // This and the marker pass read values back from the view, so they have to follow the loop that
  // sets them.
  ApplyGeoRule();
  for (const OptionRow& row : OptionsLayoutRows(m_layout)) SetMarker(row);
  // A sound list that came before the records was only kept; it is handed on again now. The flag
  // tells an empty list from one that has not arrived.
  if (m_soundListArrived) OnSoundList(m_soundList);
}

// Compares what the control shows, not the client's stored value, so the marker follows each
// change. With a default of 5, the marker is on while the field reads 5 and goes off at 7; a
// number that cannot be parsed also turns it off.
void CClientOptionsLogic::SetMarker(const OptionRow& row) {
  const std::uint8_t* defaults = DefaultRecord();
  if (row.marker == 0 || defaults == nullptr) return;
  int current = 0;
  if (row.control == C::Number) {
    const std::optional<unsigned> number = ParseOptionNumber(m_view.GetText(row.id), row.limit);
    if (!number) {
      ShowMarker(row.marker, false);
      return;
    }
    current = static_cast<int>(*number);
  } else {
    current = m_view.GetValue(row.id);
  }
  ShowMarker(row.marker, current == OptionValue(row, defaults));
}

void CClientOptionsLogic::ApplyGeoRule() {
  const tagSystemOptions& system = m_store.SystemOptions();
  // Both address and port must be set. With port 0 the box and its dependent controls are all
  // disabled; with a server and the box ticked, only the dependent ones are.
  const bool server = system.geoMappingServerAddress != 0 && system.geoMappingServerPort != 0;
  m_view.Enable(kGeoDisable, server);
  const bool position = server && m_view.GetValue(kGeoDisable) == 0;
  for (const int id : kGeoControls) m_view.Enable(id, position);
}

void CClientOptionsLogic::ApplyKeepAliveRule() {
  const bool payloadType = m_view.GetValue(kKeepAliveMethod) == kKeepAliveUnknownPayload;
  m_view.Enable(1251, payloadType);
  m_view.Enable(1252, payloadType);
}

void CClientOptionsLogic::OnControlChanged(int id) {
  if (IsClosed() || !IsLoaded()) return;
  if (const OptionRow* row = FindOptionRow(m_layout, id)) SetMarker(*row);
  if (id == kGeoDisable) ApplyGeoRule();
  if (id == kKeepAliveMethod && m_layout == OptionsDialogLayout::Sip) ApplyKeepAliveRule();
}

// --- Sound files ---

void CClientOptionsLogic::OnSoundList(const std::vector<std::string>& names) {
  m_soundList = names;
  m_soundListArrived = true;
  if (!IsLoaded() || IsClosed()) return;
  for (int slot = 0; slot < 2; ++slot) {
    m_comboItems[slot] = m_soundList;
    FillSoundCombo(slot);
  }
}

void CClientOptionsLogic::FillSoundCombo(int slot) {
  const int combo = kSoundCombos[slot];
  const OptionRow* row = FindOptionRow(m_layout, combo);
  std::size_t size = 0;
  const std::uint8_t* record = ClientRecord(size);
  const std::string stored = row && record ? OptionText(*row, record) : std::string();
  m_view.SetItems(combo, m_comboItems[slot]);
  // The match ignores case: a stored "Ring.wav" selects the entry "RING.WAV".
  for (std::size_t i = 0; i < m_comboItems[slot].size(); ++i) {
    if (EqualsIgnoringCase(m_comboItems[slot][i], stored)) {
      m_view.SetValue(combo, static_cast<int>(i));
      return;
    }
  }
  // A name the server's folder lacks stays, so OK does not erase it.
  m_view.SetText(combo, stored);
}

void CClientOptionsLogic::PickSound(int slot) {
  SoundPick& pick = m_picks[slot];
  const std::optional<std::string> path = m_view.PickSoundFile();
  if (!path) {
    pick.pending = false;
    return;
  }
  const std::string name = SoundFileNameOf(*path);
  if (CharacterCount(name) > kMaxSoundFileNameCharacters) {
    m_view.ShowError(kSoundNameTooLongText);
    pick.pending = false;
    return;
  }
  // Nothing is sent yet, only the path is remembered. The name goes to the front of this box's own
  // list, so index 0 selects it and the other box is unaffected.
  pick = {name, *path, true};
  const int combo = kSoundCombos[slot];
  m_comboItems[slot].insert(m_comboItems[slot].begin(), name);
  m_view.SetItems(combo, m_comboItems[slot]);
  m_view.SetValue(combo, 0);
}

// A file that cannot be read, is too large or is not sent is reported or logged, but Ok still goes
// on to send the options.
void CClientOptionsLogic::Upload(const SoundPick& pick) {
  std::vector<std::uint8_t> block;
  switch (BuildSoundFileUpload(pick.path, pick.name, block)) {
    case SoundUpload::Unreadable: m_view.ShowError(kSoundFileUnreadableText); return;
    case SoundUpload::TooLarge: m_view.ShowError(kSoundFileTooLargeText); return;
    case SoundUpload::Ready: break;
  }
  if (!m_link.Send(MessageId::ADMIN_SOUND_FILE_UPLOAD, 0, block.data(), static_cast<std::uint32_t>(block.size())))
    TraceWarning(0, "Sound file %s not sent: the session is not logged in", pick.name.c_str());
}

// --- OK ---

bool CClientOptionsLogic::CheckControls() {
  // The port field counts only with the RTSP over HTTP method; otherwise its text may be anything.
  // Save repeats this condition, and the two must stay the same.
  const bool rtspPort = m_view.GetValue(kRtspMethod) == kRtspOverHttp;
  for (const OptionRow& row : OptionsLayoutRows(m_layout)) {
    const std::string text = m_view.GetText(row.id);
    if (row.control == C::Number && (row.field != OptionField::RtspPort || rtspPort) &&
        !ParseOptionNumber(text, row.limit)) {
      m_view.ShowError(Quoted(row) + " must be a number from 0 to " + std::to_string(row.limit) + "!");
      m_view.FocusControl(row.id);
      return false;
    }
    if (row.field == OptionField::Address &&
        (CharacterCount(text) > kMaxAddressTextLength || !ParseAddressText(text))) {
      m_view.ShowError(Quoted(row) + " must be an IPv4 address with an optional port (a.b.c.d[:port]) of at most " +
                       std::to_string(kMaxAddressTextLength) + " characters!");
      m_view.FocusControl(row.id);
      return false;
    }
    if (row.control == C::SoundCombo && CharacterCount(text) > kMaxSoundFileNameCharacters) {
      m_view.ShowError(kSoundNameTooLongText);
      m_view.FocusControl(row.id);
      return false;
    }
  }
  return true;
}

void CClientOptionsLogic::Save(std::uint8_t* record) {
  const bool rtspPort = m_view.GetValue(kRtspMethod) == kRtspOverHttp;
  for (const OptionRow& row : OptionsLayoutRows(m_layout)) {
    switch (row.control) {
      case C::Check: StoreOptionValue(row, record, m_view.GetValue(row.id), m_clientType); break;
      case C::List: {
        const int index = m_view.GetValue(row.id);
        // A negative index means no entry is selected, and the record keeps its value.
        if (index >= 0) StoreOptionValue(row, record, index, m_clientType);
        break;
      }
      case C::Number:
        if (row.field == OptionField::RtspPort && !rtspPort) break;
        // The result is dereferenced without a test. That relies on CheckControls having accepted
        // the same row and text just before, so Save must not be called without it.
        StoreOptionValue(row, record, static_cast<int>(*ParseOptionNumber(m_view.GetText(row.id), row.limit)),
                         m_clientType);
        break;
      case C::Digits:
      case C::Text:
      case C::Char:
      case C::SoundCombo: StoreOptionText(row, record, m_view.GetText(row.id)); break;
      default: break;
    }
  }
}

void CClientOptionsLogic::Ok() {
  if (!IsLoaded() || !CheckControls()) return;
  std::size_t size = 0;
  // The pointer leads into the store's own record, so Save changes the store directly.
  // CheckControls runs first so that a refused entry leaves the record untouched.
  std::uint8_t* record = ClientRecord(size);
  if (record == nullptr) return;
  Save(record);
  // Uploads go out ahead of the options that name the files.
  for (const SoundPick& pick : m_picks)
    if (pick.pending) Upload(pick);
  const bool sent = m_link.Send(MessageId::CONFIGURATION_DATA_CLIENT_OPTIONS, static_cast<std::uint16_t>(m_client),
                                record, static_cast<std::uint32_t>(size));
  Close(sent);
}

void CClientOptionsLogic::OnButton(int id) {
  if (IsClosed()) return;
  switch (id) {
    case kRingToneButton: PickSound(0); break;
    case kAnswerButton: PickSound(1); break;
    case kOk: Ok(); break;
    case kCancel: Close(false); break;
    default: break;
  }
}

}  // namespace orun
