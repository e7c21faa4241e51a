#!/usr/bin/env bash
# The real crossbar's Telex trunking against the Trunk Master simulator: the
# link starts up, a test station's talk on a remote label reaches the Trunk
# Master as a trunk allocation request, no trunks available makes the label
# busy at the station and killing the busy tally clears it.
set -euo pipefail
source "$(dirname "$0")/common.sh"
crossbar="$1"
station="$2"
master="$3"
data="$(mktemp -d "${TMPDIR:-/tmp}/orun-system-XXXXXX")"
pid=""
others=()
trap 'for p in "${others[@]}"; do kill -KILL "$p" 2>/dev/null || true; done; [ -n "$pid" ] && kill -KILL "$pid" 2>/dev/null; rm -rf "$data"' EXIT
out="$data/stdout.txt"
tm="$data/master.txt"

fail() {
  echo "FAIL: $*"
  echo "--- trunk master"; cat "$tm" 2>/dev/null || true
  echo "--- panel"; cat "$data/panel.txt" 2>/dev/null || true
  echo "--- crossbar stdout"; cat "$out" 2>/dev/null || true
  exit 1
}
count_lines() { grep -c -E "$2" "$1" || true; }

mkfifo "$data/master.in" "$data/panel.in"
"$master" --port 0 <"$data/master.in" >"$tm" 2>&1 &
others+=($!)
exec 5>"$data/master.in"
wait_line "$tm" '^listening on '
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
IP_ADDRESS_OF_INTERFACE_FOR_TELEX_TRUNK_MASTER = 127.0.0.1
IP_ADDRESS_FOR_TELEX_TRUNK_MASTER = 127.0.0.1
IP_PORT_FOR_TELEX_TRUNK_MASTER_DATA = $tm_port
[panel]
LABEL_ID = 10001
LABEL_CATEGORY = ORUN_CLIENT
LABEL_INDEX = 4
LABEL_TYPE = DSK_DESKTOP_PANEL
SELECTOR_NAME = "Panel"
LOGIN_NAME = "panel"
LOGIN_PASSWORD = "p"
[remote]
LABEL_ID = 10002
SYSTEM_TYPE = TELEX
SYSTEM_INDEX = 0
LABEL_CATEGORY = TELEX_PORT
LABEL_INDEX = 5
EXTERNAL_NAME_LONG = "Remote"
[EOF]
CONFIG

ORUN_HEADLESS=1 ORUN_DATA_DIR="$data/crossbar" "$crossbar" >"$out" 2>"$data/stderr.txt" &
pid=$!
wait_crossbar_ready

# The Trunk Master's side of the start-up.
wait_line "$tm" '^link up'
echo "expect 1A 01 06" >&5
echo "send 1F 01 06" >&5
echo "send 19 00 00" >&5
echo "expect 10 FF" >&5
wait_line "$tm" '^expect 10 FF: seen'

trap '' PIPE
"$station" --port "$port" --name panel --password p --stay --timeout-ms 20000 \
  <"$data/panel.in" >"$data/panel.txt" 2>&1 &
others+=($!)
exec 6>"$data/panel.in"
wait_line "$data/panel.txt" '^ready for commands'

# Talk on: no trunk yet, talk, client 5 to matrix 1, type 0, function 6.
echo "talk on 10002" >&6
echo "expect 02 00 00 05 00 00 00 00 05 01 00 00 06" >&5
wait_line "$tm" '^expect 02 00 00 05 00 00 00 00 05 01 00 00 06: seen'

# No trunks: busy on; kill busy tally: busy off.
echo "send 07 00 00 05 01 00 00 06" >&5
wait_line "$data/panel.txt" '^received 1019 '
echo "send 18 00 00 05 01 00 00 06" >&5
for _ in $(seq 1 200); do
  [ "$(count_lines "$data/panel.txt" '^received 1019 ')" -ge 2 ] && break
  sleep 0.1
done
[ "$(count_lines "$data/panel.txt" '^received 1019 ')" -ge 2 ] || fail "no second selector status (busy off)"
grep -q "NOT SEEN" "$tm" && fail "an expectation failed"

echo quit >&6
stop_crossbar
[ "$exit_code" -eq 0 ] || fail "crossbar exit code $exit_code"
echo PASS
