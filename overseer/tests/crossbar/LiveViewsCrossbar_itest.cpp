// The console's live views over a real console session against a real
// Crossbar: the activity log view shows the log file and follows it (a
// station's login), closing it closes the server's log; a debug filter
// saved with OK comes back and is in DebugFilter.bin; an orun-station that
// logs in and sends audio turns its statistics row "On-Line" with rates and,
// after it went, "Off-Line" with DEC 1; resets of one client and of all; the
// SIP registrations view polls the server's (empty) table.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "common/base/CSoftwareVersion.h"
#include "common/link/CLink.h"
#include "overseer/CClientStatisticsLogic.h"
#include "overseer/CConsoleViewLink.h"
#include "overseer/CDebugFilterLogic.h"
#include "overseer/CLogViewLogic.h"
#include "overseer/CSipRegistrationsLogic.h"
#include "overseer/tests/ConsoleViewFakes.h"
#include "overseer/tests/crossbar/CrossbarUnderTest.h"
#include "overseer/tests/crossbar/ConsoleUnderTest.h"
#include "platform/Clock.h"
#include "platform/File.h"
#include "platform/Text.h"
#include "tests/support/DaemonProcess.h"
#include "tests/support/TempFolder.h"

namespace orun {
namespace {

const std::string kLiveViewsSystem =
    "[desk1]\nLABEL_ID = 10001\nLABEL_CATEGORY = ORUN_CLIENT\nLABEL_INDEX = 0\nLABEL_TYPE = DSK_DESKTOP_PANEL\n"
    "SELECTOR_NAME = \"Desk One\"\nLOGIN_NAME = \"desk1\"\nLOGIN_PASSWORD = \"one\"\n"
    "[desk2]\nLABEL_ID = 10002\nLABEL_CATEGORY = ORUN_CLIENT\nLABEL_INDEX = 1\nLABEL_TYPE = DSK_DESKTOP_PANEL\n"
    "SELECTOR_NAME = \"Desk Two\"\nLOGIN_NAME = \"desk2\"\nLOGIN_PASSWORD = \"two\"\n";

// The activity log file's text (UTF-16LE behind its byte-order mark).
std::string ActivityLogText(const std::string& dataFolder) {
  const std::filesystem::path folder = std::filesystem::path(dataFolder) / "Activity Logs";
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
    if (entry.path().filename().string().rfind("Activity_Log_", 0) != 0) continue;
    const std::optional<std::string> bytes = ReadWholeFile(entry.path().string());
    if (!bytes || bytes->size() < 2) return {};
    return Utf16ToUtf8(LeBytesToUtf16(bytes->substr(2)));
  }
  return {};
}

std::string Texts(const StatisticsRow* row) {
  std::string out;
  if (row != nullptr)
    for (const std::string& text : row->texts) out += text + "|";
  return out;
}

class LiveViewsAgainstCrossbar : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(console.LogIn("admin", "masterpw"), ConsoleLoginProgress::LoggedIn) << m_crossbar.process.LogTail();
  }
  ~LiveViewsAgainstCrossbar() override { CLink::ShutdownLinks(); }

  // Moves the session and the views' timers on as the windows' timers would
  // until done() holds.
  template <class Done>
  bool Run(const std::vector<std::function<void(int)>>& timers, Done done) {
    std::uint64_t nextSecond = MonotonicMs() + CPollCycle::kRestTimerMs;
    return console.Pump([&] {
      for (const auto& tick : timers) tick(CPollCycle::kAskTimer);
      if (MonotonicMs() >= nextSecond) {
        for (const auto& tick : timers) tick(CPollCycle::kRestTimer);
        nextSecond += CPollCycle::kRestTimerMs;
      }
      return done();
    });
  }
  void StartStation(test::CDaemonProcess& station, const char* name, const char* password) {
    const char* program = std::getenv("ORUN_STATION");
    ASSERT_NE(program, nullptr) << "ORUN_STATION names no orun-station program";
    station.Start({program, "--port", std::to_string(m_crossbar.port), "--name", name, "--password", password,
                   "--audio", "--audio-port", std::to_string(m_crossbar.audioPort), "--tone", "440", "--talk", "10002",
                   "--stay"},
                  {}, m_folder / (std::string(name) + ".log"));
  }

  test::CTempFolder m_folder;
  test::CCrossbar m_crossbar{m_folder, "crossbar", kLiveViewsSystem};
  test::CConsole console{"Views", m_crossbar.port};
  CConsoleViewLink link{console.session};
};

TEST_F(LiveViewsAgainstCrossbar, TheActivityViewShowsAndFollowsTheLogFile) {
  test::CFakeLogView view;
  auto logic = std::make_unique<CLogViewLogic>(link, view, LogViewKind::Activity);
  const auto tick = [&](int id) { logic->OnTimer(id); };
  std::string file;
  ASSERT_TRUE(Run({tick}, [&] {
    file = ActivityLogText(m_crossbar.DataFolder());
    return !file.empty() && view.shown == file && logic->GetPhase() == CPollCycle::Phase::Resting;
  })) << "view:\n" << view.shown << "\nfile:\n" << file;

  // A station's login is logged while the view is open: it appears at the end.
  test::CDaemonProcess station;
  StartStation(station, "desk1", "one");
  const std::size_t before = view.shown.size();
  ASSERT_TRUE(Run({tick}, [&] {
    file = ActivityLogText(m_crossbar.DataFolder());
    return view.shown.size() > before && view.shown == file && file.find("[Desk One]: Orun Client login") != std::string::npos;
  })) << "view:\n" << view.shown << "\nfile:\n" << file;
  EXPECT_EQ(view.shown.substr(0, before), file.substr(0, before));

  // Closing tells the server: its reader starts afresh at the next view.
  logic->OnClose();
  logic.reset();
  test::CFakeLogView again;
  logic = std::make_unique<CLogViewLogic>(link, again, LogViewKind::Activity);
  ASSERT_TRUE(Run({tick}, [&] { return again.shown == ActivityLogText(m_crossbar.DataFolder()); }));
}

