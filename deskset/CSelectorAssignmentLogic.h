#pragma once
// The selector-assignment dialog without its toolkit: the operator narrows
// Crossbar's labels by system and category, picks one and adds it to the
// panel's selectors as "Talk Only", "Listen Only" or "Split Talk/Listen".
//
//   Open: System list (own copy of the system list; "Local" on top; hidden
//         when no other system is left) -> Category list -> 2016 asked
//   a system chosen: Category list again -> 2016;  a category chosen: 2016
//   LoadLabelList (the session, when 2017 has arrived): the labels that
//         match the choice and the labels' restrictions; the previous
//         entries stay until then
//   Assign: appended to the selector block, the panel told (see
//         ISelectorAssignmentPanel), 2001 with the whole block
//   Cancel: 33015 to the panel, which leaves assignment mode
//
// The lists are kept as the window shows them: System and Label sorted
// ignoring case ("Local" excepted), Category in the order it was filled.
// The window mirrors them after each call.
//
// Threads: user-interface thread only (the label list too: the session's
// reload is posted to that thread).
#include <cstdint>
#include <string>
#include <vector>

#include "common/records/CSystemList.h"

namespace orun {

class CClientConfigurationData;
class CPanelSession;
class ISelectorAssignmentPanel;

namespace SelectorAssignmentControlId {
inline constexpr int kSystem = 1081;
inline constexpr int kCategory = 1082;
inline constexpr int kLabel = 1083;
inline constexpr int kSystemLabel = 1084;
inline constexpr int kCategoryLabel = 1085;
inline constexpr int kLabelLabel = 1086;
inline constexpr int kListenOnly = 1091;
inline constexpr int kTalkOnly = 1092;
inline constexpr int kSplitTalkListen = 1093;
}  // namespace SelectorAssignmentControlId

// The selector types an assignment writes.
enum class AssignmentMode : std::uint8_t { TalkOnly = 1, ListenOnly = 2, TalkAndListen = 3 };

// One item of a list and its data:
//   System:   category x 256 + index ("Local" 0)
//   Category: bits 0-7 label kind; local clients: bits 8-15 the group
//             (0 panel, 1 Portlink, 2 SIP, 3 RTSP)
//   Label:    mode x 65536 + label id (mode 3 the name, 2 the listen-only name)
struct AssignmentChoice {
  std::string text;
  std::uint32_t data = 0;
  bool operator==(const AssignmentChoice&) const = default;
};

struct AssignmentButtons {
  bool talkOnly = false;
  bool listenOnly = false;
  bool split = false;
  bool operator==(const AssignmentButtons&) const = default;
};

class CSelectorAssignmentLogic {
 public:
  static constexpr int kFirstSelectorKey = 25;  // selector i is key i + 25
  static constexpr int kMaxSystemListBytes = 9600;

  // Everything outlives the logic.
  CSelectorAssignmentLogic(CClientConfigurationData& tables, CPanelSession& session, ISelectorAssignmentPanel& panel);

  // LoadSystemList from the tables' system list, LoadCategoryList, SendLabelListFilteredRequest.
  void Open();
  // A copy of the records (at most 9,600 bytes, else an empty list), then
  // the System list from it.
  void LoadSystemList(const void* records, int count, std::size_t size);
  void LoadCategoryList();
  // 2016 for the chosen system and category (kind 255 with no category).
  void SendLabelListFilteredRequest();
  void LoadLabelList();

  // The operator's choices (an index of the list as shown).
  void OnSystemChosen(int index);
  void OnCategoryChosen(int index);
  void OnLabelChosen(int index);
  // A button: adds the chosen label with that mode.
  void Assign(AssignmentMode mode);
  // Cancel or the close box (the window hides itself).
  void Cancel();
  // The session closes the dialog.
  void EmptyLists();

  const std::vector<AssignmentChoice>& Systems() const { return m_systems; }
  const std::vector<AssignmentChoice>& Categories() const { return m_categories; }
  const std::vector<AssignmentChoice>& Labels() const { return m_labels; }
  int SystemSelection() const { return m_systemSelection; }
  int CategorySelection() const { return m_categorySelection; }
  int LabelSelection() const { return m_labelSelection; }
  // The System list and its label are hidden when only the local system is left.
  bool SystemListShown() const { return m_systemShown; }
  bool LabelListEnabled() const { return m_labelEnabled; }
  const AssignmentButtons& Buttons() const { return m_buttons; }

 private:
  struct ChosenSystem {
    int category = 0;
    int index = 0;
  };
  ChosenSystem ChosenSystemOf() const;
  // The chosen category's data; -1 when there is none.
  int ChosenCategoryData() const;
  void EnableButtonsForLabel();

  CClientConfigurationData& m_tables;
  CPanelSession& m_session;
  ISelectorAssignmentPanel& m_panel;
  CSystemList m_systemList;

  std::vector<AssignmentChoice> m_systems;
  std::vector<AssignmentChoice> m_categories;
  std::vector<AssignmentChoice> m_labels;
  int m_systemSelection = -1;
  int m_categorySelection = -1;
  int m_labelSelection = -1;
  bool m_systemShown = true;
  bool m_labelEnabled = true;
  AssignmentButtons m_buttons;
};

}  // namespace orun
