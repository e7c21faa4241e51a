#pragma once
// orun-admin's console mode: the console's own session (CConsoleSession and
// its store, as Overseer runs them) headless, one line per step on out:
//   "login: accepted index I level L"  /  "login: failed (TEXT)"
//   "update: offered, declined"        (an offered update is never fetched)
//   "configuration: N labels, C credentials in T ms"
//   "sent ID param P bytes N"
//   "status: up U s, connections C"    (each status while --listen-ms runs)
//   "logout: done"
// and "error: ..." on err when a step fails. The session's profile is
// "orun-admin", written with the command line's server before the login.
#include <cstdio>

#include "tools/admin/AdminOptions.h"
#include "tools/admin/AdminRun.h"

namespace orun {

[[nodiscard]] AdminResult RunAdminConsole(const AdminOptions& options, std::FILE* out, std::FILE* err);

}  // namespace orun
