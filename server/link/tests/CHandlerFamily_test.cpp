/*
 * Shuts down each of four handler families while one entry is still held, and expects that
 * family's own line exactly once. Shutdown runs on a second thread, while this one waits for the
 * line, leaves the family and joins.
 */
#include "server/link/CHandlerFamily.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "common/log/CDebugFilter.h"
#include "platform/Clock.h"
#include "tests/support/TraceCapture.h"

namespace orun {
namespace {

// Each family's shutdown line is a warning of its own category: a filter
// that passes only that category's warnings lets exactly that line through.
TEST(CHandlerFamily, ShutdownLineNamesTheFamilyInItsOwnCategory) {
  const struct {
    CHandlerFamily& family;
    std::uint32_t category;
    const char* line;
  } rows[] = {
      {ClientHandlerFamily(), kTraceConnectionHandler, "Forcing shutdown of 1 Client Connection handlers ..."},
      {AdministrationHandlerFamily(), kTraceOverseerHandler, "Forcing shutdown of 1 Overseer Connection threads ..."},
      {FailoverHandlerFamily(), kTraceConnectionHandler, "Forcing shutdown of 1 Failover Connection threads ..."},
      {TallyHandlerFamily(), kTraceTallyHandler, "Forcing shutdown of 1 VU Meter Connection threads ..."},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.line);
    // Only the category, placed from bit 16 up, differs between rows; 63 << 10 | 1023 sets all of
    // the low 16 bits.
    const std::uint32_t warnings = 1u << 29 | 7u << 26 | row.category << 16 | 63u << 10 | 1023u;
    DebugFilter().SetFilters(1, &warnings, false);
    test::CTraceCapture trace;
    ASSERT_TRUE(row.family.Enter());
    std::thread stopper([&] { row.family.Shutdown(); });
    // The deadline turns a missing line into a failed count below instead of an endless wait.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (trace.Count("Forcing shutdown") == 0 && std::chrono::steady_clock::now() < deadline) SleepMs(1);
    // Leaving before the line appears could empty the family too early, and the line would not
    // report 1.
    row.family.Leave();
    stopper.join();
    // The families are shared by the process, so each is opened again for later tests.
    row.family.Admit();
    EXPECT_EQ(trace.Count(row.line), 1) << trace.All();
  }
  const std::uint32_t standard = CDebugFilter::kDefaultWord;
  DebugFilter().SetFilters(1, &standard, false);
}

}  // namespace
}  // namespace orun
