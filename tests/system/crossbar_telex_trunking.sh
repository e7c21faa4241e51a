#!/usr/bin/env bash
# The real crossbar's Telex trunking against the Trunk Master simulator, with
# a panel P and a trunk port device T (test stations with UDP audio) and a
# second panel V that asks for the labels of matrix 1 (orun-admin):
# - P's talk on a remote label reaches the Trunk Master as a trunk allocation
#   request; no trunks available makes the label busy at P, killing the busy
#   tally clears it;
# - a matrix reported talking reaches P as a system connection; reported
#   silent, it is cleared 10 s later, not before;
# - remote alphas of matrix 1 become a label about 1 s later, and their
#   deletion removes it;
# - a trunk defined on T, allocated to P's request and cross-pointed makes P
#   and T hear each other, each the other's own tone (440 and 1,000 Hz);
# - the Trunk Master falling silent makes every request busy; answering again
#   within 10 s keeps the requests (they are sent again when asked); silent
#   for 10 s, every request gets a release request with reason 3.
# The 10 s waits overlap: the other steps run inside the disconnect delay,
# and the trunk is undefined before it ends, so crossbar, with nothing left
# to sample, reaches that deadline asleep.
set -euo pipefail
source "$(dirname "$0")/common.sh"
crossbar="$1"
station="$2"
master="$3"
admin="$4"
wav_check="$5"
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
  echo "--- trunk device"; cat "$data/trunk.txt" 2>/dev/null || true
  echo "--- viewer"; cat "$data/viewer.txt" 2>/dev/null || true
  echo "--- crossbar stdout"; cat "$out" 2>/dev/null || true
  exit 1
}
# Milliseconds since the time $1 (from now_ms).
since() { echo $(($(now_ms) - $1)); }

mkfifo "$data/master.in" "$data/panel.in" "$data/trunk.in"
"$master" --port 0 <"$data/master.in" >"$tm" 2>&1 &
others+=($!)
exec 5>"$data/master.in"
wait_line "$tm" '^listening on '
tm_port="$(sed -n 's/^listening on 127.0.0.1:\([0-9]*\)$/\1/p' "$tm")"
# The Trunk Master's side of a start-up.
start_up() {
  echo "expect 1A 01 06" >&5
  echo "send 1F 01 06" >&5
  echo "send 19 00 00" >&5
  echo "expect 10 FF" >&5
  wait_count "$tm" '^expect 10 FF: seen' "$1"
}
# Waits for the Trunk Master's next expectation of these bytes.
tm_expect() {
  local seen
  seen="$(count_lines "$tm" "^expect $1: seen")"
  echo "expect $1" >&5
  wait_count "$tm" "^expect $1: seen" $((seen + 1))
}

port="$(free_port)"
audio_port="$(free_port)"
mkdir -p "$data/crossbar"
cat >"$data/crossbar/SystemConfiguration.txt" <<CONFIG
[FILE_INFORMATION]
FILE_VERSION = 5
[SYSTEM_SETTINGS]
$(quiet_ports)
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
[remote2]
LABEL_ID = 10003
SYSTEM_TYPE = TELEX
SYSTEM_INDEX = 0
LABEL_CATEGORY = TELEX_PORT
LABEL_INDEX = 7
EXTERNAL_NAME_LONG = "Remote2"
[trunk]
LABEL_ID = 10004
LABEL_CATEGORY = ORUN_CLIENT
LABEL_INDEX = 7
LABEL_TYPE = PTX_TELEX_TRUNK
SELECTOR_NAME = "Trunk"
LOGIN_NAME = "trunk"
LOGIN_PASSWORD = "t"
[viewer]
LABEL_ID = 10005
LABEL_CATEGORY = ORUN_CLIENT
LABEL_INDEX = 2
LABEL_TYPE = DSK_DESKTOP_PANEL
SELECTOR_NAME = "Viewer"
LOGIN_NAME = "viewer"
LOGIN_PASSWORD = "v"
[EOF]
CONFIG

