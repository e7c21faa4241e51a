/*
 * Tests the log pane, the window logic and the choice of running headless, without a toolkit. The
 * pane tests append with a fixed time or through LogActivity and then drain with TakePending, as
 * the window would. The logic tests pass in counting lambdas for start and stop, so the order and
 * number of calls can be checked without a server.
 */
#include "crossbar/CLogPane.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <thread>

#include "common/log/ActivityLog.h"
#include "crossbar/CMainWindowLogic.h"
#include "crossbar/HeadlessRunner.h"

namespace orun {
namespace {

const LocalTime kWhen{2026, 12, 1, 23, 4, 5, 0};

TEST(CLogPane, StampsEachLineWithShortDateAndTime) {
  CLogPane pane;
  pane.Append("Orun Crossbar version:  1.0.0-0 (Linux)", kWhen);
  const CLogPane::Update update = pane.TakePending();
  ASSERT_EQ(update.added.size(), 1u);
  EXPECT_EQ(update.added[0], "12/01/26 23:04:05 - Orun Crossbar version:  1.0.0-0 (Linux)");
}

TEST(CLogPane, KeepsABoundedNumberOfLinesDroppingTheOldest) {
  CLogPane pane(10);
  std::size_t dropped = 0;
  for (int batch = 0; batch < 3; ++batch) {
    for (int i = 0; i < 7; ++i) pane.Append(std::to_string(batch * 7 + i).c_str(), kWhen);
    dropped += pane.TakePending().dropped;
  }
  ASSERT_EQ(pane.Lines().size(), 10u);
  EXPECT_EQ(dropped, 11u);
  EXPECT_EQ(pane.Lines().front(), "12/01/26 23:04:05 - 11");
  EXPECT_EQ(pane.Lines().back(), "12/01/26 23:04:05 - 20");
  // An undrained queue is bounded too.
  for (int i = 0; i < 1000; ++i) pane.Append("flood", kWhen);
  // No drain ran during the 1000 appends, so the queue itself must have held to the limit of 10.
  EXPECT_EQ(pane.TakePending().added.size(), 10u);
}

TEST(CLogPane, NotifiesOncePerBatchAndDropsLinesOnceClosing) {
  CLogPane pane;
  int notified = 0;
  pane.SetNotify([&] { ++notified; });
  pane.Append("a");
  pane.Append("b");
  // The second append found the queue already non-empty, so it gave no new notice; the drain below
  // makes the next append count again.
  EXPECT_EQ(notified, 1);
  pane.TakePending();
  pane.Append("c");
  EXPECT_EQ(notified, 2);
  pane.SetClosing();
  pane.Append("d");
  // Only "c" arrives: it was queued before SetClosing, "d" came after it.
  EXPECT_EQ(pane.TakePending().added.size(), 1u);
}

TEST(CLogPane, ActivityLinesFromManyThreadsAllArrive) {
  // The limit is far above the 4 * 500 = 2000 lines, so a missing line cannot be explained by
  // dropping.
  CLogPane pane(100000);
  InstallLogPane(&pane);
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([] {
      for (int i = 0; i < 500; ++i) LogActivity("line %d", i);
    });
  }
  for (auto& thread : threads) thread.join();
  // Removed only after the joins, when no thread can log into the pane any more.
  InstallLogPane(nullptr);
  EXPECT_EQ(pane.TakePending().added.size(), 2000u);
}

TEST(CMainWindowLogic, AnsweringNoKeepsTheServerRunningAndYesStopsItOnce) {
  CLogPane pane;
  int starts = 0, stops = 0;
  // The start succeeds on its first call only, and the counters are declared before logic because
  // its destructor may still use the lambdas.
  CMainWindowLogic logic(pane, [&] { return ++starts == 1; }, [&] { ++stops; });
  ASSERT_TRUE(logic.OnCreated());
  std::string asked, caption;
  bool answer = false;
  auto ask = [&](const std::string& question, const std::string& title) {
    asked = question;
    caption = title;
    return answer;
  };
  EXPECT_FALSE(logic.OnCloseRequest(ask));
  EXPECT_EQ(asked, "Are you sure you want to quit?");
  EXPECT_EQ(caption, "Orun Crossbar");
  EXPECT_EQ(stops, 0);
  answer = true;
  ASSERT_TRUE(logic.OnCloseRequest(ask));
  logic.OnDestroy();
  // The second call must find the work done and leave the stop count at 1.
  logic.OnDestroy();
  EXPECT_EQ(stops, 1);
  EXPECT_TRUE(pane.IsClosing());
  EXPECT_EQ(starts, 1);
}

TEST(CMainWindowLogic, AboutTexts) {
  EXPECT_EQ(CMainWindowLogic::AboutCaption(), "About Orun Crossbar");
  // rfind with position 0 can match only at the start, which makes this a prefix test.
  EXPECT_EQ(CMainWindowLogic::AboutVersionLine().rfind("Orun Crossbar ", 0), 0u);
  const std::vector<std::string> maker = CMainWindowLogic::AboutMakerLines();
  ASSERT_EQ(maker.size(), 4u);
  EXPECT_EQ(maker[0], "Pelliton");
  EXPECT_EQ(maker[1], "Copyright (C) Pelliton. All rights reserved.");
  for (const std::string& line : maker) EXPECT_FALSE(line.empty());
}

TEST(HeadlessRunner, HeadlessWithoutADisplayOrWhenAskedFor) {
  struct Row { const char* headless; const char* display; const char* wayland; bool expected; };
  const Row rows[] = {
      {nullptr, nullptr, nullptr, true}, {nullptr, ":0", nullptr, false}, {nullptr, nullptr, "wayland-0", false},
      {"1", ":0", nullptr, true},        {"0", ":0", nullptr, false},      {nullptr, "", nullptr, true},
  };
  // A null unsets the variable, while "" sets it to an empty value; the last row expects an empty
  // DISPLAY to count as no display.
  auto set = [](const char* name, const char* value) { value ? setenv(name, value, 1) : unsetenv(name); };
  for (const Row& row : rows) {
    set("ORUN_HEADLESS", row.headless);
    set("DISPLAY", row.display);
    set("WAYLAND_DISPLAY", row.wayland);
    EXPECT_EQ(ShouldRunHeadless(), row.expected) << (row.headless ? row.headless : "-") << " "
                                                 << (row.display ? row.display : "-");
  }
  unsetenv("ORUN_HEADLESS");
}

}  // namespace
}  // namespace orun
