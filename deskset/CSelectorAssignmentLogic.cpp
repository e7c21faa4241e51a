/*
 * Fills three dependent lists, system, category and label, and turns the picked label into a new
 * selector assignment. Each list is built from the selection in the one before it, so a new system
 * rebuilds the categories, and either choice queues a filtered request whose result LoadLabelList
 * later reads from the tables. Every entry packs its meaning into one data number, which
 * ChosenSystemOf, ChosenCategoryData, EnableButtonsForLabel and Assign unpack again. A selection
 * of -1 stands for no choice. Assign inserts into the tables first, then updates the panel, and
 * queues the whole assignment block last.
 */
#include "deskset/CSelectorAssignmentLogic.h"

#include <algorithm>
#include <memory>

#include "audio/DeviceChoices.h"
#include "client/CClientConfigurationData.h"
#include "client/CPanelSession.h"
#include "client/LabelTypeNames.h"
#include "common/net/ClientServerMessages.h"
#include "common/net/MessageSend.h"
#include "common/records/ClientTypes.h"
#include "common/records/ConfigurationLimits.h"
#include "deskset/ISelectorAssignmentPanel.h"
#include "deskset/SelectorAssignmentsPayload.h"

namespace orun {
namespace {

constexpr std::uint32_t kLocalSystemData = 0;
// The system every panel's list holds for internal use, never offered.
constexpr int kHiddenSystemCategory = kSystemRts;
constexpr int kHiddenSystemIndex = 31;
constexpr int kNoCategoryKind = 255;
constexpr int kLastSystemIndex = 31;
// A label's data is mode x 65536 + label id: label 5 with mode 3 is 0x30005, from which the shift
// and the two masks give back 3 and 5.
constexpr std::uint32_t kModeShift = 16;
constexpr std::uint32_t kLabelIdMask = 0xFFFF;
constexpr std::uint32_t kModeMask = 0xFF;

// The client groups of the local system's categories, by bits 8-15 of their data.
enum ClientGroup : int { kPanelClients = 0, kPortlinkClients = 1, kSipClients = 2, kRtspClients = 3 };

struct LocalCategory {
  const char* text;
  std::uint32_t data;
};
// The low byte of the data is the label kind and is 0 in all four entries, so picking labels by
// group works only while kKindClient is 0.
constexpr LocalCategory kClientGroups[] = {{"Deskset", kPanelClients << 8},
                                           {"Portlink", kPortlinkClients << 8},
                                           {"SIP Client", kSipClients << 8},
                                           {"RTSP Client", kRtspClients << 8}};

bool InGroup(int group, int clientType) {
  switch (group) {
    case kPanelClients: return IsPanelType(clientType);
    case kPortlinkClients: return IsPortlinkType(clientType);
    case kSipClients: return IsSipType(clientType);
    case kRtspClients: return IsRtspType(clientType);
    default: return false;
  }
}

void SortIgnoringCase(std::vector<AssignmentChoice>::iterator first, std::vector<AssignmentChoice>::iterator last) {
  std::stable_sort(first, last,
                   [](const AssignmentChoice& a, const AssignmentChoice& b) { return LessIgnoringCase(a.text, b.text); });
}

std::string WithDescription(const std::string& name, const std::string& description) {
  return description.empty() ? name : name + " / " + description;
}

// The label entries of the chosen system, kind and group, in label-list order.
std::vector<AssignmentChoice> MatchingLabels(const CLabelList& list, int category, int systemIndex, int kind,
                                             int group) {
  std::vector<AssignmentChoice> entries;
  std::int16_t label = -1;
  while (list.GetNextLabel(label, kSystemLocal, 0, kKindClient, true) != -1) {
    LabelIdentity identity;
    if (!list.GetLabelIdentity(label, identity)) continue;
    const bool byGroup = category == kSystemLocal && kind == kKindClient;
    const bool matches = byGroup ? InGroup(group, identity.clientType)
                                 : identity.category == category && identity.systemIndex == systemIndex &&
                                       identity.kind == kind;
    if (!matches) continue;
    const bool ownSystem = identity.category == kSystemLocal && identity.systemIndex == 0;
    const int restriction = ownSystem ? kNoLocalAssignmentByUserBit : kNoRemoteAssignmentByUserBit;
    // A label is left out only when its restriction could be read and is set; a failed lookup
    // keeps it.
    bool restricted = false;
    // Labels of other local systems are neither own nor remote: no bit applies.
    if ((ownSystem || identity.category != kSystemLocal) &&
        list.GetSelectorAssignmentRestriction(label, restriction, restricted) && restricted)
      continue;
    const std::string description = list.GetDescription(label);
    // The cast to 16 bits first keeps a negative id from spreading its sign into the mode bits.
    const auto id = static_cast<std::uint32_t>(static_cast<std::uint16_t>(label));
    entries.push_back({WithDescription(list.GetLabelText(label, 0, false), description),
                       (static_cast<std::uint32_t>(AssignmentMode::TalkAndListen) << kModeShift) | id});
    // A label with a listen-only name gives a second entry, with mode 2, so one id can stand twice
    // in the list.
    const std::string listenOnly = list.GetLabelText(label, kLabelTextListenOnly, false);
    if (!listenOnly.empty())
      entries.push_back({WithDescription(listenOnly, description),
                         (static_cast<std::uint32_t>(AssignmentMode::ListenOnly) << kModeShift) | id});
  }
  return entries;
}

}  // namespace

CSelectorAssignmentLogic::CSelectorAssignmentLogic(CClientConfigurationData& tables, CPanelSession& session,
                                                   ISelectorAssignmentPanel& panel)
    : m_tables(tables), m_session(session), m_panel(panel) {}

void CSelectorAssignmentLogic::Open() {
  // The records are copied out inside the callback, so LoadSystemList works on memory owned here
  // after the read has ended.
  std::vector<tagSystemListItem> records = m_tables.ReadSystemList([](const CSystemList& list) {
    return std::vector<tagSystemListItem>(list.SystemListRecords(), list.SystemListRecords() + list.SystemListCount());
  });
  LoadSystemList(records.data(), static_cast<int>(records.size()), records.size() * sizeof(tagSystemListItem));
  LoadCategoryList();
  SendLabelListFilteredRequest();
}

void CSelectorAssignmentLogic::LoadSystemList(const void* records, int count, std::size_t size) {
  // The size is tested before the copy is tried. Either failure empties the list, so records from
  // an earlier opening cannot stay in use.
  if (size > static_cast<std::size_t>(kMaxSystemListBytes) || !m_systemList.SetSystemList(count, records, size))
    m_systemList.ResetSystemList();
  m_systems.clear();
  const tagSystemListItem* items = m_systemList.SystemListRecords();
  for (int i = 0; i < m_systemList.SystemListCount(); ++i) {
    const int category = items[i].category;
    const int index = items[i].index;
    if (category > kSystemDelec || index > kLastSystemIndex) continue;  // an empty record
    if (category == kHiddenSystemCategory && index == kHiddenSystemIndex) continue;
    // Local is skipped here because it is put on top after the sort, and only if another system
    // remains.
    if (category == kSystemLocal && index == 0) continue;
    // Category 1 with index 2 gives 258; the index is at most 31, so it stays within the low byte
    // that ChosenSystemOf reads back.
    m_systems.push_back({m_systemList.GetSystemName(category, index), static_cast<std::uint32_t>(category * 256 + index)});
  }
  SortIgnoringCase(m_systems.begin(), m_systems.end());
  m_systemShown = !m_systems.empty();
  if (m_systemShown) m_systems.insert(m_systems.begin(), AssignmentChoice{"Local", kLocalSystemData});
  // Without entries the selection is -1, and ChosenSystemOf then returns category 0, index 0, the
  // same pair as Local's data.
  m_systemSelection = m_systems.empty() ? -1 : 0;
}

void CSelectorAssignmentLogic::LoadCategoryList() {
  const ChosenSystem system = ChosenSystemOf();
  m_categories.clear();
  if (system.category == kSystemLocal) {
    for (const LocalCategory& group : kClientGroups) m_categories.push_back({group.text, group.data});
    for (int kind : {kKindPartyLine, kKindFixedGroup})
      m_categories.push_back({GetLabelTypeName(kSystemLocal, kind, kClientTypeEnd, true), static_cast<std::uint32_t>(kind)});
  } else if (system.category == kSystemRts) {
    for (int kind = 0; kind < kRtsKinds; ++kind)
      m_categories.push_back({GetLabelTypeName(kSystemRts, kind, kClientTypeEnd, true), static_cast<std::uint32_t>(kind)});
  }
  // A system that is neither local nor RTS gets no categories, so the selection becomes -1 and the
  // request and the label list use kind 255.
  m_categorySelection = m_categories.empty() ? -1 : 0;
}

// Only the kind goes out, not the client group: all four client entries send the same request, and
// LoadLabelList narrows the result to the group.
void CSelectorAssignmentLogic::SendLabelListFilteredRequest() {
  const ChosenSystem system = ChosenSystemOf();
  const int category = ChosenCategoryData();
  LabelListFilterPayload filter{};
  filter.systemCategory = static_cast<std::uint8_t>(system.category);
  filter.systemIndex = static_cast<std::uint8_t>(system.index);
  filter.labelKind = static_cast<std::uint8_t>(category < 0 ? kNoCategoryKind : category & 0xFF);
  (void)m_session.QueueRequest(MessageId::CONFIGURATION_DATA_LABEL_LIST_FILTERED_REQUEST, 0, &filter, sizeof filter);
}

void CSelectorAssignmentLogic::LoadLabelList() {
  const ChosenSystem system = ChosenSystemOf();
  // No category (a Delec system) asks for kind 255, which no label has.
  const int category = ChosenCategoryData();
  const int kind = category < 0 ? kNoCategoryKind : category & 0xFF;
  // Data 0x0200 splits into kind 0 and group 2, the SIP clients; party lines and fixed groups
  // carry 0 here and are matched by kind.
  const int group = category < 0 ? 0 : (category >> 8) & 0xFF;
  m_labels = m_tables.ReadLabels([&](const CLabelList& list) {
    return MatchingLabels(list, system.category, system.index, kind, group);
  });
  SortIgnoringCase(m_labels.begin(), m_labels.end());
  // With nothing to pick, the selection must be -1 so that Assign returns at once, and all buttons
  // go off.
  if (m_labels.empty()) {
    m_labelSelection = -1;
    m_labelEnabled = false;
    m_buttons = {};
    return;
  }
  m_labelEnabled = true;
  m_labelSelection = 0;
  EnableButtonsForLabel();
}

void CSelectorAssignmentLogic::OnSystemChosen(int index) {
  if (index < 0 || index >= static_cast<int>(m_systems.size())) return;
  // The old label entries and their selection stay as they are; LoadCategoryList picks the first
  // category before the request reads it.
  m_systemSelection = index;
  LoadCategoryList();
  SendLabelListFilteredRequest();
}

void CSelectorAssignmentLogic::OnCategoryChosen(int index) {
  if (index < 0 || index >= static_cast<int>(m_categories.size())) return;
  m_categorySelection = index;
  SendLabelListFilteredRequest();
}

void CSelectorAssignmentLogic::OnLabelChosen(int index) {
  if (index < 0 || index >= static_cast<int>(m_labels.size())) return;
  m_labelSelection = index;
  EnableButtonsForLabel();
}

void CSelectorAssignmentLogic::Assign(AssignmentMode mode) {
  if (m_labelSelection < 0) return;
  const int labelId = static_cast<std::int16_t>(m_labels[static_cast<std::size_t>(m_labelSelection)].data & kLabelIdMask);
  // InsertSelectorAssignment reports the new entry's place through position; it starts at -1 so
  // that an unset place counts as a failure.
  int position = -1;
  if (!m_tables.InsertSelectorAssignment(0, position, labelId, static_cast<std::uint8_t>(mode)) || position < 0)
    return;  // the block is full
  const int key = position + kFirstSelectorKey;
  m_panel.SetSelectorKeyPassive(key);
  // The refresh that follows restores the operator's talks and listens from these.
  CPanelBitSets& sets = m_session.BitSets();
  // The copies are made before DeactivateAllSelectors, so they hold the talks and listens as they
  // were when the button was pressed.
  sets.Copy(PanelBitSet::Talk, PanelBitSet::TalkRestore);
  sets.Copy(PanelBitSet::Listen, PanelBitSet::ListenRestore);
  m_panel.DeactivateAllSelectors();
  m_panel.PostCommand(kRefreshPanelCommand, 0);
  m_panel.ReleaseSelectorKey(key);
  // Built after the insert, so the block sent already holds the new assignment.
  const BuiltPayload payload = SelectorAssignmentsPayload(m_tables);
  (void)m_session.QueueRequest(MessageId::CONFIGURATION_DATA_SELECTOR_ASSIGNMENTS,
                               static_cast<std::uint16_t>(m_session.GetClientIndex()), payload.bytes.get(),
                               payload.length);
}

void CSelectorAssignmentLogic::Cancel() {
  m_panel.PostCommand(kSelectorAssignmentModeCommand, 0);
}

void CSelectorAssignmentLogic::EmptyLists() {
  m_systems.clear();
  m_categories.clear();
  m_labels.clear();
  // With the label selection at -1, an Assign after closing does nothing; the next Open fills
  // systems and categories, and labels follow with LoadLabelList.
  m_systemSelection = m_categorySelection = m_labelSelection = -1;
}

CSelectorAssignmentLogic::ChosenSystem CSelectorAssignmentLogic::ChosenSystemOf() const {
  if (m_systemSelection < 0 || m_systems.empty()) return {};
  const std::uint32_t data = m_systems[static_cast<std::size_t>(m_systemSelection)].data;
  return {static_cast<int>(data >> 8), static_cast<int>(data & 0xFF)};
}

int CSelectorAssignmentLogic::ChosenCategoryData() const {
  // -1 is kept apart from data 0, which is a real category, the Deskset clients.
  if (m_categorySelection < 0) return -1;
  return static_cast<int>(m_categories[static_cast<std::size_t>(m_categorySelection)].data);
}

void CSelectorAssignmentLogic::EnableButtonsForLabel() {
  // The caller must have set m_labelSelection to a valid index: OnLabelChosen checks the range and
  // LoadLabelList returns early on an empty list.
  const std::uint32_t data = m_labels[static_cast<std::size_t>(m_labelSelection)].data;
  const int labelId = static_cast<std::int16_t>(data & kLabelIdMask);
  const int mode = static_cast<int>((data >> kModeShift) & kModeMask);
  const LabelIdentity identity = m_tables.ReadLabels([&](const CLabelList& list) {
    LabelIdentity found;
    (void)list.GetLabelIdentity(labelId, found);
    return found;
  });
  // A local fixed group or panel client is only ever talked to.
  const bool talkOnly = identity.category == kSystemLocal &&
                        (identity.kind == kKindFixedGroup ||
                         (identity.kind == kKindClient && IsPanelType(identity.clientType)));
  if (talkOnly) {
    m_buttons = {true, false, false};
    return;
  }
  // Mode 3 enables all three buttons, mode 2 only listening.
  m_buttons = {mode == 1 || mode == 3, mode == 2 || mode == 3, mode == 3};
}

}  // namespace orun