ORUN_HEADLESS=1 ORUN_DATA_DIR="$data/crossbar" "$crossbar" >"$out" 2>"$data/stderr.txt" &
pid=$!
wait_crossbar_ready
# Crossbar's reliable-UDP task binds UDP port 27415: another crossbar with a
# Trunk Master link on this machine keeps it from connecting.
wait_line "$tm" '^link up'
start_up 1

trap '' PIPE
"$station" --port "$port" --name panel --password p --audio --tone 440 --stay --timeout-ms 20000 \
  <"$data/panel.in" >"$data/panel.txt" 2>&1 &
others+=($!)
exec 6>"$data/panel.in"
"$station" --port "$port" --name trunk --password t --client-type 53 --audio --tone 1000 --stay --timeout-ms 20000 \
  <"$data/trunk.in" >"$data/trunk.txt" 2>&1 &
others+=($!)
exec 7>"$data/trunk.in"
wait_line "$data/panel.txt" '^ready for commands'
wait_line "$data/trunk.txt" '^ready for commands'
echo status >&6
echo status >&7
p="$data/panel.txt"

# Talk on: no trunk yet, talk, client 5 to matrix 1, type 0, function 6.
echo "talk on 10002" >&6
tm_expect "02 00 00 05 00 00 00 00 05 01 00 00 06"
# No trunks: busy on; kill busy tally: busy off.
echo "send 07 00 00 05 01 00 00 06" >&5
wait_line "$p" '^selector status 10002: status 2 state 1$'
echo "send 18 00 00 05 01 00 00 06" >&5
wait_line "$p" '^selector status 10002: status 2 state 0$'

# Matrix 1 talking, then silent: its disconnect delay runs from here while
# the steps below go on; the connection must hold until it ends.
echo "send 13 02 00 00 00" >&5
wait_line "$p" '^systems connected: 33$'
cleared_before="$(count_lines "$p" '^systems connected: none$')"
echo "send 13 00 00 00 00" >&5
silent_matrix_at="$(now_ms)"
matrix_held() {
  [ "$(since "$silent_matrix_at")" -lt 9500 ] && [ "$(count_lines "$p" '^systems connected: none$')" -gt "$cleared_before" ] &&
    fail "the matrix's connection cleared after $(since "$silent_matrix_at") ms, before its 10 s delay"
  return 0
}

# Remote alphas of matrix 1, function 5 (type 0): the checksum differs, so
# the matrix asks for the block; the record becomes a label about 1 s later.
echo "send 14 01 00 00 06 00 00 00 06 12 34" >&5
tm_expect "11 01 00 00 00 00 06"
echo "send 1D 02 00 01 00 05 00 4D 58 31 35 4D 58 31 35 20 20 4D 41 54 52 49 58 31 35" \
  "00 4D 00 41 00 54 00 52 00 49 00 58 00 31 00 35" >&5
alphas_at="$(now_ms)"
# V's labels of system RTS 1, kind 0 (filtered label list).
viewer() {
  "$admin" --port "$port" --app panel --name viewer --password v --send 2016=0101000000000000 --wait-for 2017 \
    --timeout-ms 10000 >"$data/viewer.txt" 2>&1 || fail "the viewer's label list"
  grep -q '^received 2017 ' "$data/viewer.txt" || fail "the viewer's label list did not end"
}
imported='^received 2010 CONFIGURATION_DATA_LABEL_LIST_UPDATE param [0-9]+ bytes 300 label "[^"]*" category 1 index 1 kind 0 number 5$'
for _ in $(seq 1 100); do
  viewer
  grep -q -E "$imported" "$data/viewer.txt" && break
  sleep 0.1
done
grep -q -E "$imported" "$data/viewer.txt" || fail "no imported label within the wait"
import_ms="$(since "$alphas_at")"
[ "$import_ms" -ge 900 ] || fail "the label came $import_ms ms after the alphas, not about 1 s"
# Its deletion: checked further down, once the Trunk Master is back.
echo "send 02 02 00 02 00 05" >&5
deleted_at="$(now_ms)"

