#!/usr/bin/env bash
# The real crossbar's outside links over loopback. Geo mapping: a station's
# login and logout reach a geo-mapping service as the mission's commands.
# Tally: a display of 4.1.0-1 receives the phone lines' descriptions first,
# then the connection states each second, and is closed by crossbar's stop.
set -euo pipefail
source "$(dirname "$0")/common.sh"
crossbar="$1"
station="$2"
geo_service="$3"
tally_display="$4"
data="$(mktemp -d "${TMPDIR:-/tmp}/orun-system-XXXXXX")"
pid=""
geo_pid=""
tally_pid=""
trap '[ -n "$tally_pid" ] && kill -KILL "$tally_pid" 2>/dev/null; [ -n "$geo_pid" ] && kill -KILL "$geo_pid" 2>/dev/null; [ -n "$pid" ] && kill -KILL "$pid" 2>/dev/null; rm -rf "$data"' EXIT
out="$data/stdout.txt"

fail() {
  echo "FAIL: $*"
  echo "--- crossbar stdout"; cat "$out"
  echo "--- crossbar stderr"; cat "$data/stderr.txt"
  echo "--- geo service"; cat "$data/geo.txt" 2>/dev/null || true
  echo "--- tally display"; cat "$data/tally.txt" 2>/dev/null || true
  exit 1
}

port="$(free_port)"
audio_port="$(free_port)"
geo_port="$(free_port)"

"$geo_service" "$geo_port" 5 30000 >"$data/geo.txt" 2>&1 &
geo_pid=$!
for _ in $(seq 1 100); do grep -q ready "$data/geo.txt" && break; sleep 0.1; done
grep -q ready "$data/geo.txt" || fail "the geo-mapping service did not start"

mkdir -p "$data/crossbar"
cat >"$data/crossbar/SystemConfiguration.txt" <<CONFIG
[FILE_INFORMATION]
FILE_VERSION = 5
[SYSTEM_SETTINGS]
$(quiet_ports)
IP_PORT_FOR_PRIMARY_SERVER_DATA = $port
IP_PORT_FOR_PRIMARY_SERVER_AUDIO = $audio_port
IP_ADDRESS_FOR_GEO_MAPPING_SERVER = 127.0.0.1
IP_PORT_FOR_GEO_MAPPING_SERVER = $geo_port
GEO_MAPPING_MISSION_NAME = "Alpha"
[desk1]
LABEL_ID = 10001
LABEL_CATEGORY = ORUN_CLIENT
LABEL_INDEX = 0
LABEL_TYPE = DSK_DESKTOP_PANEL
SELECTOR_NAME = "Desk One"
LOGIN_NAME = "desk1"
LOGIN_PASSWORD = "first"
[wire1]
LABEL_ID = 10002
LABEL_CATEGORY = ORUN_CLIENT
LABEL_INDEX = 1
LABEL_TYPE = PTX_FOUR_WIRE_INTERFACE
SELECTOR_NAME = "Wire One"
LOGIN_NAME = "wire1"
LOGIN_PASSWORD = "second"
[line1]
LABEL_ID = 10003
LABEL_CATEGORY = ORUN_CLIENT
LABEL_INDEX = 2
LABEL_TYPE = SIP_TELEPHONE_ADAPTER
SELECTOR_NAME = "Line One"
DESCRIPTION = "5551234"
ASSOCIATED_FOURWIRE = wire1
[EOF]
CONFIG

ORUN_HEADLESS=1 ORUN_DATA_DIR="$data/crossbar" "$crossbar" >"$out" 2>"$data/stderr.txt" &
pid=$!
wait_crossbar_ready

# Geo mapping: the mission at connection, then the station's device.
wait_for_line() {  # file, text, what
  for _ in $(seq 1 200); do grep -qF -- "$2" "$1" && return 0; sleep 0.1; done
  fail "$3"
}
wait_for_line "$data/geo.txt" "GET /geomapping/AddMission?name=Alpha" "no AddMission within 20 s"
"$station" --port "$port" --name desk1 --password first --timeout-ms 20000 >"$data/station.txt" 2>&1 ||
  fail "orun-station: $(cat "$data/station.txt")"
wait $geo_pid || fail "the geo-mapping service did not get its five commands"
geo_pid=""
expected='ready
GET /geomapping/AddMission?name=Alpha
GET /geomapping/AddDevice?name=Alpha_desk1&description=
GET /geomapping/AddMissionDevice?missionName=Alpha&deviceName=Alpha_desk1
GET /geomapping/AddLocation?deviceName=Alpha_desk1&ipAddress=127.0.0.1
GET /geomapping/EditDevice?name=Alpha_desk1&enabled=false'
[ "$(cat "$data/geo.txt")" = "$expected" ] || fail "geo-mapping commands: $(cat "$data/geo.txt")"
grep -q "Server connection established with GeoMapping server ... IP Address 127.0.0.1:$geo_port" "$out" ||
  fail "no connection line in the log"

# Tally: descriptions first, then states each second.
"$tally_display" --port "$port" --version 4.1.0-1 >"$data/tally.txt" 2>&1 &
tally_pid=$!
for _ in $(seq 1 200); do [ "$(grep -c CONNECTION_STATES "$data/tally.txt" || true)" -ge 2 ] && break; sleep 0.1; done
[ "$(grep -c CONNECTION_STATES "$data/tally.txt" || true)" -ge 2 ] || fail "no connection states each second"
[ "$(sed -n 2p "$data/tally.txt")" = 'PI_PHONE_LINE_DESCRIPTIONS [2 "Line One" "5551234"]' ] ||
  fail "the display's first tally message: $(sed -n 2p "$data/tally.txt")"
grep -q "\[TIF Tally\]: Dudurov Udivoradoza Client login" "$out" || fail "no tally login line"

kill -INT "$pid"
wait "$pid" || fail "crossbar exit code $?"
pid=""
wait "$tally_pid" || fail "orun-tally-display exit code $?"
tally_pid=""
[ "$(tail -n 1 "$data/tally.txt")" = "closed" ] || fail "the display was not closed by the stop"
echo "PASS"
