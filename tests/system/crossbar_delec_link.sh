#!/usr/bin/env bash
# The real crossbar's Delec link against the matrix simulator: the trunk
# device D and the panel P are test stations. Nothing connects before D is
# online; the channel pings with sequence 1, 2, ...; the matrix's ping gets
# no acknowledgement and one RESET; an element configuration becomes P's
# selector 500 ms later; a wrong LRC is answered with code 08 and changes
# nothing; call signals reach P; P's presses reach the matrix; 10 s of
# silence closes the connection, which opens again about 1 s later; D's
# logout closes it.
set -euo pipefail
source "$(dirname "$0")/common.sh"
crossbar="$1"
station="$2"
sim="$3"
data="$(mktemp -d "${TMPDIR:-/tmp}/orun-system-XXXXXX")"
pid=""
others=()
trap 'for p in "${others[@]}"; do kill -KILL "$p" 2>/dev/null || true; done; [ -n "$pid" ] && kill -KILL "$pid" 2>/dev/null; rm -rf "$data"' EXIT
out="$data/stdout.txt"
matrix="$data/matrix.txt"

fail() {
  echo "FAIL: $*"
  echo "--- matrix"; cat "$matrix" 2>/dev/null || true
  echo "--- panel"; cat "$data/panel.txt" 2>/dev/null || true
  echo "--- device"; cat "$data/device.txt" 2>/dev/null || true
  echo "--- crossbar stdout"; cat "$out" 2>/dev/null || true
  exit 1
}

mkfifo "$data/matrix.in" "$data/panel.in" "$data/device.in"
"$sim" --port 0 --channels 1 <"$data/matrix.in" >"$matrix" 2>&1 &
others+=($!)
exec 5>"$data/matrix.in"
wait_line "$matrix" '^listening '
base="$(awk '/^listening/ { print $3 }' "$matrix")"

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
IP_ADDRESS_OF_INTERFACE_FOR_DELEC_ORATIS = 127.0.0.1
IP_ADDRESS_FOR_DELEC_ORATIS_1 = 127.0.0.1
IP_PORT_FOR_DELEC_ORATIS_DATA_1 = $base
[panel]
LABEL_ID = 10001
LABEL_CATEGORY = ORUN_CLIENT
LABEL_INDEX = 0
LABEL_TYPE = DSK_DESKTOP_PANEL
SELECTOR_NAME = "Panel"
LOGIN_NAME = "panel"
LOGIN_PASSWORD = "p"
ASSOCIATED_FOURWIRE = trunk
[trunk]
LABEL_ID = 10002
LABEL_CATEGORY = ORUN_CLIENT
LABEL_INDEX = 1
LABEL_TYPE = PTX_DELEC_TRUNK
SELECTOR_NAME = "Trunk"
LOGIN_NAME = "trunk"
LOGIN_PASSWORD = "d"
[EOF]
CONFIG

ORUN_HEADLESS=1 ORUN_DATA_DIR="$data/crossbar" "$crossbar" >"$out" 2>"$data/stderr.txt" &
pid=$!
wait_crossbar_ready

trap '' PIPE
"$station" --port "$port" --name panel --password p --stay --timeout-ms 20000 \
  <"$data/panel.in" >"$data/panel.txt" 2>&1 &
others+=($!)
exec 6>"$data/panel.in"
wait_line "$data/panel.txt" '^ready for commands'
"$station" --port "$port" --name trunk --password d --client-type 54 --stay --timeout-ms 20000 \
  <"$data/device.in" >"$data/device.txt" 2>&1 &
others+=($!)
exec 7>"$data/device.in"
wait_line "$data/device.txt" '^ready for commands'
grep -q '^connected 0' "$matrix" && fail "the channel connected before its trunk device was online"

# D's first status report puts it online: the channel connects and pings.
echo status >&7
wait_line "$matrix" '^connected 0'
wait_line "$matrix" '^rx 0 seq 2 id 10 '
grep -q -E '^rx 0 seq 1 id 10 lrc ok payload 80C80A01[0-9A-F]{2}04010001 wire FF0F01' "$matrix" ||
  fail "first ping differs"

# The matrix's ping: no acknowledgement, one RESET.
echo "raw 0 FF 06 01 D1 C0 11" >&5
wait_line "$matrix" '^rx 0 seq [0-9]+ id 01 lrc ok payload - wire '
# An element configuration with mask FF (FE 01 on the wire), sequence 1.
echo "send 0 31 00 01 FF 10 00 04 00 00 00 00 00 00 04 54 45 53 54" >&5
wait_line "$matrix" '^rx 0 seq 0 id FC lrc ok payload 0100 wire FF08003DC0FC0100$'
[ "$(count_lines "$matrix" ' id FC ')" -eq 1 ] || fail "the matrix's ping was acknowledged"
echo "raw 0 FF 06 01 D1 C0 11" >&5  # a second ping asks for no second RESET
wait_line "$data/panel.txt" '^selectors: [0-9]+/3$'
label="$(sed -n 's/^selectors: \([0-9]*\)\/3$/\1/p' "$data/panel.txt" | tail -1)"
wait_line "$data/panel.txt" "^label $label: TEST\$"
[ "$(count_lines "$matrix" ' id 01 ')" -eq 1 ] || fail "more than one RESET"

# A wrong LRC: code 08, no label.
echo "badlrc 0 31 00 02 FF 10 00 00 00 00 00 00 00 00 03 42 41 44" >&5
wait_line "$matrix" '^rx 0 seq 0 id FC lrc ok payload 0108 '

# Call signal on and off.
echo "send 0 00 00 01 00 80" >&5
wait_line "$data/panel.txt" "^call notification on $label\$"
echo "send 0 00 00 01 00 00" >&5
wait_line "$data/panel.txt" "^call notification off $label\$"

# P's presses.
echo "talk on $label" >&6
wait_line "$matrix" '^rx 0 seq [0-9]+ id 04 lrc ok payload 00010110 '
echo "listen on $label" >&6
wait_line "$matrix" '^rx 0 seq [0-9]+ id 04 lrc ok payload 00010510 '

# The matrix stays silent: closed after 10 s, connected again about 1 s later.
wait_line "$matrix" '^closed 0'
closed_at="$(date +%s%N)"
wait_count "$matrix" '^connected 0' 2
elapsed_ms=$(( ($(date +%s%N) - closed_at) / 1000000 ))
[ "$elapsed_ms" -ge 700 ] || fail "reconnected after $elapsed_ms ms, not about 1 s"

# D logs out: the channel closes.
echo quit >&7
wait_count "$matrix" '^closed 0' 2
echo quit >&6
echo quit >&5
stop_crossbar
[ "$exit_code" -eq 0 ] || fail "crossbar exit code $exit_code"
grep -q 'BAD' <(iconv -f UTF-16LE -t UTF-8 "$data/crossbar/SystemConfiguration.txt") && fail "the corrupt frame made a label"
echo PASS
