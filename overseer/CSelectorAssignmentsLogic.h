#pragma once
// The selector assignments window of one client without its toolkit: it
// asks the server for the default block and then the client's (load states
// 0-4; 3 while a Duplicate source is asked) through the session's routed
// requests, fills both lists and the header, carries out the buttons, and
// on OK writes the block into the store and sends it
// (CONFIGURATION_DATA_SELECTOR_ASSIGNMENTS, parameter the client index).
//
// What it keeps beyond the window's rules: SELECTORS_PER_ROW below 1 or not
// a number keeps the loaded value with a message (a panel without columns
// shows no keys); a block holds at most 1,100 entries, so a further insert
// is refused with a message; a Duplicate fills only the dialog, so Cancel
// leaves the store's block for the client as the server sent it.
//
// Threads: the user-interface thread (the session's and the store's).
#include <cstdint>
#include <string>

#include "common/records/ClientRecords.h"
#include "overseer/CSelectorLeftList.h"
#include "overseer/CSelectorRightList.h"
#include "overseer/ISelectorAssignmentsView.h"

namespace orun {

class CConsoleSession;
class CConsoleStore;
struct ConsoleMessage;

inline constexpr const char* kSelectorAssignmentsCaption = "Client Configuration Selector Assignments";
inline constexpr const char* kSelectorAssignmentsWindowName = "SelectorAssignments";
inline constexpr const char* kTooManySelectorsText = "A client can hold no more than 1100 selector assignments.";
inline constexpr const char* kSelectorsPerRowText =
    "Selectors to Display per Row must be a number from 1 to 32767!";

class CSelectorAssignmentsLogic {
 public:
  // Controls.
  static constexpr int kClientText = 1016, kLeftList = 1039, kRightList = 1040, kSplitTalkListen = 1041,
                       kTalkOnly = 1042, kListenOnly = 1045, kSpacer = 1059, kRowBreak = 1188, kPageBreak = 1189,
                       kCallNotification = 1278, kSplitScreen = 1105, kRemove = 1044, kClear = 1048,
                       kDuplicate = 1047, kLatchable = 1070, kIfb = 1071, kIso = 1051, kSpeakerDim = 1052,
                       kHotKey = 1053, kAlwaysOn = 1060, kPerRowLabel = 1058, kPerRow = 1046,
                       kDefaultLatchDisable = 1283, kActivationLabel = 1055, kActivation = 1054,
                       kDetailLabel = 1056, kDetail = 1057;
  static constexpr int kLinkTimerMs = 100;
  enum class LoadState { Nothing = 0, DefaultAsked = 1, ClientAsked = 2, DuplicateAsked = 3, Loaded = 4 };

  // clientIndex 0-999: the client whose block is edited.
  CSelectorAssignmentsLogic(ISelectorAssignmentsView& view, CConsoleSession& session, CConsoleStore& store,
                            int clientIndex);
  ~CSelectorAssignmentsLogic();
  CSelectorAssignmentsLogic(const CSelectorAssignmentsLogic&) = delete;
  CSelectorAssignmentsLogic& operator=(const CSelectorAssignmentsLogic&) = delete;

  // The window exists: texts, shown buttons, the first request.
  void Open();
  // Every 100 ms: a session no longer logged in ends the window as Cancel.
  void OnLinkTimer();
  void OnButton(int id);
  void OnLeftHeaderClick(int column);
  // A click on a left row: it becomes the current row and its label the current label.
  void OnLeftRowActivated(int row);
  // The right list's selection as the window reports it.
  void OnRightRowSelected(int row);
  void OnRightRowDeselected(int row);
  // A click on the current right row: it loses its selection.
  void OnRightRowClicked(int row);
  void OnOk();
  void OnCancel();

  LoadState GetLoadState() const { return m_state; }
  const CSelectorLeftList& LeftList() const { return m_left; }
  const CSelectorRightList& RightList() const { return m_right; }
  int CurrentRightRow() const { return m_currentRight; }
  int CurrentLeftRow() const { return m_currentLeft; }

 private:
  bool IsPanel() const;
  bool SelfAllowed() const;
  void Ask(int key, LoadState state);
  void OnBlock(const ConsoleMessage* reply);
  void ShowBlock(const tagSelectorAssignments& block);
  void ShowHeader(const tagSelectorAssignments& block);
  void ApplyButtonRules();
  void InsertEntry(std::int16_t labelId, std::uint8_t type);
  void InsertRow(const CSelectorRightList::Row& row, bool labelEntry);
  void Remove();
  void Clear();
  void ToggleCurrent(std::uint8_t flag);
  void EditHotKey();
  void Duplicate();
  void SelectRight(int row);
  void ShowRightRow(int row);

  ISelectorAssignmentsView& m_view;
  CConsoleSession& m_session;
  CConsoleStore& m_store;
  const int m_client;
  const std::int16_t m_clientLabel;
  const int m_clientType;
  LoadState m_state = LoadState::Nothing;
  int m_askedKey = 0xFFFF;
  tagSelectorAssignments m_loaded{};  // the block last shown: its header is kept at OK
  CSelectorLeftList m_left;
  CSelectorRightList m_right;
  int m_currentLeft = -1;
  std::int16_t m_currentLabel = -1;
  int m_currentRight = -1;
  bool m_buttonsStarted = false;  // a left activation or right selection happened
  bool m_ended = false;
};

}  // namespace orun
