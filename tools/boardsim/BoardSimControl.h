#pragma once
// The simulated board's control socket, seen from outside: its path and one
// command sent with its reply read to the end.
#include <string>

namespace orun::boardsim {

// ORUN_BOARDSIM_SOCKET, else a path of the user's own in the temporary folder.
std::string ControlSocketPath();
// False when the socket cannot be reached (reply holds why).
bool SendControlCommand(const std::string& path, const std::string& command, std::string& reply);

}  // namespace orun::boardsim
