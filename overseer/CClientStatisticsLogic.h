#pragma once
// The client statistics view: asks for the statistics about once a second
// (6032), keeps each client's history (rates and losses from successive
// answers, a 60-refresh ring), builds one row per visible client in the
// chosen order, resets one client or all (6031) and closes when the session
// logs out. The answer is read with the server's own record layout.
//
// Threads: the user-interface thread only.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "common/records/ClientStatisticsRecord.h"
#include "overseer/CPacketLossHistory.h"
#include "overseer/CPollCycle.h"
#include "overseer/IClientStatisticsView.h"

namespace orun {

class CConsoleStore;

inline constexpr const char* kResetAllText = "WARNING: Are you sure you wish to reset the statistics for all clients?";

struct StatisticsShow {
  bool unused = false, desksets = true, portlinks = true, sipDevices = true;
};

class CClientStatisticsLogic {
 public:
  static constexpr int kClients = 1000;
  static constexpr std::uint16_t kAllClients = 0xFFFF;

  CClientStatisticsLogic(IConsoleViewLink& link, IClientStatisticsView& view, const CConsoleStore& store,
                         bool debugMode);
  ~CClientStatisticsLogic();
  CClientStatisticsLogic(const CClientStatisticsLogic&) = delete;
  CClientStatisticsLogic& operator=(const CClientStatisticsLogic&) = delete;

  void OnTimer(int id);
  // Takes effect at the next refresh.
  void SetShow(const StatisticsShow& show) { m_show = show; }
  // A click on a client's row: selects it, or clears the selection when it
  // was selected.
  void OnRowClicked(int client);
  // The list's own selection moved (the arrow keys): the highlighted client
  // is the selected one, which the refreshes keep and "Reset" resets. A
  // deselected row clears the selection only when it was the selected one.
  void OnRowSelected(int client) { m_selected = client; }
  void OnRowDeselected(int client) {
    if (client == m_selected) m_selected = -1;
  }
  // A header click sorts by the column; a second click reverses.
  void OnHeaderClicked(int column);
  void OnReset();
  void OnLegend();

  bool StoreStatistics(const ConsoleMessage& reply);
  const std::vector<StatisticsRow>& Rows() const { return m_rows; }
  int SelectedClient() const { return m_selected; }
  CPollCycle::Phase GetPhase() const { return m_poll.GetPhase(); }

 private:
  struct History {
    CPacketLossHistory send, receive;
    bool clearedOffLine = false;
    std::string address;  // the last address shown
  };

  bool IsVisible(int type, bool used) const;
  StatisticsRow BuildRow(std::int16_t label, int client, int type, const ClientStatisticsRecord* record,
                         std::int64_t serverTime);
  void Sort();
  void ClearHistory(int client);

  IConsoleViewLink& m_link;
  IClientStatisticsView& m_view;
  const CConsoleStore& m_store;
  const bool m_debug;
  CPollCycle m_poll;
  StatisticsShow m_show;
  std::vector<History> m_history{kClients};
  std::vector<StatisticsRow> m_rows;
  int m_selected = -1;
  int m_sortColumn = -1;
  bool m_sortDescending = false;
  bool m_ended = false;
};

}  // namespace orun