# Trunk 1 on T (port 8), allocated to P (function 5) and matrix 1 function 6,
# T talking to and listening to P.
echo "send 03 00 08 00 01 00 00 00 00 00 00 00 00" >&5
echo "send 05 00 08 00 00 01 00 00 05 01 01 00 00 06" >&5
echo "send 06 00 08 01 01 01" >&5
wait_line "$out" '\[Trunk\]: Talk activated for Panel'
wait_line "$out" '\[Trunk\]: Listen activated for Panel'

# The Trunk Master falls silent; P's next request is never acknowledged, so
# the link goes down (a few seconds). Meanwhile T and P hear each other.
echo silent >&5
echo "talk on 10003" >&6
heard='^heard: ([0-9]{2,}) frames, then a stop$'
# Each speaks 1 s; the mix takes the new routes on its next pass.
hear() {  # speaker's fifo, listener's fifo, listener's output, the speaker's tone in Hz
  local recording="$data/heard-$4.wav" saved
  for _ in $(seq 1 10); do
    echo "send 1000" >&"$1"
    for _ in $(seq 1 30); do
      if grep -q -E "$heard" "$3"; then
        # What was heard is the speaker's own tone, not just frames.
        saved="$(count_lines "$3" '^saved: ')"
        echo "save $recording" >&"$2"
        wait_count "$3" '^saved: ' $((saved + 1))
        "$wav_check" tone "$recording" "$4" 500 || fail "$3: the $4 Hz tone was not heard"
        return 0
      fi
      sleep 0.1
    done
  done
  fail "$3: heard nothing"
}
hear 7 6 "$p" 1000
hear 6 7 "$data/trunk.txt" 440
# Every request busy; answering again inside 10 s keeps them: asked for
# pending requests, crossbar sends both again, the first with its trunk.
wait_count "$p" '^selector status 10002: status 2 state 1$' 2
wait_line "$p" '^selector status 10003: status 2 state 1$'
matrix_held
echo answer >&5
start_up 2
echo "send 0E" >&5
tm_expect "02 00 01 05 00 00 00 00 05 01 00 00 06"
tm_expect "02 00 00 05 00 00 00 00 05 01 00 00 08"
matrix_held
# Trunk 1 undefined: nothing left to sample, so crossbar sleeps until the
# matrix's delay ends.
echo "send 04 00 08" >&5
wait_line "$out" '\[Trunk\]: Talk deactivated for Panel'

# The deleted label is gone from V's list.
for _ in $(seq 1 100); do
  viewer
  grep -q -E "$imported" "$data/viewer.txt" || break
  sleep 0.1
done
grep -q -E "$imported" "$data/viewer.txt" && fail "the deleted label stayed"
delete_ms="$(since "$deleted_at")"
[ "$delete_ms" -ge 900 ] || fail "the label went $delete_ms ms after its deletion, not about 1 s"

# The matrix's connection clears 10 s after it was reported silent.
matrix_held
wait_count "$p" '^systems connected: none$' $((cleared_before + 1))
cleared_ms="$(since "$silent_matrix_at")"
[ "$cleared_ms" -ge 9500 ] || fail "the matrix's connection cleared after $cleared_ms ms, not 10 s"

# Silent for good: busy at once, released with reason 3 10 s later.
echo silent >&5
echo "listen on 10003" >&6
wait_count "$p" '^selector status 10002: status 2 state 1$' 3
lost_at="$(now_ms)"
wait_count "$p" '^selector status 10003: status 2 state 1$' 2
wait_line "$p" '^release remote talk 10002: reason 3$'
release_ms="$(since "$lost_at")"
wait_line "$p" '^release remote talk 10003: reason 3$'
# From the busy line seen (a little after the loss itself): well past any quick release.
[ "$release_ms" -ge 8000 ] || fail "released $release_ms ms after the loss, not 10 s"
[ "$(count_lines "$p" '^release remote talk')" -eq 2 ] || fail "a release before the second loss's delay ended"
grep -q "NOT SEEN" "$tm" && fail "an expectation failed"
echo "import $import_ms ms, deletion $delete_ms ms, matrix cleared after $cleared_ms ms," \
  "released $release_ms ms after the loss"

echo quit >&6
echo quit >&7
stop_crossbar
[ "$exit_code" -eq 0 ] || fail "crossbar exit code $exit_code"
echo PASS
