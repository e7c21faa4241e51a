#pragma once
// The connect step every client session takes before its link starts: the
// local address (the profile's when it is this machine's, else the first
// usable one, written back), the server's name resolved, then a TCP connect
// to the primary server's data port, else to the secondary's, 2,000 ms each
// (the secondary's alone when the primary took a connection and then gave
// no answer).
// Deskset's panel session and Overseer's console session both call it.
//
// Threads: the caller's (a user-interface thread); the settings object and
// the connect function are used on it alone.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace orun {

// The profile values the step reads and the one it writes back.
class IServerAddressSettings {
 public:
  virtual ~IServerAddressSettings() = default;
  virtual std::string GetServerIPAddress() = 0;
  virtual std::uint32_t GetDataIpPort() = 0;
  virtual std::string GetSecondaryServerIpAddress() = 0;
  virtual std::uint32_t GetSecondaryServerIpPort() = 0;
  virtual std::string GetClientIPAddress() = 0;
  virtual bool SetClientIPAddress(std::string_view address) = 0;
};

// Connects the session's socket from localHost (any port) to the server
// (host order) within timeoutMs: 0, or the socket's error.
using ServerConnectFunction =
    std::function<int(std::uint32_t localHost, std::uint32_t serverHost, std::uint16_t port, int timeoutMs)>;

struct ServerConnectOutcome {
  bool connected = false;
  bool primary = true;      // the primary server took the connection
  std::string error;        // the text a login window shows, when not connected
  std::string localText;    // the two addresses, cut to 19 characters
  std::string serverText;
};

inline constexpr int kServerConnectTimeoutMs = 2000;
// A server that took the connection yet gave no compatibility answer
// within this time (a hung process, whose system still accepts) counts as
// not reached: the session moves to the partner.
inline constexpr int kServerAnswerTimeoutMs = kServerConnectTimeoutMs;
// Server names and addresses are read up to this many characters.
inline constexpr std::size_t kMaxServerNameChars = 50;

// secondaryOnly: the primary took a connection and did not answer; only the
// secondary is tried (none configured: not connected).
ServerConnectOutcome ConnectToServerStep(IServerAddressSettings& settings, const ServerConnectFunction& connect,
                                         bool secondaryOnly = false);

}  // namespace orun
