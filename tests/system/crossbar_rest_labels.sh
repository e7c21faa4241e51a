#!/usr/bin/env bash
# The label resources of the real crossbar with curl as the peer (over
# HTTPS, and over HTTP): a party line and a client created, a client
# changed, and a connected orun-station's label deleted. A console logged in
# with orun-admin is told of each change, the station is dropped before its
# label goes, the activity lines name the labels, and the saved file holds
# every change after crossbar stops.
set -euo pipefail
source "$(dirname "$0")/common.sh"
crossbar="$1"
admin="$2"
station="$3"
data="$(mktemp -d "${TMPDIR:-/tmp}/orun-system-XXXXXX")"
pid=""
station_pid=""
watch_pid=""
trap 'for p in $station_pid $watch_pid $pid; do kill -KILL "$p" 2>/dev/null || true; done; rm -rf "$data"' EXIT
out="$data/stdout.txt"

fail() {
  echo "FAIL: $*"
  echo "--- crossbar stdout"; tail -n 60 "$out"
  for f in "$data"/admin-*.txt "$data"/station.txt "$data"/*.json; do [ -e "$f" ] && { echo "--- $f"; cat "$f"; }; done
  exit 1
}
port="$(free_port)"
audio_port="$(free_port)"
http="$(free_port)"
https="$(free_port)"
[ "$http" != "$https" ] || https=$((http + 1))
mkdir -p "$data/crossbar"
openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -days 2 -subj /CN=127.0.0.1 \
  -addext subjectAltName=IP:127.0.0.1 -keyout "$data/crossbar/WebServerPrivateKey.pem" \
  -out "$data/crossbar/WebServerCertificate.pem" >/dev/null 2>&1 || fail "openssl could not make a certificate"
cat >"$data/crossbar/SystemConfiguration.txt" <<CONFIG
[FILE_INFORMATION]
FILE_VERSION = 5
[SYSTEM_SETTINGS]
$(quiet_ports)
IP_PORT_FOR_PRIMARY_SERVER_DATA = $port
IP_PORT_FOR_PRIMARY_SERVER_AUDIO = $audio_port
IP_PORT_FOR_WEB_SERVER_HTTP = $http
IP_PORT_FOR_WEB_SERVER_HTTPS = $https
SYSTEM_ADMINISTRATOR_LOGIN_NAME = "admin"
SYSTEM_ADMINISTRATOR_LOGIN_PASSWORD = "masterpw"
[desk1]
LABEL_ID = 10001
LABEL_CATEGORY = ORUN_CLIENT
LABEL_INDEX = 0
LABEL_TYPE = DSK_DESKTOP_PANEL
SELECTOR_NAME = "Desk One"
LOGIN_NAME = "desk1"
LOGIN_PASSWORD = "first"
[desk2]
LABEL_ID = 10002
LABEL_CATEGORY = ORUN_CLIENT
LABEL_INDEX = 1
LABEL_TYPE = DSK_DESKTOP_PANEL
SELECTOR_NAME = "Desk Two"
LOGIN_NAME = "desk2"
LOGIN_PASSWORD = "second"
[EOF]
CONFIG

ORUN_HEADLESS=1 ORUN_DATA_DIR="$data/crossbar" "$crossbar" >"$out" 2>"$data/stderr.txt" &
pid=$!
wait_crossbar_ready
wait_line "$out" "Server ready for HTTPS connections"

# request <output file> <method> <url> [body]: prints the HTTP status.
secure=(--cacert "$data/crossbar/WebServerCertificate.pem")
request() {
  local file="$1" method="$2" url="$3"
  shift 3
  local body=()
  [ $# -gt 0 ] && body=(--data-binary "$1")
  curl -sS --max-time 20 "${secure[@]}" -o "$data/$file" -w '%{http_code}' -X "$method" \
    -H "Authorization: Bearer $token" "${body[@]}" "$url"
}
base="https://127.0.0.1:$https/api/v1/config"
token=""
[ "$(request login.json POST "https://127.0.0.1:$https/api/v1/authentication" \
  '{"LOGIN_NAME":"admin","LOGIN_PASSWORD":"masterpw"}')" = 200 ] || fail "master login over HTTPS"
token="$(access_token "$data/login.json")"

"$admin" --port "$port" --timeout-ms 20000 --name admin --password masterpw --listen-ms 30000 \
  >"$data/admin-watch.txt" 2>&1 &
watch_pid=$!
wait_line "$data/admin-watch.txt" '^configuration: '

[ "$(request line.json POST "$base/partylines" '{"LABEL_CATEGORY":"ORUN_PARTY_LINE","SELECTOR_NAME":"Rest Line"}')" = 200 ] ||
  fail "the party line was not created"
line_id="$(sed -n 's/^{"ID":\([0-9]*\),.*/\1/p' "$data/line.json")"
[ -n "$line_id" ] || fail "the new party line's answer has no ID first"
[ "$(request desk3.json POST "$base/clients" \
  '{"LABEL_CATEGORY":"ORUN_CLIENT","LABEL_TYPE":"DSK_DESKTOP_PANEL","LOGIN_NAME":"desk3","LOGIN_PASSWORD":"third","SELECTOR_NAME":"Desk Three"}')" = 200 ] ||
  fail "the client was not created"
desk3_id="$(sed -n 's/^{"ID":\([0-9]*\),.*/\1/p' "$data/desk3.json")"
grep -q third "$data/desk3.json" && fail "the answer carries the password"
[ "$(curl -sS --max-time 20 -o "$data/put.json" -w '%{http_code}' -X PUT -H "Authorization: Bearer $token" \
  --data-binary '{"DESCRIPTION":"changed over REST","LOGIN_PASSWORD":"secret2"}' \
  "http://127.0.0.1:$http/api/v1/config/labels/10002")" = 204 ] || fail "the client was not changed over HTTP"
wait_line "$out" "\[n/a\]: System Configuration changed \.\.\. 'Rest Line' added"
wait_line "$out" "\[n/a\]: System Configuration changed \.\.\. 'Desk Three' added"
wait_line "$out" "\[n/a\]: System Configuration changed \.\.\. 'Desk Two' updated"

# The new client logs in with its credentials; desk1 is connected when its label goes.
"$station" --port "$port" --name desk3 --password third --timeout-ms 20000 >"$data/station3.txt" 2>&1 ||
  fail "the new client could not log in: $(cat "$data/station3.txt")"
mkfifo "$data/station.in"
"$station" --port "$port" --name desk1 --password first --stay --timeout-ms 20000 \
  <"$data/station.in" >"$data/station.txt" 2>"$data/station-err.txt" &
station_pid=$!
exec 5>"$data/station.in"
wait_line "$data/station.txt" '^ready for commands$'
[ "$(request delete.json DELETE "$base/clients/10001")" = 204 ] || fail "the connected client's label was not deleted"
wait_line "$out" '\[Desk One\]: Orun Client logout'
wait_line "$out" "\[n/a\]: System Configuration changed \.\.\. 'Desk One' deleted"
grep -q 'Failed to terminate Client' "$out" && fail "the station did not end within 200 ms"
[ "$(request gone.json GET "$base/labels/10001")" = 404 ] || fail "the deleted label is still served"
echo quit >&5 || true
exec 5>&-
wait "$station_pid" || true
station_pid=""

for line in "2010 [A-Z_]* param $line_id " "2010 [A-Z_]* param $desk3_id " "2010 [A-Z_]* param 10002 " \
  "2010 [A-Z_]* param 10001 " "2009 [A-Z_]* param 1 " "2009 [A-Z_]* param 2 "; do
  wait_line "$data/admin-watch.txt" "^received $line"
done
kill "$watch_pid" 2>/dev/null || true
wait "$watch_pid" 2>/dev/null || true
watch_pid=""

stop_crossbar
[ "$exit_code" -eq 0 ] || fail "crossbar exit code $exit_code after SIGINT"
# Keys are padded to one column: the checks read "KEY = value".
saved="$(iconv -f UTF-16LE -t UTF-8 "$data/crossbar/SystemConfiguration.txt" | tr -d '\r' | sed 's/ *= / = /')"
grep -q '^SELECTOR_NAME = "Rest Line"$' <<<"$saved" || fail "the party line is not in the saved file"
grep -q '^\[desk3\]$' <<<"$saved" || fail "the new client is not in the saved file"
grep -q '^DESCRIPTION = "changed over REST"$' <<<"$saved" || fail "the change is not in the saved file"
grep -q '^LOGIN_PASSWORD = "secret2"$' <<<"$saved" || fail "the new password is not in the saved file"
grep -q '^\[desk1\]$' <<<"$saved" && fail "the deleted label is still in the saved file"
echo "labels created, changed and deleted over REST reached the console and the file"
