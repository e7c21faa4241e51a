#!/usr/bin/env bash
# The layer check passes on the project and fails on a tree with an upward
# include (platform reaching into common, common into server, a client into
# the server, a benchmark into test support).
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
echo "layer check: ok"
