#!/usr/bin/env bash
# The real deskset's answers to crossbar's notifications under a virtual
# display (run by xvfb-run), read through its panel report
# (ORUN_TEST_PANEL_REPORT): alice on deskset has a talk key to bob, bob is
# an orun-station driven through a FIFO.
# - bob talks to alice: her key to bob blinks; he stops: the blink ends;
# - bob's voice activity lights her key (state bit 0x10); it goes when he
#   is silent again.
set -euo pipefail
source "$(dirname "$0")/common.sh"
source "$(dirname "$0")/deskset_common.sh"
crossbar="$1"
deskset="$2"
station="$3"
data="$(mktemp -d "${TMPDIR:-/tmp}/orun-system-XXXXXX")"
pid=""
desk_pid=""
station_pid=""
trap 'for p in $desk_pid $station_pid $pid; do kill -KILL "$p" 2>/dev/null || true; done; rm -rf "$data"' EXIT
out="$data/stdout.txt"
export XDG_DATA_HOME="$data/xdg" XDG_CONFIG_HOME="$data/config" XDG_RUNTIME_DIR="$data/run"
export ORUN_SYSTEM_DIR="$data/system" ORUN_USER_DIR="$data/user"
export ORUN_TEST_PANEL_REPORT="$data/panel-report.txt"
mkdir -p "$XDG_RUNTIME_DIR"

fail() {
  echo "FAIL: $*"
  echo "--- panel report"; cat "$ORUN_TEST_PANEL_REPORT" 2>/dev/null || true
  echo "--- station"; cat "$data/station.txt" "$data/station-err.txt" 2>/dev/null || true
  echo "--- crossbar stdout"; cat "$out"
  echo "--- deskset stderr"; tail -n 50 "$data/stderr.txt" 2>/dev/null || true
  exit 1
}
wait_line() {  # file, pattern: up to 20 s
  for _ in $(seq 1 200); do
    grep -q -- "$2" "$1" 2>/dev/null && return 0
    sleep 0.1
  done
  fail "no line matching \"$2\" in $1"
}
# Waits up to 10 s for the report's line of key $1 to match $2 (a regular expression).
await_key() {
  for _ in $(seq 1 100); do
    grep -qE "^$1 .*$2" "$ORUN_TEST_PANEL_REPORT" 2>/dev/null && return 0
    sleep 0.1
  done
  return 1
}

port="$(free_port)"
audio_port="$(free_port)"
mkdir -p "$data/crossbar"
{
  cat <<CONFIG
[FILE_INFORMATION]
FILE_VERSION = 5
[SYSTEM_SETTINGS]
IP_PORT_FOR_PRIMARY_SERVER_DATA = $port
IP_PORT_FOR_PRIMARY_SERVER_AUDIO = $audio_port
CONFIG
  alice_and_bob_panels
  echo "[EOF]"
} >"$data/crossbar/SystemConfiguration.txt"
start_crossbar

"$deskset" /ip_address 127.0.0.1 /ip_port "$port" /login_name alice /login_password a 2>"$data/stderr.txt" &
desk_pid=$!
press_login
window "^Orun Deskset\$" >/dev/null || fail "no panel after the login"
await_key 25 '"[[:space:]]*Bob[[:space:]]*"$' || fail "no key to bob in the panel report"

mkfifo "$data/station.in"
"$station" --port "$port" --name bob --password b --stay --timeout-ms 30000 \
  <"$data/station.in" >"$data/station.txt" 2>"$data/station-err.txt" &
station_pid=$!
exec 5>"$data/station.in"
wait_line "$data/station.txt" '^ready for commands$'
echo status >&5
wait_line "$data/station.txt" '^status: sent$'

# A call: bob talks to alice.
echo "talk on 10001" >&5
await_key 25 '" blink$' || fail "alice's key to bob does not blink while he talks to her: $(report_line 25)"
echo "talk off 10001" >&5
await_key 25 '"$' || fail "alice's key still blinks after bob stopped: $(report_line 25)"

# Bob's voice: alice's key to him is lit, then no longer.
echo "voice on" >&5
await_key 25 ' [0-9]+/[0-9a-f]*[13579bdf][0-9a-f] "' || fail "bob's voice does not light alice's key: $(report_line 25)"
echo "voice off" >&5
await_key 25 ' [0-9]+/([0-9a-f]|[0-9a-f]*[02468ace][0-9a-f]) "' || fail "alice's key stays lit after bob's voice: $(report_line 25)"

echo quit >&5
exec 5>&-
wait "$station_pid" || true
station_pid=""
stop_deskset
stop_crossbar
echo "bob's call made alice's key blink until he stopped, and his voice lit it until he was silent"
