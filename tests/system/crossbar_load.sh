#!/usr/bin/env bash
# The load harness in a short mode: Crossbar with a generated configuration
# of N panels in groups of ten, N stations of orun-load logged in, each
# proving its path, talking to and hearing the nine others of its group for
# S seconds. Passes when every station ran to the end with markers heard;
# the report goes to the test output.
set -euo pipefail
source "$(dirname "$0")/common.sh"
crossbar="$1"
load="$2"
stations="${3:-50}"
seconds="${4:-10}"
data="$(mktemp -d "${TMPDIR:-/tmp}/orun-system-XXXXXX")"
pid=""
trap '[ -n "$pid" ] && kill -KILL "$pid" 2>/dev/null; rm -rf "$data"' EXIT
out="$data/stdout.txt"

fail() {
  echo "FAIL: $*"
  echo "--- report"; cat "$data/report.txt" 2>/dev/null || true
  echo "--- harness stderr"; head -50 "$data/load-err.txt" 2>/dev/null || true
  echo "--- crossbar stderr"; tail -50 "$data/stderr.txt"
  exit 1
}

port="$(free_port)"
audio_port="$(free_port)"
mkdir -p "$data/crossbar"
"$load" config --stations "$stations" --port "$port" --audio-port "$audio_port" >"$data/crossbar/SystemConfiguration.txt" ||
  fail "no configuration"

ORUN_HEADLESS=1 ORUN_DATA_DIR="$data/crossbar" "$crossbar" >"$out" 2>"$data/stderr.txt" &
pid=$!
wait_crossbar_ready

set +e
"$load" run --port "$port" --stations "$stations" --seconds "$seconds" --crossbar-pid "$pid" \
  >"$data/report.txt" 2>"$data/load-err.txt"
code=$?
set -e
cat "$data/report.txt"
[ "$code" -eq 0 ] || fail "orun-load exit code $code"
markers="$(sed -n 's/.* over \([0-9]*\) markers$/\1/p' "$data/report.txt")"
[ -n "$markers" ] && [ "$markers" -gt 0 ] || fail "no marker was heard"

stop_crossbar
[ "$exit_code" -eq 0 ] || fail "crossbar exit code $exit_code after SIGINT"
