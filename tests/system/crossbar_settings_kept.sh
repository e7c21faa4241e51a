#!/usr/bin/env bash
# The real crossbar keeps every port line of its file's [SYSTEM_SETTINGS] as
# given, those that go with an address given without it too (no partner, no
# trunk, telephone-interface or geo server): read at start, saved after an
# edit over REST, read again by a new crossbar, each comes back in the file
# and in GET /config/system with the value the file gave.
set -euo pipefail
source "$(dirname "$0")/common.sh"
crossbar="$1"
data="$(mktemp -d "${TMPDIR:-/tmp}/orun-system-XXXXXX")"
pid=""
trap '[ -n "$pid" ] && kill -KILL "$pid" 2>/dev/null; rm -rf "$data"' EXIT
out="$data/stdout.txt"
conf="$data/crossbar/SystemConfiguration.txt"
fail() { echo "FAIL: $*"; echo "--- stdout"; tail -n 40 "$out"; echo "--- stderr"; tail -n 20 "$data/stderr.txt"; exit 1; }

port="$(free_port)"
http="$(free_port)"
# Every port of System Settings, each its own (none at its default).
keys=(IP_PORT_FOR_PRIMARY_SERVER_DATA IP_PORT_FOR_PRIMARY_SERVER_AUDIO IP_PORT_FOR_PRIMARY_SERVER_SIP
  IP_PORT_FOR_RTP_AUDIO_BASE IP_PORT_FOR_SECONDARY_SERVER_DATA IP_PORT_FOR_SECONDARY_SERVER_AUDIO
  IP_PORT_FOR_FAILOVER_DATA IP_PORT_FOR_TELEX_TRUNK_MASTER_DATA IP_PORT_FOR_TELEX_TRUNK_MASTER_BACKUP
  IP_PORT_FOR_DELEC_ORATIS_DATA_1 IP_PORT_FOR_GEO_MAPPING_SERVER IP_PORT_FOR_LUMICAST_RTSP
  IP_PORT_FOR_LUMICAST_RTSP_AND_RTP_OVER_HTTP IP_PORT_FOR_WEB_SERVER_HTTP IP_PORT_FOR_WEB_SERVER_HTTPS
  IP_PORT_FOR_TELEX_TIF_MASTER_DATA IP_PORT_FOR_TELEX_TIF_MASTER_BACKUP)
declare -A given
for key in "${keys[@]}"; do given[$key]="$(free_port)"; done
given[IP_PORT_FOR_PRIMARY_SERVER_DATA]="$port"
given[IP_PORT_FOR_WEB_SERVER_HTTP]="$http"
# The RTP audio ports run 2,049 above their base: clear of the ports above,
# which another setting would otherwise share (and the reader would move it).
given[IP_PORT_FOR_RTP_AUDIO_BASE]=40000
mkdir -p "$data/crossbar"
{
  printf '[FILE_INFORMATION]\nFILE_VERSION = 5\n[SYSTEM_SETTINGS]\n'
  printf '%s\n' 'SYSTEM_ADMINISTRATOR_LOGIN_NAME = "chief"' 'SYSTEM_ADMINISTRATOR_LOGIN_PASSWORD = "chiefpw"'
  for key in "${keys[@]}"; do printf '%s = %s\n' "$key" "${given[$key]}"; done
  printf '[EOF]\n'
} >"$conf"

start() {
  ORUN_HEADLESS=1 ORUN_DATA_DIR="$data/crossbar" ORUN_SYSTEM_DIR="$data/system" ORUN_USER_DIR="$data/user" \
    "$crossbar" >"$out" 2>"$data/stderr.txt" &
  pid=$!
  wait_crossbar_ready
  for _ in $(seq 1 100); do grep -q "Server ready for HTTP connections" "$out" && break; sleep 0.1; done
}
base="http://127.0.0.1:$http/api/v1"
token() { rest_login "$base" chief chiefpw; }
saved() { iconv -f UTF-16LE -t UTF-8 "$conf" 2>/dev/null | tr -d '\r'; }

start
master="$(token)"
[ -n "$master" ] || fail "no token"
[ "$(curl -sS --max-time 20 -o /dev/null -w '%{http_code}' -X PUT -H "Authorization: Bearer $master" \
  --data-binary '{"VOICE_ACTIVITY_INDICATION_TEXT_COLOR":"0x00123456"}' "$base/config/system")" = 204 ] ||
  fail "the edit was refused"
for _ in $(seq 1 200); do grep -q '0x00123456' <(saved) && break; sleep 0.1; done
grep -q 'VOICE_ACTIVITY_INDICATION_TEXT_COLOR *= 0x00123456' <(saved) || fail "the edit was not saved within 20 s"
stop_crossbar
[ "$exit_code" -eq 0 ] || fail "exit code $exit_code"
for key in "${keys[@]}"; do
  grep -q "^$key *= ${given[$key]}\$" <(saved) || fail "$key = ${given[$key]} not in the saved file"
done

start
master="$(token)"
[ -n "$master" ] || fail "no token after the restart"
curl -sS --max-time 20 -H "Authorization: Bearer $master" "$base/config/system" >"$data/system.json"
for key in "${keys[@]}"; do
  grep -q "\"$key\":${given[$key]}[,}]" "$data/system.json" ||
    fail "$key: not ${given[$key]} after the restart: $(cat "$data/system.json")"
done
stop_crossbar
[ "$exit_code" -eq 0 ] || fail "exit code $exit_code"
echo "every port of System Settings kept through a save and a restart"
