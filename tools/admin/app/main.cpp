// orun-admin: a test administration client. Logs in to a running Crossbar as
// a console (or as a panel), reads the initial configuration, sends the
// messages of its command line and prints what arrives, one line each.
// Exit code 0 on success, else an AdminResult.
#include <signal.h>

#include <cstdio>
#include <string>
#include <vector>

#include "tools/admin/AdminOptions.h"
#include "tools/admin/AdminRun.h"

int main(int argc, char** argv) {
  const std::vector<std::string> arguments(argv + 1, argv + argc);
  orun::AdminOptions options;
  std::string error;
  if (!orun::ParseAdminOptions(arguments, options, error)) {
    std::fprintf(stderr, "error: %s\n", error.c_str());
    std::fprintf(stderr,
                 "usage: orun-admin --port N [--host A.B.C.D] [--app admin|panel|0xID] [--version A.B.C.D] "
                 "[--name S] [--password S] [--domain] [--login-bytes N] [--attempts N] [--no-login] "
                 "[--print-burst] [--send ID[:P]=HEX | --send ID[:P]@FILE]... [--wait-for ID[:N]] "
                 "[--listen-ms N] [--timeout-ms N]\n");
    return static_cast<int>(orun::AdminResult::UsageError);
  }
  signal(SIGPIPE, SIG_IGN);
  return static_cast<int>(orun::RunAdmin(options, stdout, stderr));
}
