#pragma once
// The group membership dialog without its toolkit. On Start it asks the
// server for the group's members (6023 with the party line's label id, 6026
// with the fixed group's number); the answer, routed back to this request,
// fills both lists. The non-member list offers every client but the trunk
// clients (and the panels, for a party line); the member list shows each
// member by the name it is shown with, sorted by it. OK sends the members
// (6025 or 6028); it stays disabled until the answer has come, so empty
// lists can never replace the group's members.
//
// Rows carry the client index in the low 16 bits and the mode in bits 16-23.
//
// Threads: the user-interface thread only.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "overseer/ConsoleListModel.h"

namespace orun {

class CConsoleStore;
class IConsoleDialogSession;
struct ConsoleMessage;

inline constexpr const char* kMembershipFullText = "The party line already holds the most members it can have.";

class CGroupConfigurationMembershipLogic {
 public:
  // Buttons.
  static constexpr int kTalkAndListen = 1041, kTalkOnly = 1042, kListenOnly = 1045, kRemove = 1044, kClear = 1048,
                       kOk = 1;
  enum class Fetch { NotSent, Waiting, Filled, NoReply };

  // sort: the non-member list's sort, which outlives the dialog.
  CGroupConfigurationMembershipLogic(CConsoleStore& store, IConsoleDialogSession& session, int label,
                                     ConsoleListSort& sort);
  ~CGroupConfigurationMembershipLogic();
  CGroupConfigurationMembershipLogic(const CGroupConfigurationMembershipLogic&) = delete;
  CGroupConfigurationMembershipLogic& operator=(const CGroupConfigurationMembershipLogic&) = delete;

  // Asks for the members; changed runs when the answer (or its absence) has changed the lists.
  void Start(std::function<void()> changed);
  Fetch GetFetch() const { return m_fetch; }

  bool IsPartyLine() const { return m_partyLine; }
  // The description, or the talk/listen name when it is empty.
  std::string Title() const;
  std::string ButtonText(int button) const;
  bool IsButtonShown(int button) const;
  bool IsButtonEnabled(int button) const;
  std::vector<ConsoleListColumn> NonMemberColumns() const;
  std::vector<ConsoleListColumn> MemberColumns() const;
  const std::vector<ConsoleListRow>& NonMembers() const { return m_nonMembers; }
  const std::vector<ConsoleListRow>& Members() const { return m_members; }
  int SelectedNonMember() const { return m_selectedNonMember; }
  int SelectedMember() const { return m_selectedMember; }

  void SelectNonMember(int row);
  void SelectMember(int row);
  // An insert button: the selected client joins with the button's mode (a
  // member moves to it). Empty, or the message of a refusal.
  std::string Insert(int button);
  void Remove();
  void Clear();
  void ClickNonMemberHeader(int column);
  // Sends the member list; false (nothing sent) before the answer came.
  bool Ok();

 private:
  void Answer(const ConsoleMessage* reply);
  void FillNonMembers();
  void AddMember(int client, int mode);
  ConsoleListRow MemberRow(int client, int mode) const;
  void SortMembers();
  void SortNonMembers();

  CConsoleStore& m_store;
  IConsoleDialogSession& m_session;
  int m_label;
  bool m_partyLine = false;
  int m_number = -1;
  ConsoleListSort& m_sort;
  Fetch m_fetch = Fetch::NotSent;
  std::function<void()> m_changed;
  std::vector<ConsoleListRow> m_nonMembers, m_members;
  int m_selectedNonMember = -1, m_selectedMember = -1;
};

}  // namespace orun