TEST_F(LiveViewsAgainstCrossbar, ASavedDebugFilterComesBackAndIsInTheServersFile) {
  test::CFakeFilterView view;
  std::vector<std::uint32_t> before;
  {
    CDebugFilterLogic logic(link, view, console.store);
    logic.Open();
    ASSERT_TRUE(Run({[&](int id) { logic.OnTimer(id); }}, [&] { return !view.rows.empty() || view.selected == -1; }));
    ASSERT_TRUE(Run({[&](int id) { logic.OnTimer(id); }}, [&] { return console.session.PendingRequests() == 0; }));
    before = logic.Words();
    view.edit = DebugFilterFields{1, 0, 13, 63, 1};
    logic.OnButton(CDebugFilterLogic::kAdd);
    logic.OnButton(CDebugFilterLogic::kOk);
    ASSERT_EQ(view.ended, 1);
  }
  const std::uint32_t added = PackDebugFilterWord({1, 0, 13, 63, 1});
  std::vector<std::uint32_t> expected = before;
  expected.push_back(added);
  test::CFakeFilterView next;
  CDebugFilterLogic logic(link, next, console.store);
  logic.Open();
  ASSERT_TRUE(Run({[&](int id) { logic.OnTimer(id); }}, [&] { return logic.Words() == expected; }))
      << logic.Words().size();
  EXPECT_EQ(next.rows.back().identifier, "desk2");
  // The server keeps it in its file: u32 count, then the words.
  std::string stored;
  ASSERT_TRUE(test::WaitFor([&] {
    stored = ReadWholeFile(m_crossbar.DataFolder() + "/DebugFilter.bin").value_or("");
    return stored.size() == 4 + 4 * expected.size();
  }, test::kWaitMs)) << stored.size();
  std::uint32_t count = 0, last = 0;
  std::memcpy(&count, stored.data(), 4);
  std::memcpy(&last, stored.data() + stored.size() - 4, 4);
  EXPECT_EQ(count, expected.size());
  EXPECT_EQ(last, added);
}

TEST_F(LiveViewsAgainstCrossbar, AStationsLoginAndLogoutShowInTheStatisticsAndResetsReachTheServer) {
  test::CFakeStatisticsView view;
  CClientStatisticsLogic logic(link, view, console.store, false);
  test::CFakeSipView sip;
  CSipRegistrationsLogic registrations(link, sip, console.store.SystemOptions());
  const auto row = [&](int client) { return view.Row(client); };
  const auto timers = std::vector<std::function<void(int)>>{[&](int id) { logic.OnTimer(id); },
                                                            [&](int id) { registrations.OnTimer(id); }};
  test::CDaemonProcess station;
  StartStation(station, "desk1", "one");
  ASSERT_TRUE(Run(timers, [&] {
    const StatisticsRow* r = row(0);
    return r != nullptr && r->texts[2] == "On-Line" && r->texts[18] == "127.0.0.1" && r->texts[3] != "-";
  })) << Texts(row(0)) << "\n" << station.LogTail();
  EXPECT_EQ(row(0)->state, StatisticsRowState::OnLine);
  EXPECT_EQ(row(0)->texts[19], CSoftwareVersion(true).Format());
  EXPECT_EQ(row(1), nullptr);  // never connected: hidden
  // The SIP view polls the server's table, empty here, once a second.
  ASSERT_TRUE(Run(timers, [&] { return sip.shown >= 2; }));
  EXPECT_TRUE(sip.rows.empty());

  station.Stop();
  ASSERT_TRUE(Run(timers, [&] {
    const StatisticsRow* r = row(0);
    return r != nullptr && r->texts[2] == "Off-Line" && r->texts[4] == "1";
  })) << Texts(row(0));
  EXPECT_EQ(row(0)->state, StatisticsRowState::OffLineAfterDisconnect);
  EXPECT_EQ(row(0)->texts[6], "-");

  // Resets of the selected client (no question) and of all (after Yes):
  // the server's debug log, read through the debug view with every trace
  // let through, shows both.
  const std::uint32_t everything = 0xFFFFFFFFu;
  ASSERT_TRUE(console.session.Send(MessageId::ADMIN_DEBUG_FILTER_UPDATE, 1, &everything, sizeof everything));
  test::CFakeLogView debugView;
  CLogViewLogic debugLog(link, debugView, LogViewKind::Debug);
  logic.OnRowClicked(0);
  logic.OnReset();
  EXPECT_TRUE(view.question.empty());
  logic.OnRowClicked(0);
  logic.OnReset();
  EXPECT_FALSE(view.question.empty());
  ASSERT_TRUE(Run({[&](int id) { debugLog.OnTimer(id); }}, [&] {
    return debugView.shown.find("Processing ADMIN_CLIENT_STATISTICS_RESET for desk1") != std::string::npos &&
           debugView.shown.find("Processing ADMIN_CLIENT_STATISTICS_RESET\r\n") != std::string::npos;
  })) << debugView.shown.substr(debugView.shown.size() > 3000 ? debugView.shown.size() - 3000 : 0);
}

}  // namespace
}  // namespace orun
