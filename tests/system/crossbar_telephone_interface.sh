#!/usr/bin/env bash
# The real crossbar as the Master Controller's telephone interface, beside
# its Trunk Master link on the one reliable-UDP task: nothing is sent until
# the controller reports the link as primary, then the SIP line's number,
# name and status; a seize and a release come back as statuses; with the
# alpha capability the line's alpha is asked for and the counters polled.
set -euo pipefail
source "$(dirname "$0")/common.sh"
crossbar="$1"
controller="$2"
master="$3"
data="$(mktemp -d "${TMPDIR:-/tmp}/orun-system-XXXXXX")"
pid=""
others=()
trap 'for p in "${others[@]}"; do kill -KILL "$p" 2>/dev/null || true; done; [ -n "$pid" ] && kill -KILL "$pid" 2>/dev/null; rm -rf "$data"' EXIT
out="$data/stdout.txt"
mc="$data/controller.txt"
tm="$data/master.txt"

fail() {
  echo "FAIL: $*"
  echo "--- master controller"; cat "$mc" 2>/dev/null || true
  echo "--- trunk master"; cat "$tm" 2>/dev/null || true
  echo "--- crossbar stdout"; cat "$out" 2>/dev/null || true
  exit 1
}

mkfifo "$data/controller.in" "$data/master.in"
"$controller" --port 0 <"$data/controller.in" >"$mc" 2>&1 &
others+=($!)
exec 5>"$data/controller.in"
"$master" --port 0 <"$data/master.in" >"$tm" 2>&1 &
others+=($!)
exec 6>"$data/master.in"
wait_line "$mc" '^listening on '
wait_line "$tm" '^listening on '
mc_port="$(sed -n 's/^listening on 127.0.0.1:\([0-9]*\)$/\1/p' "$mc")"
tm_port="$(sed -n 's/^listening on 127.0.0.1:\([0-9]*\)$/\1/p' "$tm")"

port="$(free_port)"
audio_port="$(free_port)"
mkdir -p "$data/crossbar"
cat >"$data/crossbar/SystemConfiguration.txt" <<CONFIG
[FILE_INFORMATION]
FILE_VERSION = 5
[SYSTEM_SETTINGS]
IP_PORT_FOR_PRIMARY_SERVER_DATA = $port
IP_PORT_FOR_PRIMARY_SERVER_AUDIO = $audio_port
IP_ADDRESS_OF_INTERFACE_FOR_TELEX_TIF_MASTER = 127.0.0.1
IP_ADDRESS_FOR_TELEX_TIF_MASTER = 127.0.0.1
IP_PORT_FOR_TELEX_TIF_MASTER_DATA = $mc_port
IP_ADDRESS_OF_INTERFACE_FOR_TELEX_TRUNK_MASTER = 127.0.0.1
IP_ADDRESS_FOR_TELEX_TRUNK_MASTER = 127.0.0.1
IP_PORT_FOR_TELEX_TRUNK_MASTER_DATA = $tm_port
[wire]
LABEL_ID = 10001
LABEL_CATEGORY = ORUN_CLIENT
LABEL_INDEX = 4
LABEL_TYPE = PTX_FOUR_WIRE_INTERFACE
SELECTOR_NAME = "Wire"
LOGIN_NAME = "wire"
LOGIN_PASSWORD = "w"
[line]
LABEL_ID = 10002
LABEL_CATEGORY = ORUN_CLIENT
LABEL_INDEX = 5
LABEL_TYPE = SIP_TELEPHONE_ADAPTER
SELECTOR_NAME = "Line"
DESCRIPTION = "ABC"
ASSOCIATED_FOURWIRE = wire
RTS_ALPHA_FUNCTION_TYPE = 0
RTS_ALPHA_FUNCTION_INDEX = 7
[EOF]
CONFIG

ORUN_HEADLESS=1 ORUN_DATA_DIR="$data/crossbar" "$crossbar" >"$out" 2>"$data/stderr.txt" &
pid=$!
wait_crossbar_ready

# Both links come up over the one task.
wait_line "$tm" '^link up'
echo "expect 1A 01 06" >&6
wait_line "$tm" '^expect 1A 01 06: seen'
wait_line "$mc" '^link up'

expect() {  # the controller's expectation, waited for
  echo "expect $1" >&5
  wait_line "$mc" "^expect $1: "
}
echo "quiet 500" >&5
wait_line "$mc" '^quiet 500 ms: '
echo "send 02 03 00" >&5
echo "send 00 01" >&5
expect "04 08 00 00 07 00 01 01"
expect "00 00 01 00 05"
expect "02 01 00 05 00 41 00 42 00 43 00 20"
expect "01 01 00 05 00"
expect "03 08 07 00"
expect "03 08 07 00"
echo "dial 5 >" >&5
expect "01 01 00 05 02"
echo "dial 5 ?" >&5
expect "01 01 00 05 00"
grep -q "NOT SEEN\|: NO$\|link not up" "$mc" && fail "an expectation failed"
grep -q "\[RTS Telephone Interface\]: Connection established with RTS Master Controller" "$out" ||
  fail "no activity line for the connection"

exec 5>&- 6>&-
stop_crossbar
[ "$exit_code" -eq 0 ] || fail "crossbar exit code $exit_code"
echo PASS
