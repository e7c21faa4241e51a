#pragma once
// The client list window without its toolkit: one row per local client in
// the store, its columns shaped by the trunking kind and the telephone
// interface, sorting by header clicks, the current client and the buttons,
// Add, Edit and Duplicate through the edit dialog, Delete, the template
// links, and the settings windows of one client (behind the question when
// it is linked to a template).
//
//   Timer 10005 (100 ms): the session left the logged-in state: the window closes.
//
// Every change goes into the store first, then to the server through the
// link, whose backlog keeps a bulk change (Link, Unlink, Delete of a
// template of many clients) whole and in order.
//
// Threads: the user-interface thread.
#include <cstdint>
#include <string>
#include <vector>

#include "common/records/CLabelList.h"
#include "overseer/ClientListCells.h"
#include "overseer/IClientConfigurationLink.h"
#include "overseer/IClientConfigurationView.h"
#include "overseer/IClientDialogOpener.h"

namespace orun {

class CConsoleStore;

enum class TemplateKind { SelectorAssignments, AudioSettings, Options };

class CClientConfigurationLogic {
 public:
  // Buttons.
  static constexpr int kAdd = 1041, kEdit = 1051, kDelete = 1042, kDuplicate = 1053, kSelectorAssignments = 1046,
                       kAudioSettings = 1043, kOptions = 1059, kLinkSelectorAssignments = 1049,
                       kLinkAudioSettings = 1054, kLinkOptions = 1055, kUnlinkSelectorAssignments = 1184,
                       kUnlinkAudioSettings = 1185, kUnlinkOptions = 1186;
  static constexpr int kConnectionTimer = 10005;
  static constexpr int kConnectionTimerMs = 100;
  static constexpr const char* kWindowPositionName = "ClientConfiguration";
  static constexpr const char* kDeleteQuestion = "WARNING: Are you sure you wish to delete this client?";
  static constexpr const char* kDeleteCaption = "Orun Client Configuration Delete";

  // view, link, store and dialogs outlive this.
  CClientConfigurationLogic(IClientConfigurationView& view, IClientConfigurationLink& link, CConsoleStore& store,
                            IClientDialogOpener& dialogs);

  void Open();
  void OnTimer(int id);
  void OnButton(int id);
  void OnColumnClick(int column);
  // A mouse click in the list (after the toolkit changed the selection).
  void OnClick();
  // A double click on a row; -1 beside the rows.
  void OnDoubleClick(int row);

  std::string CellText(int row, int column) const;
  int RowCount() const { return static_cast<int>(m_rows.size()); }
  int ClientOfRow(int row) const { return row >= 0 && row < RowCount() ? m_rows[row] : -1; }
  int CurrentClient() const { return m_current; }
  int SortColumn() const { return m_sortColumn; }
  int SortDirection() const { return m_sortDirection; }

 private:
  void AddRow(int client);
  void RefillRow(int client);
  void Sort();
  void SetButtons();
  int RowOf(int client) const;
  std::int16_t LabelOf(int client) const;
  std::int16_t TemplateOf(int client, TemplateKind kind) const;
  void SetTemplate(int client, TemplateKind kind, std::int16_t id);
  void SendLabel(int client);
  void AddOrDuplicate(int source);
  void Edit();
  void Delete();
  void Link(TemplateKind kind, bool link);
  void OpenSettings(TemplateKind kind);
  bool RunSettingsDialog(TemplateKind kind, int client);

  IClientConfigurationView& m_view;
  IClientConfigurationLink& m_link;
  CConsoleStore& m_store;
  IClientDialogOpener& m_dialogs;
  ClientListFacts m_facts;
  std::vector<int> m_rows;  // client index of each row, in display order
  int m_widths[kClientListColumns] = {};
  int m_current = -1;               // client index
  std::int16_t m_linkSource = -1;   // label id
  int m_sortColumn = 0;
  int m_sortDirection = 1;
  bool m_ended = false;
};

}  // namespace orun
