#pragma once
// The console's connection settings window without its toolkit: the local
// address from the computer's cards, the server's name or address and its
// data port, and domain login, each written to the profile as soon as it
// changes ("Apply" only closes). The port takes the C notations ("0x3e8"
// is 1000) and refuses 0 and values above 65535 with a message, writing
// nothing, rather than cutting them to 16 bits.
//
// Threads: the user-interface thread.
#include <string>

#include "client/PortText.h"
#include "overseer/IConsoleConnectionView.h"

namespace orun {

class CConsoleSettings;

inline constexpr const char* kNoInterfacesText = "No Network Interfaces were detected!";
inline constexpr const char* kHostNotResolvedText = "Host Name could not be resolved!";
inline constexpr const char* kAddressNotAssignedText = "IP address not assigned!";

class CConsoleConnectionLogic {
 public:
  // serverGiven: the command line gave the server's address or port.
  CConsoleConnectionLogic(IConsoleConnectionView& view, CConsoleSettings& settings, bool serverGiven)
      : m_view(view), m_settings(settings), m_serverGiven(serverGiven) {}

  void Open();
  void OnLocalAddressChosen(const std::string& address);
  // The edits lose the focus, or "Apply" is pressed while one has it. A
  // refused port returns false: the window stays.
  void OnServerEdited(const std::string& text);
  bool OnPortEdited(const std::string& text);
  void OnDomainClicked(bool checked);
  void OnDestroy();

 private:
  IConsoleConnectionView& m_view;
  CConsoleSettings& m_settings;
  const bool m_serverGiven;
};

}  // namespace orun
