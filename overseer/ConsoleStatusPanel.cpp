/*
 * Translates one server status into the texts and colours of the status panel. BuildStatusPanel
 * formats the plain figures itself and hands the failover and trunking parts to helpers that write
 * into the same panel. Those helpers leave fields at their defaults when a state gives nothing to
 * show. Nothing is kept between calls.
 */
#include "overseer/ConsoleStatusPanel.h"

#include <cstdio>
#include <iterator>

namespace orun {
namespace {

template <class... Values>
std::string Format(const char* format, Values... values) {
  // snprintf cuts longer results to 63 characters and the terminator, so formats used here must
  // stay short.
  char text[64];
  std::snprintf(text, sizeof text, format, values...);
  return text;
}

StatusField UpTime(std::uint64_t seconds) {
  const std::uint64_t days = seconds / 86400;
  // Whole hours less those in the full days. For 93784 seconds: 1 day, 26 - 24 = 2 hours, and 1563
  // - 60 * 26 = 3 minutes, shown as "  1d,  2h,  3m".
  const std::uint64_t hours = seconds / 3600 - 24 * days;
  const std::uint64_t minutes = seconds / 60 - 60 * (seconds / 3600);
  StatusField field{Format("%3dd, %2dh, %2dm", static_cast<int>(days), static_cast<int>(hours),
                           static_cast<int>(minutes)),
                    StatusColour::Green};
  // Only a server in its first hour can be marked as recently started: red below 2 minutes, yellow
  // below 10, then green.
  if (days == 0 && hours == 0) {
    if (minutes < 2) field.colour = StatusColour::Red;
    else if (minutes < 10) field.colour = StatusColour::Yellow;
  }
  return field;
}

StatusColour LoadColour(int load) {
  // The higher limit is tested first; in the other order a load of 80 would come out yellow.
  if (load >= 80) return StatusColour::Red;
  if (load >= 60) return StatusColour::Yellow;
  return StatusColour::Green;
}

StatusColour ConnectionColour(int connections, int configured) {
  if (connections == 0) return StatusColour::Red;
  // The quarter is rounded down: with 10 configured the limit is 2, so 1 connection is yellow and
  // 2 are green. With fewer than 8 configured, a single connection is already green.
  if (connections < configured / 4) return StatusColour::Yellow;
  return StatusColour::Green;
}

void Failover(std::uint8_t state, bool fullPrivileges, ConsoleStatusPanel& panel) {
  struct Row {
    const char* text;
    StatusColour colour;
    const char* button;  // null: unchanged
    bool enabled;
  };
  // The order is fixed by the state number: state 1 takes the first row, state 6 the last.
  // Inserting a row shifts the meaning of those after it.
  static constexpr Row kRows[] = {
      {"Not Configured", StatusColour::Yellow, nullptr, false},
      {"PRIMARY ACTIVE\nSecondary Off-line", StatusColour::Yellow, "Force Failover", false},
      {"PRIMARY ACTIVE\nSecondary Standby", StatusColour::Green, "Force Failover", true},
      {"Primary off-line\nSECONDARY ACTIVE", StatusColour::Red, "Force Failback", false},
      {"Primary Standby\n SECONDARY ACTIVE", StatusColour::Yellow, "Force Failback", true},
      {"Primary off-line\nSECONDARY ACTIVE, own configuration", StatusColour::Red, "Force Failback", false},
  };
  // State 0 must be caught here, since the index below is state - 1.
  if (state < 1 || state > std::size(kRows)) {
    panel.failover = {"?", StatusColour::Default};
    return;
  }
  const Row& row = kRows[state - 1];
  panel.failover = {row.text, row.colour};
  // The status text is already set at this point; only the button is withheld, with
  // failoverButtonChanged left false to say so.
  if (row.button == nullptr || !fullPrivileges) return;
  panel.failoverButtonChanged = true;
  panel.failoverButtonText = row.button;
  panel.failoverButtonEnabled = row.enabled;
}

void Trunking(const ConsoleStatus& status, TrunkingKind kind, ConsoleStatusPanel& panel) {
  if (kind == TrunkingKind::None) return;
  const bool rts = kind == TrunkingKind::Rts;
  const std::uint8_t state = rts ? status.rtsState : status.delecState;
  switch (state) {
    case 1: panel.trunking = {"Not Configured", StatusColour::Yellow}; break;
    case 2: panel.trunking = {rts ? "Trunk Master Off-Line" : "Oratis Off-Line", StatusColour::Red}; break;
    case 3:
      panel.trunking = {rts ? "Trunk Master On-Line" : "Oratis On-Line", StatusColour::Green};
      // Here that is the panel's default, an empty text, as the panel is built anew for each
      // status.
      panel.activeTrunks = {Format("%d of %d", rts ? status.rtsActive : status.delecActive,
                                   rts ? status.rtsTotal : status.delecTotal),
                            StatusColour::Cyan};
      break;
    default: break;  // other states leave the field as it was
  }
}

}  // namespace

ConsoleStatusPanel BuildStatusPanel(const ConsoleStatus& status, int configuredClients, TrunkingKind trunking,
                                    bool fullPrivileges) {
  ConsoleStatusPanel panel;
  panel.upTime = UpTime(status.upTimeSeconds);
  panel.processor = {Format("%2d (%2d)", status.processorLoad, status.secondProcessorFigure),
                     LoadColour(status.processorLoad)};
  panel.connections = {Format("%d of %d", status.activeConnections, configuredClients),
                       ConnectionColour(status.activeConnections, configuredClients)};
  panel.audioInputs = {Format("%d", status.activeAudioInputs), StatusColour::Cyan};
  panel.audioOutputs = {Format("%d", status.activeAudioOutputs), StatusColour::Cyan};
  Failover(status.failoverState, fullPrivileges, panel);
  Trunking(status, trunking, panel);
  return panel;
}

}  // namespace orun
