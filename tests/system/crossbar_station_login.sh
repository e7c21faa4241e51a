#!/usr/bin/env bash
# The real crossbar and the test station over loopback: the station logs in as
# the first of two panel clients, reads its whole initial configuration,
# talks on and off to the second client's label and logs out; crossbar logs
# the login and the logout, and stops in order on SIGINT.
set -euo pipefail
source "$(dirname "$0")/common.sh"
crossbar="$1"
station="$2"
data="$(mktemp -d "${TMPDIR:-/tmp}/orun-system-XXXXXX")"
pid=""
station_pid=""
trap '[ -n "$station_pid" ] && kill -KILL "$station_pid" 2>/dev/null; [ -n "$pid" ] && kill -KILL "$pid" 2>/dev/null; rm -rf "$data"' EXIT
out="$data/stdout.txt"

fail() {
  echo "FAIL: $*"
  echo "--- crossbar stdout"; cat "$out"
  echo "--- crossbar stderr"; cat "$data/stderr.txt"
  echo "--- station stdout"; cat "$data/station.txt" 2>/dev/null || true
  echo "--- station stderr"; cat "$data/station-err.txt" 2>/dev/null || true
  exit 1
}

port="$(free_port)"
# An audio port of its own: a default one may be held by another test running beside this one.
audio_port="$(free_port)"

# Two desktop panels; the first has a talk selector for the second.
mkdir -p "$data/crossbar"
cat >"$data/crossbar/SystemConfiguration.txt" <<CONFIG
[FILE_INFORMATION]
FILE_VERSION = 5
[SYSTEM_SETTINGS]
$(quiet_ports)
IP_PORT_FOR_PRIMARY_SERVER_DATA = $port
IP_PORT_FOR_PRIMARY_SERVER_AUDIO = $audio_port
[desk1]
LABEL_ID = 10001
LABEL_CATEGORY = ORUN_CLIENT
LABEL_INDEX = 0
LABEL_TYPE = DSK_DESKTOP_PANEL
SELECTOR_NAME = "Desk One"
LOGIN_NAME = "desk1"
LOGIN_PASSWORD = "first"
SELECTOR_TALK = desk2
[desk2]
LABEL_ID = 10002
LABEL_CATEGORY = ORUN_CLIENT
LABEL_INDEX = 1
LABEL_TYPE = DSK_DESKTOP_PANEL
SELECTOR_NAME = "Desk Two"
LOGIN_NAME = "desk2"
LOGIN_PASSWORD = "second"
SELECTOR_TALK = desk1
[EOF]
CONFIG

ORUN_HEADLESS=1 ORUN_DATA_DIR="$data/crossbar" "$crossbar" >"$out" 2>"$data/stderr.txt" &
pid=$!
wait_crossbar_ready

set +e
"$station" --port "$port" --name desk1 --password first --talk 10002 --timeout-ms 20000 \
  >"$data/station.txt" 2>"$data/station-err.txt"
code=$?
set -e
[ "$code" -eq 0 ] || fail "orun-station exit code $code: $(cat "$data/station-err.txt")"

# A wrong password: refused with its reason, exit code 4.
set +e
"$station" --port "$port" --name desk1 --password wrong --timeout-ms 20000 >"$data/refused.txt" 2>"$data/station-err.txt"
refused=$?
set -e
[ "$refused" -eq 4 ] || fail "a wrong password gave exit code $refused (4 expected)"
[ "$(cat "$data/refused.txt")" = "$(printf 'handshake: compatible\nlogin: rejected (reason 1)')" ] ||
  fail "refused login lines: $(cat "$data/refused.txt")"

expected='handshake: compatible
login: accepted client 0 as "Desk One"
talk on 10002: sent
talk off 10002: sent
logout: done'
actual="$(grep -v '^configuration: ' "$data/station.txt")"
[ "$actual" = "$expected" ] || fail "station lines differ from: $expected"
count="$(sed -n 's/^configuration: \([0-9]*\) messages$/\1/p' "$data/station.txt")"
[ -n "$count" ] || fail "no configuration line"
# Debug filter, audio settings, options, system, interface, labels, selectors, states, systems.
[ "$count" -ge 10 ] || fail "only $count configuration messages"
[ "$(sed -n 3p "$data/station.txt")" = "configuration: $count messages" ] || fail "configuration line out of order"

# Crossbar's activity output: the login, then the logout.
for _ in $(seq 1 100); do
  grep -q "\[Desk One\]: Orun Client logout" "$out" && break
  sleep 0.1
done
grep -q "\[Desk One\]: Orun Client login \.\.\." "$out" || fail "no login line from crossbar"
grep -q "\[Desk One\]: Orun Client logout" "$out" || fail "no logout line from crossbar"

# The panels' login part proves the UDP audio path, and each status report
# is answered with the counters Crossbar keeps for the station (the answer
# is waited for, up to 20 s, not given a fixed second).
trap '' PIPE  # a station that ended early fails below, not the write to it
mkfifo "$data/audio.in"
"$station" --port "$port" --name desk1 --password first --audio --stay \
  --timeout-ms 20000 <"$data/audio.in" >"$data/audio.txt" 2>"$data/station-err.txt" &
station_pid=$!
exec 5>"$data/audio.in"
echo status >&5
for _ in $(seq 1 200); do
  grep -q '^status response: ' "$data/audio.txt" && break
  kill -0 "$station_pid" 2>/dev/null || break
  sleep 0.1
done
echo quit >&5 || true
exec 5>&-
set +e
wait "$station_pid"
code=$?
set -e
station_pid=""
[ "$code" -eq 0 ] || fail "orun-station --audio exit code $code: $(cat "$data/station-err.txt")"
grep -q '^audio path: proven on try [1-3] (port [0-9]*)$' "$data/audio.txt" || fail "no path line: $(cat "$data/audio.txt")"
grep -q '^status: sent$' "$data/audio.txt" || fail "no status line"
grep -q '^status response: [0-9]* received, [0-9]* lost$' "$data/audio.txt" ||
  fail "no status response line: $(cat "$data/audio.txt")"

stop_crossbar
[ "$exit_code" -eq 0 ] || fail "crossbar exit code $exit_code after SIGINT"

echo "the station logged in, read its configuration, talked on and off and logged out"
