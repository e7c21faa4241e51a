/*
 * Edits the colours, selector spacing and graphics of the user interface settings in a working
 * copy. Open fills it from the store and asks the server for its list of graphics; the answer
 * arrives later in OnGraphicsList, which must respect choices made in the meantime. The edit
 * handlers change only the working copy. OnOk validates it, reads the chosen files, writes the
 * record to the store, and then sends the files followed by the record.
 */
#include "overseer/CUserInterfaceSettingsDlgLogic.h"

#include <cstring>

#include "common/net/AdministrationMessages.h"
#include "common/records/RecordFields.h"
#include "overseer/AdminFileList.h"
#include "overseer/CConsoleStore.h"
#include "client/NumberText.h"
#include "overseer/IConsoleRequests.h"
#include "platform/File.h"
#include "platform/Text.h"

namespace orun {
namespace {

using L = CUserInterfaceSettingsDlgLogic;
using U = tagUserInterfaceSettings;

// Indexed by the same colour numbers as m_colours and the rows of kColourSchemes. Reordering one
// of them alone would put colours into the wrong fields.
constexpr std::uint32_t U::*kColourFields[L::kColourCount] = {
    &U::topBorderBackgroundColor,       &U::bottomBorderBackgroundColor,    &U::selectorWindowBackgroundColor,
    &U::normalTextForegroundColor,      &U::normalTextBackgroundColor,      &U::illuminatedTextForegroundColor,
    &U::illuminatedTextBackgroundColor, &U::disabledTextForegroundColor,    &U::disabledTextBackgroundColor};

struct ColourScheme {
  const char* name;
  std::uint32_t colours[L::kColourCount];
  std::uint16_t vertical, horizontal;
};
constexpr ColourScheme kColourSchemes[L::kSchemeCount] = {
    {"Choose one ...", {}, 0, 0},
    {"Default (Blue Scheme)",
     {0xFF400000, 0xFF400000, 0, 0xFF000000, 0, 0xFF000000, 0xFFFFFFFF, 0xFFAAAAAA, 0}, 4, 4},
    {"Gray Scheme",
     {0xFF3C3C3C, 0xFF3C3C3C, 0xFFF8F8F8, 0xFF000000, 0xFFD6D6D6, 0xFF000000, 0xFFFFFFFF, 0xFFAAAAAA, 0xFFEBEBEB},
     4, 4},
    {"Dark Blue Scheme",
     {0xFF2B1500, 0xFF000000, 0xFF2B1500, 0xFF00FFFF, 0xFF2B1500, 0xFF000000, 0xFFFFFFFF, 0xFFAAAAAA, 0}, 4, 4},
};

// Lengths are counted in UTF-16 units because the names go into wide fields: "é" is two bytes of
// UTF-8 but one unit.
std::size_t Units(const std::string& text) { return Utf8ToUtf16(text).size(); }

std::string BaseName(const std::string& path) {
  const auto slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}


// ADMIN_GRAPHICS_FILE_UPLOAD: the name's head, then the file.
std::vector<std::uint8_t> UploadPayload(const std::string& name, const std::string& bytes) {
  // The head is sent as raw bytes, so it is zeroed first to keep the unused part of the name field
  // defined.
  AdminFileUploadHead head{};
  Utf8ToField(name, head.fileName, kAdminFileNameUnits);
  head.fileBytes = static_cast<std::uint32_t>(bytes.size());
  std::vector<std::uint8_t> payload(sizeof head + bytes.size());
  std::memcpy(payload.data(), &head, sizeof head);
  std::memcpy(payload.data() + sizeof head, bytes.data(), bytes.size());
  return payload;
}

}  // namespace

// The list request's callback captures this, so a pending one must be cancelled before the object
// goes.
CUserInterfaceSettingsDlgLogic::~CUserInterfaceSettingsDlgLogic() { m_session.CancelRequests(this); }

const char* CUserInterfaceSettingsDlgLogic::SchemeName(int scheme) {
  return scheme >= 0 && scheme < kSchemeCount ? kColourSchemes[scheme].name : "";
}

std::string CUserInterfaceSettingsDlgLogic::StoredName(int graphic, std::uint16_t* checksum) const {
  std::string name;
  // The lookup's result is ignored; if it writes nothing, the caller gets an empty name and
  // checksum 0.
  std::uint16_t sum = 0;
  (void)m_store.GetUserInterfaceFile(graphic, name, sum);
  if (checksum != nullptr) *checksum = sum;
  return name;
}

void CUserInterfaceSettingsDlgLogic::Open() {
  const U& record = m_store.UserInterfaceSettings();
  for (int i = 0; i < kColourCount; ++i) m_colours[static_cast<std::size_t>(i)] = LoadField(record, kColourFields[i]);
  m_vertical = std::to_string(record.selectorVerticalSpacing);
  m_horizontal = std::to_string(record.selectorHorizontalSpacing);
  m_scheme = kChooseOne;
  // The choices are reset before the request goes out, so the reply always lands on fresh entries.
  for (auto& graphic : m_graphics) graphic = GraphicChoice{};
  // A request that cannot be started takes the same path as one answered without a reply:
  // OnGraphicsList runs with null.
  if (!m_session.Request(this, MessageId::ADMIN_GRAPHICS_FILE_LIST_REQUEST, 0xFFFF,
                         MessageId::ADMIN_GRAPHICS_FILE_LIST_RESPONSE,
                         [this](const ConsoleMessage* reply) { OnGraphicsList(reply ? &reply->payload : nullptr); }))
    OnGraphicsList(nullptr);
}

void CUserInterfaceSettingsDlgLogic::OnGraphicsList(const std::vector<std::uint8_t>* payload) {
  std::vector<std::string> names;
  // A missing payload and one that cannot be read as a file list are treated alike, as no list.
  const bool listed = payload != nullptr && ReadAdminFileList(payload->data(), payload->size(), names);
  for (int g = 0; g < kGraphicCount; ++g) {
    GraphicChoice& graphic = m_graphics[static_cast<std::size_t>(g)];
    if (!listed) {
      // No list: untouched graphics show their stored names and keep them.
      if (graphic.keepStored) graphic.text = StoredName(g);
      if (graphic.keepStored && !graphic.text.empty()) graphic.items.push_back(graphic.text);
      continue;
    }
    // Appended rather than assigned: a file picked before the reply has already put its name at
    // the front, and it stays there.
    graphic.items.insert(graphic.items.end(), names.begin(), names.end());
    if (!graphic.keepStored) continue;
    const std::string stored = StoredName(g);
    // A stored name that the server does not list is shown as empty. Since keepStored is then
    // cleared, OnOk goes by the text shown.
    graphic.text.clear();
    for (const std::string& name : names)
      if (name == stored) graphic.text = stored;
    graphic.keepStored = false;
  }
  if (m_graphicsChanged) m_graphicsChanged();
}

bool CUserInterfaceSettingsDlgLogic::IsChooserEnabled(int graphic) const {
  // The window and selector graphics can be chosen only while the matching background colour is
  // unset, that is, transparent.
  if (graphic == kWindowGraphic) return !IsSet(Colour(kSelectorWindow));
  if (graphic == kSelectorGraphic) return !IsSet(Colour(kNormalBackground));
  return true;
}

void CUserInterfaceSettingsDlgLogic::OnColourChosen(int colour, std::uint32_t chosen) {
  if (colour < 0 || colour >= kColourCount) return;
  // The top byte marks it set, so pure black stays a colour.
  m_colours[static_cast<std::size_t>(colour)] = (chosen & 0x00FFFFFF) | kSetBit;
  m_scheme = kChooseOne;
}

void CUserInterfaceSettingsDlgLogic::OnTransparent(int colour) {
  // Only these three backgrounds may be transparent; for other colours the call changes nothing,
  // not even the selected scheme.
  if (colour != kSelectorWindow && colour != kNormalBackground && colour != kDisabledBackground) return;
  m_colours[static_cast<std::size_t>(colour)] = 0;
  m_scheme = kChooseOne;
}

void CUserInterfaceSettingsDlgLogic::OnSchemeChosen(int scheme) {
  // The "Choose one ..." entry is a prompt, so picking it leaves colours and spacing as they are.
  if (scheme <= kChooseOne || scheme >= kSchemeCount) return;
  const ColourScheme& chosen = kColourSchemes[scheme];
  for (int i = 0; i < kColourCount; ++i) m_colours[static_cast<std::size_t>(i)] = chosen.colours[i];
  m_vertical = std::to_string(chosen.vertical);
  m_horizontal = std::to_string(chosen.horizontal);
  m_scheme = scheme;
}

void CUserInterfaceSettingsDlgLogic::OnSpacingEdited(bool vertical, std::string text) {
  (vertical ? m_vertical : m_horizontal) = std::move(text);
  m_scheme = kChooseOne;
}

bool CUserInterfaceSettingsDlgLogic::OnFileChosen(int graphic, const std::string& path, ISettingsDlgView& view) {
  if (graphic < 0 || graphic >= kGraphicCount) return false;
  // Only the last path component is shown and stored as the name. The file itself is not opened
  // until OnOk, which uses uploadPath.
  const std::string name = BaseName(path);
  if (Units(name) > kMaxNameChars) {
    view.ShowMessage(kGraphicNameTooLongText, kOverseerCaption);
    return false;
  }
  GraphicChoice& choice = m_graphics[static_cast<std::size_t>(graphic)];
  choice.items.insert(choice.items.begin(), name);
  choice.text = name;
  choice.keepStored = false;
  choice.uploadName = name;
  choice.uploadPath = path;
  return true;
}

void CUserInterfaceSettingsDlgLogic::OnGraphicText(int graphic, std::string text) {
  if (graphic < 0 || graphic >= kGraphicCount) return;
  GraphicChoice& choice = m_graphics[static_cast<std::size_t>(graphic)];
  choice.text = std::move(text);
  choice.keepStored = false;
}

bool CUserInterfaceSettingsDlgLogic::OnOk(ISettingsDlgView& view) {
  // Both spacings are parsed before either is judged. If both are bad, the focus goes to the
  // vertical one.
  const auto vertical = ParseDecimal16(m_vertical), horizontal = ParseDecimal16(m_horizontal);
  if (!vertical || !horizontal) {
    view.ShowMessage("The selector spacing must be a number from 0 to 65535!", kOverseerCaption);
    view.FocusControl(vertical ? kHorizontalSpacing : kVerticalSpacing);
    return false;
  }
  for (int g = 0; g < kGraphicCount; ++g)
    if (Units(m_graphics[static_cast<std::size_t>(g)].text) > kMaxNameChars) {
      view.ShowMessage(kGraphicNameTooLongText, kOverseerCaption);
      view.FocusControl(kGraphicCombos[g]);
      return false;
    }

  // Files first: a graphic whose file is refused keeps the name and file it
  // had, since the server would have no file under the new name.
  std::array<std::vector<std::uint8_t>, kGraphicCount> uploads;
  // A refused file does not stop OK: the remaining settings are still stored and sent. Only the
  // spacing and name length checks above keep the window open.
  std::array<bool, kGraphicCount> refused{};
  for (int g = 0; g < kGraphicCount; ++g) {
    const GraphicChoice& choice = m_graphics[static_cast<std::size_t>(g)];
    if (choice.uploadPath.empty()) continue;
    // One byte more than may be sent, so an oversized file shows.
    const auto bytes = ReadFileStart(choice.uploadPath, kMaxUploadBytes + 1);
    refused[g] = !bytes || bytes->size() > kMaxUploadBytes;
    if (!bytes) view.ShowMessage(kGraphicUnreadableText, kOverseerCaption);
    else if (refused[g])
      view.ShowMessage("\"" + choice.uploadName + "\" is larger than 80,000 bytes and is not sent!", kOverseerCaption);
    else uploads[g] = UploadPayload(choice.uploadName, *bytes);
  }

  // Working on a copy keeps the record's fields that this dialog does not edit.
  U record = m_store.UserInterfaceSettings();
  for (int i = 0; i < kColourCount; ++i) StoreField(record, kColourFields[i], m_colours[static_cast<std::size_t>(i)]);
  record.selectorVerticalSpacing = *vertical;
  record.selectorHorizontalSpacing = *horizontal;
  for (int g = 0; g < kGraphicCount; ++g) {
    const GraphicChoice& choice = m_graphics[static_cast<std::size_t>(g)];
    // Skipping leaves the copied name and checksum together, so the two still belong to the same
    // file.
    if (choice.keepStored || refused[g]) continue;
    std::uint16_t checksum = 0;
    const std::string stored = StoredName(g, &checksum);
    // A new file under the stored name gets its checksum from the server again.
    const bool kept = choice.text == stored && choice.uploadName != stored;
    SetWideField(record.files[g].fileName, choice.text);
    // With "a.png" stored and still selected, its checksum is kept. Picking a new file also called
    // "a.png" makes uploadName equal to the stored name, and the checksum becomes 0.
    record.files[g].checksum = kept ? checksum : 0;
  }
  (void)m_store.SetUserInterfaceSettings(&record, sizeof record);

  // Files go out before the record that names them. An empty payload means nothing to send for
  // that graphic; an accepted file of zero bytes still has its head and is sent.
  for (const std::vector<std::uint8_t>& payload : uploads) {
    if (payload.empty()) continue;
    (void)m_session.Send(MessageId::ADMIN_GRAPHICS_FILE_UPLOAD, 0, payload.data(),
                         static_cast<std::uint32_t>(payload.size()));
  }
  (void)m_session.Send(MessageId::CONFIGURATION_DATA_USER_INTERFACE_SETTINGS, 0, &record, sizeof record);
  return true;
}

}  // namespace orun
