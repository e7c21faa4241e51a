#!/usr/bin/env bash
# The real crossbar's SNMP traps, with this script as the agent on both
# FIFOs of the data folder: the status trap at the start of a primary
# without a secondary, the trap of a Portlink device that logs out (its
# label name cut to 19 bytes between characters, zeros after), the
# agent going away and coming back while crossbar runs, and the shutdown
# trap. Then a start without the agent's pipe: the failure line once.
set -euo pipefail
source "$(dirname "$0")/common.sh"
crossbar="$1"
station="$2"
data="$(mktemp -d "${TMPDIR:-/tmp}/orun-system-XXXXXX")"
pid=""
trap '[ -n "$pid" ] && kill -KILL "$pid" 2>/dev/null; rm -rf "$data"' EXIT
folder="$data/crossbar"
out="$data/stdout.txt"

fail() {
  echo "FAIL: $*"
  echo "--- crossbar stdout"; cat "$out"
  echo "--- crossbar stderr"; cat "$data/stderr.txt"
  echo "--- station stdout"; cat "$data/station.txt" 2>/dev/null || true
  exit 1
}

port="$(free_port)"
# An audio port of its own: the default one may be held by another crossbar running beside this one.
audio_port="$(free_port)"
mkdir -p "$folder"
cat >"$folder/SystemConfiguration.txt" <<CONFIG
[FILE_INFORMATION]
FILE_VERSION = 5
[SYSTEM_SETTINGS]
$(quiet_ports)
IP_PORT_FOR_PRIMARY_SERVER_DATA = $port
IP_PORT_FOR_PRIMARY_SERVER_AUDIO = $audio_port
[booth]
LABEL_ID = 10001
LABEL_CATEGORY = ORUN_CLIENT
LABEL_INDEX = 0
LABEL_TYPE = PTX_FOUR_WIRE_INTERFACE
SELECTOR_NAME = "Four-wire booth 12ü north"
LOGIN_NAME = "booth"
LOGIN_PASSWORD = "four"
[EOF]
CONFIG

# The agent's ends, opened read-write so that opening never waits for a writer.
open_agent() {
  mkfifo -m 600 "$folder/OrunTrapPipe" 2>/dev/null || true
  mkfifo -m 600 "$folder/OrunEvent" 2>/dev/null || true
  exec 3<>"$folder/OrunTrapPipe" 4<>"$folder/OrunEvent"
}
close_agent() { exec 3<&- 4<&-; }

# The next count bytes of the pipe as hex, within 10 s; then the event's byte.
read_trap() {
  local count="$1" bytes
  bytes="$(timeout 10 dd bs=1 count="$count" <&3 2>/dev/null | od -An -tx1 | tr -s ' \n' ' ' | sed 's/^ //;s/ $//')"
  timeout 10 dd bs=1 count=1 <&4 >/dev/null 2>&1 || fail "no event byte after trap: $bytes"
  echo "$bytes"
}

# The booth's label name: its first 19 bytes ("ü" would be cut in two, so it goes), zeros after.
name_hex="$(printf 'Four-wire booth 12' | od -An -tx1 | tr -s ' \n' ' ' | sed 's/^ //;s/ $//')"
gone_trap="02 00 15 00 $name_hex 00 00 00"

# The device's trap goes out during crossbar's logout, which may end after
# the station has gone: its logout line says the trap was tried, so the
# agent's next step (going, coming back) follows it.
device_logs_in_and_out() {
  local before
  before="$(grep -c "Client logout" "$out" || true)"
  "$station" --port "$port" --name booth --password four --client-type 50 --timeout-ms 20000 \
    >"$data/station.txt" 2>&1 3<&- 4<&- || fail "the Portlink station could not log in and out"
  for _ in $(seq 1 100); do
    [ "$(grep -c "Client logout" "$out" || true)" -gt "$before" ] && return 0
    sleep 0.1
  done
  fail "crossbar did not log the device's logout within 10 s"
}

open_agent
# Crossbar must not inherit the agent's ends: it would be a reader of its own pipe.
ORUN_HEADLESS=1 ORUN_DATA_DIR="$folder" "$crossbar" >"$out" 2>"$data/stderr.txt" 3<&- 4<&- &
pid=$!
wait_crossbar_ready
[ "$(read_trap 8)" = "03 00 04 00 01 00 00 00" ] || fail "no status trap 1 at the start"
grep -q "\[SNMP\] Ready to send SNMP trap notifications" "$out" || fail "no ready line"

device_logs_in_and_out
actual="$(read_trap 25)"
[ "$actual" = "$gone_trap" ] || fail "device trap: $actual, expected $gone_trap"

# The agent goes: the next trap is lost, crossbar carries on (EPIPE, not SIGPIPE).
close_agent
device_logs_in_and_out
kill -0 "$pid" 2>/dev/null || fail "crossbar ended when the agent went away"
# The agent is back: the next trap opens the link again.
open_agent
device_logs_in_and_out
actual="$(read_trap 25)"
[ "$actual" = "$gone_trap" ] || fail "device trap after the agent came back: $actual"

stop_crossbar
[ "$exit_code" -eq 0 ] || fail "crossbar exit code $exit_code after SIGINT"
[ "$(read_trap 4)" = "00 00 00 00" ] || fail "no shutdown trap"
close_agent

# No agent: the failure is logged once, however often a trap is tried.
rm -f "$folder/OrunTrapPipe"
ORUN_HEADLESS=1 ORUN_DATA_DIR="$folder" "$crossbar" >"$out" 2>"$data/stderr.txt" &
pid=$!
wait_crossbar_ready
device_logs_in_and_out
stop_crossbar
[ "$exit_code" -eq 0 ] || fail "crossbar exit code $exit_code without an agent"
failures="$(grep -c "\[SNMP\] Failed to initialize SNMP interface" "$out" || true)"
[ "$failures" -eq 1 ] || fail "the failure line $failures times (once expected)"

echo "status, device and shutdown traps reached the agent, which went and came back; no agent logged once"
