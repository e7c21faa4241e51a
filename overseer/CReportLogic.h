#pragma once
// One report's collection and text: the party line and selector reports
// walk the store's clients of types 10-149 in store order, asking for each
// one's selector block (6015, one routed request at a time); the connection
// status report asks for the client statistics once (6032). When the walk
// ends the report is written; an answer that does not come ends the walk
// with a line saying so. Timer 10001 (10 ms) moves the walk on, timer 10005
// (100 ms) closes the window once the session is not logged in.
//
// Threads: the user-interface thread only.
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "overseer/IConsoleViewLink.h"
#include "overseer/ReportTexts.h"

namespace orun {

enum class ReportKind { PartyLineMembership, SelectorAssignments, ConnectionStatus };

class IReportView {
 public:
  virtual ~IReportView() = default;
  virtual void ShowReport(std::string_view text) = 0;
  virtual void CloseView() = 0;
};

class CReportLogic {
 public:
  static constexpr int kWalkTimer = 10001, kWalkTimerMs = 10;
  static constexpr int kLinkTimer = 10005, kLinkTimerMs = 100;

  CReportLogic(IConsoleViewLink& link, IReportView& view, const CConsoleStore& store, ReportKind kind,
               std::function<LocalTime()> now = LocalTimeNow);
  ~CReportLogic();
  CReportLogic(const CReportLogic&) = delete;
  CReportLogic& operator=(const CReportLogic&) = delete;

  void OnTimer(int id);
  bool IsDone() const { return m_done; }
  const std::string& Text() const { return m_text; }

  static const char* Title(ReportKind kind);
  static const char* WindowName(ReportKind kind);

 private:
  void AskNext();
  void TakeSelectors(int client, const ConsoleMessage& reply);
  void Finish(std::string text);

  IConsoleViewLink& m_link;
  IReportView& m_view;
  const CConsoleStore& m_store;
  const ReportKind m_kind;
  std::function<LocalTime()> m_now;
  std::vector<int> m_clients;  // to ask, in store order
  std::size_t m_next = 0;
  bool m_waiting = false;
  bool m_done = false;
  bool m_closed = false;
  PartyLineMembers m_members;
  std::map<int, ClientSelectors> m_selectors;
  std::string m_text;
};

}  // namespace orun
