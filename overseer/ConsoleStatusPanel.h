#pragma once
// What the main window's status panel shows for the server's last status:
// each field's text and colour, and the failover button's text and state.
// Colours are Windows colour words (0x00BBGGRR); 0 is the window's own.
#include <cstdint>
#include <string>

#include "overseer/CConsoleSession.h"

namespace orun {

enum class StatusColour : std::uint32_t {
  Default = 0,
  Cyan = 0xFFFF00,
  Green = 0xFF80,
  Yellow = 0x80FFFF,
  Red = 0x2020FF,
};

struct StatusField {
  std::string text;
  StatusColour colour = StatusColour::Default;
};

struct ConsoleStatusPanel {
  StatusField upTime;
  StatusField processor;
  StatusField connections;
  StatusField audioInputs;
  StatusField audioOutputs;
  StatusField failover;
  StatusField trunking;      // only with a trunking kind
  StatusField activeTrunks;  // only while the trunk is on-line
  // Set when the failover state names the button ("Force Failover" or
  // "Force Failback") and whether it may be pressed; only with full privileges.
  bool failoverButtonChanged = false;
  std::string failoverButtonText;
  bool failoverButtonEnabled = false;
};

// configuredClients: the clients of the console's store.
ConsoleStatusPanel BuildStatusPanel(const ConsoleStatus& status, int configuredClients, TrunkingKind trunking,
                                    bool fullPrivileges);

}  // namespace orun
