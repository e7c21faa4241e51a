#pragma once
// One run of the test administration client: connect, handshake with the
// chosen application id and version, log in (as a console with 6000, or as
// a panel), read the initial configuration to its end, send the messages of
// the command line, then print what arrives. One line per step on out:
//   "handshake: compatible"
//   "login: accepted index -1 level 1" / "login: rejected (reason 1)" /
//   "login: accepted client 3"
//   "link: closed by Crossbar"        (after the last rejected attempt)
//   "configuration: N messages in T ms"
//   "burst: ID NAME param P bytes N ..."  (with --print-burst)
//   "sent ID param P bytes N"
//   "received ID NAME param P bytes N ..."
//   "logout: done"
// and "error: ..." on err when a step fails.
#include <cstdio>

#include "tools/admin/AdminOptions.h"

namespace orun {

enum class AdminResult : int {
  Ok = 0,
  UsageError = 1,     // the command line, or a payload file that cannot be read
  LinkFailed = 2,     // no connection, or the link ended early
  LoginRejected = 4,  // with the reason Crossbar gave
  NoAnswer = 5,       // an answer missing or malformed within the time-out
};

[[nodiscard]] AdminResult RunAdmin(const AdminOptions& options, std::FILE* out, std::FILE* err);

}  // namespace orun
