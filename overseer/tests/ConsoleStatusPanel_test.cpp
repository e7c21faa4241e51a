// The main window's status panel as tables: up time, processor and
// connection colours at their edges, failover states and the button, trunking.
#include <gtest/gtest.h>

#include <string>

#include "overseer/ConsoleStatusPanel.h"

namespace orun {
namespace {

// Three colour rules run side by side in one table. Up time is red at 60 seconds, yellow from 120
// to 540 and green from 600; load is green up to 59, yellow from 60 to 79 and red from 80;
// connections are red at none, yellow below a quarter of those configured and green otherwise.
TEST(ConsoleStatusPanel, FiguresAndTheirColours) {
  struct Row {
    std::uint64_t upSeconds;
    int load, connections, configured;
    const char* upText;
    StatusColour up, processor, connection;
  };
  using C = StatusColour;
  // The up time drops leftover seconds: 90061 is 86400 + 3600 + 60 + 1, shown as one day, one hour
  // and one minute. The last two rows have more connections than configured clients, even with
  // none configured, and stay green.
  const Row rows[] = {
      {3660, 10, 1, 4, "  0d,  1h,  1m", C::Green, C::Green, C::Green},     // 1 is not below 4 / 4
      {540, 59, 1, 8, "  0d,  0h,  9m", C::Yellow, C::Green, C::Yellow},    // 1 is below 8 / 4
      {60, 60, 0, 8, "  0d,  0h,  1m", C::Red, C::Yellow, C::Red},
      {120, 79, 2, 8, "  0d,  0h,  2m", C::Yellow, C::Yellow, C::Green},
      {600, 80, 5, 3, "  0d,  0h, 10m", C::Green, C::Red, C::Green},
      {90061, 99, 1, 0, "  1d,  1h,  1m", C::Green, C::Red, C::Green},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.upSeconds);
    ConsoleStatus status;
    status.upTimeSeconds = row.upSeconds;
    status.processorLoad = static_cast<std::uint8_t>(row.load);
    // The same in every row, so the colour can only follow the first figure; this one just appears
    // in the brackets.
    status.secondProcessorFigure = 7;
    status.activeConnections = static_cast<std::uint16_t>(row.connections);
    status.activeAudioInputs = 3;
    const ConsoleStatusPanel panel = BuildStatusPanel(status, row.configured, TrunkingKind::None, true);
    EXPECT_EQ(panel.upTime.text, row.upText);
    EXPECT_EQ(panel.upTime.colour, row.up);
    // A load of 59 gives "59 ( 7)". The blank in front is for one-digit loads, to keep the width
    // at two places.
    EXPECT_EQ(panel.processor.text, std::to_string(row.load).insert(0, row.load < 10 ? " " : "") + " ( 7)");
    EXPECT_EQ(panel.processor.colour, row.processor);
    EXPECT_EQ(panel.connections.text, std::to_string(row.connections) + " of " + std::to_string(row.configured));
    EXPECT_EQ(panel.connections.colour, row.connection);
    EXPECT_EQ(panel.audioInputs.text, "3");
    EXPECT_EQ(panel.audioInputs.colour, C::Cyan);
    EXPECT_EQ(panel.trunking.text, "");
  }
}

TEST(ConsoleStatusPanel, FailoverStatesAndTheButtonOnlyWithFullPrivileges) {
  // A row without a button text expects the panel to leave the button alone, and its enabled field
  // is then not looked at.
  struct Row {
    int state;
    const char* text;
    StatusColour colour;
    const char* button;  // null: unchanged
    bool enabled;
  };
  using C = StatusColour;
  // The button is enabled only in states 3 and 5, where the other server is on standby and can
  // take over. States 0 and 7 lie outside the known range of 1 to 6 and show "?" without touching
  // the button. Texts must match exactly, including the blank after the line break in state 5.
  const Row rows[] = {
      {1, "Not Configured", C::Yellow, nullptr, false},
      {2, "PRIMARY ACTIVE\nSecondary Off-line", C::Yellow, "Force Failover", false},
      {3, "PRIMARY ACTIVE\nSecondary Standby", C::Green, "Force Failover", true},
      {4, "Primary off-line\nSECONDARY ACTIVE", C::Red, "Force Failback", false},
      {5, "Primary Standby\n SECONDARY ACTIVE", C::Yellow, "Force Failback", true},
      {0, "?", C::Default, nullptr, false},
      {6, "Primary off-line\nSECONDARY ACTIVE, own configuration", C::Red, "Force Failback", false},
      {7, "?", C::Default, nullptr, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.state);
    ConsoleStatus status;
    status.failoverState = static_cast<std::uint8_t>(row.state);
    const ConsoleStatusPanel full = BuildStatusPanel(status, 1, TrunkingKind::None, true);
    EXPECT_EQ(full.failover.text, row.text);
    EXPECT_EQ(full.failover.colour, row.colour);
    EXPECT_EQ(full.failoverButtonChanged, row.button != nullptr);
    // Comparing a string with a null pointer is undefined, so the text is only checked where the
    // row has one.
    if (row.button != nullptr) {
      EXPECT_EQ(full.failoverButtonText, row.button);
      EXPECT_EQ(full.failoverButtonEnabled, row.enabled);
    }
    // Without full privileges no state may change the button, not even 3 and 5.
    EXPECT_FALSE(BuildStatusPanel(status, 1, TrunkingKind::None, false).failoverButtonChanged);
  }
}

// One status carries the figures of both trunking kinds, and the kind passed in picks which are
// shown.
TEST(ConsoleStatusPanel, TrunkingByKindAndState) {
  ConsoleStatus status;
  status.rtsState = 3;
  status.rtsActive = 2;
  status.rtsTotal = 8;
  status.delecState = 2;
  ConsoleStatusPanel panel = BuildStatusPanel(status, 1, TrunkingKind::Rts, true);
  EXPECT_EQ(panel.trunking.text, "Trunk Master On-Line");
  EXPECT_EQ(panel.trunking.colour, StatusColour::Green);
  EXPECT_EQ(panel.activeTrunks.text, "2 of 8");
  EXPECT_EQ(panel.activeTrunks.colour, StatusColour::Cyan);
  panel = BuildStatusPanel(status, 1, TrunkingKind::Delec, true);
  EXPECT_EQ(panel.trunking.text, "Oratis Off-Line");
  EXPECT_EQ(panel.trunking.colour, StatusColour::Red);
  // The 2 of 8 trunks are still in the status, but they belong to the other kind and must not
  // appear here.
  EXPECT_EQ(panel.activeTrunks.text, "");
  status.delecState = 1;
  EXPECT_EQ(BuildStatusPanel(status, 1, TrunkingKind::Delec, true).trunking.text, "Not Configured");
  // Here only the kind selects the state: delecState is still 1, yet the text follows rtsState,
  // now 2.
  status.rtsState = 2;
  EXPECT_EQ(BuildStatusPanel(status, 1, TrunkingKind::Rts, true).trunking.text, "Trunk Master Off-Line");
}

}  // namespace
}  // namespace orun
