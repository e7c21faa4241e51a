#pragma once
// What one run of the test administration client does, read from its
// command line:
//   --port N            data port of the Crossbar (required, 1..65535)
//   --host A.B.C.D      its address (default 127.0.0.1)
//   --app KIND          admin (default), panel, or an application id in hex
//                       (0x...); a panel logs in as a Deskset does
//   --version A.B.C.D   the version it claims (default 4.3.3.1)
//   --name S            login name (at most 20 characters; may be empty)
//   --password S        login password (at most 20 characters)
//   --domain            a domain login: the password field carries the name,
//                       enciphered for this side's port
//   --login-bytes N     bytes of the administration login sent (1..108; default 108)
//   --attempts N        send the login N times (1..10; default 1); after the
//                       last rejection, report whether Crossbar closed the link
//   --no-login          send nothing but the handshake and --send messages
//   --print-burst       print every message of the initial configuration
//   --save-burst ID[:P]@FILE  write the payload of message ID (with parameter
//                       P when given) of the initial configuration to FILE
//                       (a record to change and send back)
//   --send ID[:P]=HEX   after login, send message ID (parameter P, default 0)
//                       with this payload (hex digits, may be empty); repeatable
//   --send ID[:P]@FILE  ... with the contents of FILE as payload
//   --wait-for ID[:N]   then print what arrives until N (default 1) messages
//                       ID have arrived (a time-out is an error)
//   --listen-ms N       then print what arrives for N ms (0..600000)
//   --timeout-ms N      bound of every wait (100..600000; default 10000)
//   --console           run the console's own session (the one Overseer
//                       runs) headless instead of the raw link: login,
//                       store, status; with --name, --password, --domain,
//                       --host, --port, --version, --send, --listen-ms and
//                       --timeout-ms only
#include <cstdint>
#include <string>
#include <vector>

namespace orun {

struct AdminSend {
  std::uint16_t id = 0;
  std::uint16_t parameter = 0;
  std::vector<std::uint8_t> payload;
  std::string file;  // when not empty, the payload is read from it
};

struct AdminOptions {
  std::string host = "127.0.0.1";
  std::uint16_t port = 0;
  std::uint32_t applicationId = 0;  // set by the parser: the Overseer's unless --app says otherwise
  bool panel = false;
  std::uint32_t packedVersion = 0;  // set by the parser: 4.3.3.1 unless --version says otherwise
  std::string name;
  std::string password;
  bool domain = false;
  int loginBytes = 108;
  int attempts = 1;
  bool login = true;
  bool printBurst = false;
  std::uint16_t saveBurstId = 0;
  int saveBurstParameter = -1;  // -1: the first message saveBurstId, whatever its parameter
  std::string saveBurstFile;  // empty: nothing saved
  std::vector<AdminSend> sends;
  std::uint16_t waitForId = 0;
  int waitForCount = 0;  // 0: no --wait-for
  int listenMs = 0;
  int timeoutMs = 10000;
  bool console = false;
};

// "ID[:P]=HEX" or "ID[:P]@FILE"; false with a reason in error.
[[nodiscard]] bool ParseAdminSend(const std::string& text, AdminSend& send, std::string& error);
// "A.B.C.D" (each 0..65535) packed for the handshake as a Windows x86 build.
[[nodiscard]] bool ParseAdminVersion(const std::string& text, std::uint32_t& packed);

// The payload of a --send: its hex bytes, or its file's contents (at most
// 1 MiB); false with a reason in error.
[[nodiscard]] bool LoadAdminSendPayload(const AdminSend& send, std::vector<std::uint8_t>& payload,
                                        std::string& error);

// False with a one-line reason in error for anything it cannot use.
[[nodiscard]] bool ParseAdminOptions(const std::vector<std::string>& arguments, AdminOptions& options,
                                     std::string& error);

}  // namespace orun
