#pragma once
// "Client Statistics": a modeless, resizable list of every client's live
// figures with the four show boxes, "Column Legend...", "Reset Statistics"
// and "Close". Everything it decides is CClientStatisticsLogic's.
//
// Threads: the user-interface thread.
#include <functional>

#include <wx/dialog.h>
#include <wx/recguard.h>
#include <wx/timer.h>

#include "client/wx/CWxWindowPosition.h"
#include "overseer/CClientStatisticsLogic.h"
#include "overseer/wx/CWxPollTimers.h"

class wxCheckBox;
class wxListCtrl;

namespace orun {

class CConsoleSettings;

class CWxClientStatisticsDialog final : public wxDialog, private IClientStatisticsView {
 public:
  CWxClientStatisticsDialog(wxWindow* parent, IConsoleViewLink& link, const CConsoleStore& store,
                            CConsoleSettings& settings, bool debugMode, std::function<void()> closed);
  ~CWxClientStatisticsDialog() override;

  wxListCtrl& List() { return *m_list; }

 private:
  void ShowRows(const std::vector<StatisticsRow>& rows) override;
  void SelectClient(int client) override;
  bool Confirm(std::string_view text, std::string_view caption) override;
  void ShowInformation(std::string_view text, std::string_view caption) override;
  void CloseView() override;
  void ReadShowBoxes();
  // The client shown on the row (-1 for none).
  int ClientAt(long row) const;

  CConsoleSettings& m_settings;
  std::function<void()> m_closed;
  wxListCtrl* m_list = nullptr;
  wxCheckBox* m_boxes[4] = {};
  std::vector<int> m_clients;  // the client of each row
  wxRecursionGuardFlag m_showing = 0;  // set while the view changes the rows or their selection
  int m_columns = 0;
  CWxWindowPosition m_position;
  CClientStatisticsLogic m_logic;
  CWxPollTimers m_timers;
};

}  // namespace orun
