#!/usr/bin/env bash
# The real deskset's answers to crossbar's notifications under a virtual
# display (tests/support/with_display.sh), read through its panel report
# (ORUN_TEST_PANEL_REPORT): alice on deskset has two talk keys to bob and
# ACTIVATE_TALK_SELECTOR_ON_CALL_NOTIFICATION, bob is an orun-station driven
# through a FIFO.
# - bob talks to alice: her second key to bob blinks and her first talks
#   (crossbar's trace shows her DESKSET_TALK_ON); he stops: the blink ends
#   and her talk with it;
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
panel_environment "$data"

fail() {
  echo "FAIL: $*"
  echo "--- panel report"; cat "$ORUN_TEST_PANEL_REPORT" 2>/dev/null || true
  echo "--- station"; cat "$data/station.txt" "$data/station-err.txt" 2>/dev/null || true
  echo "--- crossbar stdout"; cat "$out"
  echo "--- crossbar trace"; tail -n 40 "$data/crossbar-err.txt" 2>/dev/null || true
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
# Waits up to 10 s for key $1's on bits (the report's sixth field) to be $2.
await_on_bits() {
  for _ in $(seq 1 100); do
    [ "$(report_line "$1" | cut -d' ' -f6)" = "$2" ] && return 0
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
$(quiet_ports)
IP_PORT_FOR_PRIMARY_SERVER_DATA = $port
IP_PORT_FOR_PRIMARY_SERVER_AUDIO = $audio_port
CONFIG
  alice_and_bob_panels "SELECTOR_TALK = bob
SELECTOR_TALK = bob
ACTIVATE_TALK_SELECTOR_ON_CALL_NOTIFICATION = ON"
  echo "[EOF]"
} >"$data/crossbar/SystemConfiguration.txt"
# Information lines of the client handlers (trace category 7) on standard error.
printf '\x01\x00\x00\x00\xff\xff\x07\x5c' >"$data/crossbar/DebugFilter.bin"
ORUN_DEBUG_OUTPUT=1 start_crossbar

"$deskset" /ip_address 127.0.0.1 /ip_port "$port" /login_name alice /login_password a 2>"$data/stderr.txt" &
desk_pid=$!
press_login
window "^Orun Deskset\$" >/dev/null || fail "no panel after the login"
await_key 25 '"[[:space:]]*Bob[[:space:]]*"$' || fail "no key to bob in the panel report"
await_key 26 '"[[:space:]]*Bob[[:space:]]*"$' || fail "no second key to bob in the panel report"

mkfifo "$data/station.in"
"$station" --port "$port" --name bob --password b --stay --timeout-ms 30000 \
  <"$data/station.in" >"$data/station.txt" 2>"$data/station-err.txt" &
station_pid=$!
exec 5>"$data/station.in"
wait_line "$data/station.txt" '^ready for commands$'
echo status >&5
wait_line "$data/station.txt" '^status: sent$'

# A call: bob talks to alice. Her first key to him talks (its part on), the
# second blinks.
talk_on="[Alice]: Received DESKSET_TALK_ON (Label ID: 10002)"
talk_off="[Alice]: Received DESKSET_TALK_OFF (Label ID: 10002)"
echo "talk on 10001" >&5
await_key 26 '" blink$' || fail "alice's key to bob does not blink while he talks to her: $(report_line 26)"
await_on_bits 25 1 || fail "alice's first key to bob does not talk while he calls: $(report_line 25)"
await_crossbar "$talk_on" 1 "$data/crossbar-err.txt" || fail "crossbar did not receive alice's talk to bob"
echo "talk off 10001" >&5
await_key 26 '"$' || fail "alice's key still blinks after bob stopped: $(report_line 26)"
await_on_bits 25 0 || fail "alice's first key still talks after bob stopped: $(report_line 25)"
await_crossbar "$talk_off" 1 "$data/crossbar-err.txt" || fail "crossbar did not receive the end of alice's talk"
[ "$(grep -cF "$talk_on" "$data/crossbar-err.txt")" -eq 1 ] || fail "alice talked to bob more than once"

# Bob's voice: alice's key to him is lit, then no longer.
echo "voice on" >&5
await_key 26 ' [0-9]+/[0-9a-f]*[13579bdf][0-9a-f] "' || fail "bob's voice does not light alice's key: $(report_line 26)"
echo "voice off" >&5
await_key 26 ' [0-9]+/([0-9a-f]|[0-9a-f]*[02468ace][0-9a-f]) "' || fail "alice's key stays lit after bob's voice: $(report_line 26)"

echo quit >&5
exec 5>&-
wait "$station_pid" || true
station_pid=""
stop_deskset
stop_crossbar
echo "bob's call made alice's key blink and her first key talk until he stopped, and his voice lit her key until he was silent"
