#!/usr/bin/env bash
# The layer check passes on the project and fails on a tree with an upward
# include (platform reaching into common, common into server, a client into
# the server, a benchmark into test support, and inside server/ a folder or
# its tests reaching a folder above it, or a folder outside the order); a
# tree whose server/ folders include only downwards passes.
set -euo pipefail
root="$1"
check="$root/scripts/check-layers"

"$check" "$root" >/dev/null

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
cases=(
  "platform/Upward.cpp|common/log/Trace.h"
  "common/base/Upward.cpp|server/app/CApplication.h"
  "client/Upward.cpp|server/link/CClientConnectionHandler.h"
  "bench/bench_upward.cpp|tests/support/TempFolder.h"
  "server/session/Upward.cpp|server/audio/CAudioMixer.h"
  "server/channel/Upward.h|server/session/CClientSession.h"
  "server/link/Upward.cpp|server/app/CApplication.h"
  "server/services/Upward.h|server/sip/CRegistrationSnapshots.h"
  "server/failover/tests/Upward_itest.cpp|server/admin/CAdministrationRequests.h"
  "server/session/tests/Upward_test.cpp|server/audio/tests/AudioTestSupport.h"
  "server/unordered/Upward.cpp|server/config/CConfigurationData.h"
)
for entry in "${cases[@]}"; do
  file="${entry%%|*}"
  included="${entry##*|}"
  rm -rf "$work/tree"
  mkdir -p "$work/tree/$(dirname "$file")"
  printf '#include "%s"\n' "$included" >"$work/tree/$file"
  if "$check" "$work/tree" 2>"$work/err"; then
    echo "FAIL: $file including $included was accepted"
    exit 1
  fi
  grep -q "$file includes \"$included\"" "$work/err" || { echo "FAIL: no message for $file"; cat "$work/err"; exit 1; }
done

# Downward includes, a test's own support and the test support pass.
rm -rf "$work/tree"
mkdir -p "$work/tree/server/app" "$work/tree/server/session/tests" "$work/tree/server/audio"
printf '#include "server/channel/CSessionAudio.h"\n#include "server/services/ISipService.h"\n' \
  >"$work/tree/server/app/Down.cpp"
printf '#include "server/session/CClientSession.h"\n#include "server/channel/CClientStatistics.h"\n' \
  >"$work/tree/server/audio/Down.cpp"
printf '#include "server/session/tests/SessionTestSupport.h"\n#include "tests/support/TempFolder.h"\n' \
  >"$work/tree/server/session/tests/Down_test.cpp"
"$check" "$work/tree" >/dev/null 2>"$work/err" || { echo "FAIL: downward includes refused"; cat "$work/err"; exit 1; }
echo "layer check: ok"
