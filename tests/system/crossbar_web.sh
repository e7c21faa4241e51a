#!/usr/bin/env bash
# The real crossbar's REST interface with curl as the peer: the master and a
# standard administrator log in over HTTP and over HTTPS (a certificate made
# by openssl), requests without a valid token of the required level are
# refused, and crossbar stops in order on SIGINT.
set -euo pipefail
source "$(dirname "$0")/common.sh"
crossbar="$1"
data="$(mktemp -d "${TMPDIR:-/tmp}/orun-system-XXXXXX")"
pid=""
trap '[ -n "$pid" ] && kill -KILL "$pid" 2>/dev/null; rm -rf "$data"' EXIT
out="$data/stdout.txt"

fail() {
  echo "FAIL: $*"
  echo "--- crossbar stdout"; cat "$out"
  echo "--- crossbar stderr"; cat "$data/stderr.txt"
  exit 1
}

port="$(free_port)"
# An audio port of its own: the default one may be held by another crossbar running beside this one.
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
SYSTEM_ADMINISTRATOR_LOGIN_NAME = "chief"
SYSTEM_ADMINISTRATOR_LOGIN_PASSWORD = "chiefpw"
[desk1]
LABEL_ID = 10001
LABEL_CATEGORY = ORUN_CLIENT
LABEL_INDEX = 0
LABEL_TYPE = DSK_DESKTOP_PANEL
SELECTOR_NAME = "Desk One"
LOGIN_NAME = "desk1"
LOGIN_PASSWORD = "first"
OVERSEER_PRIVILEGES = STANDARD_PRIVILEGES
[EOF]
CONFIG

ORUN_HEADLESS=1 ORUN_DATA_DIR="$data/crossbar" "$crossbar" >"$out" 2>"$data/stderr.txt" &
pid=$!
wait_crossbar_ready
for _ in $(seq 1 100); do
  grep -q "Server ready for HTTPS connections" "$out" && break
  sleep 0.1
done
grep -q "Server ready for HTTP connections ...  IP Address: .*:$http" "$out" || fail "no HTTP ready line"
grep -q "Server ready for HTTPS connections ...  IP Address: .*:$https" "$out" || fail "no HTTPS ready line"

# curl_status <output file> <curl arguments...>: prints the HTTP status.
curl_status() {
  local file="$1"
  shift
  curl -sS --max-time 20 -o "$file" -w '%{http_code}' "$@"
}
login() {
  curl_status "$data/login.json" -X POST -H 'Content-Type: application/json' --data-binary "$2" "$1/api/v1/authentication"
}
token_of() { access_token "$data/login.json"; }

base="http://127.0.0.1:$http"
secure=(--cacert "$data/crossbar/WebServerCertificate.pem")
[ "$(login "$base" '{"LOGIN_NAME":"chief","LOGIN_PASSWORD":"chiefpw"}')" = 200 ] || fail "master login over HTTP"
grep -q '"DISPLAY_NAME":"Administrator","ACCESS_LEVEL":0,' "$data/login.json" || fail "master answer: $(cat "$data/login.json")"
master="$(token_of)"
[ "$(curl_status "$data/a.json" "${secure[@]}" -X POST --data-binary '{"LOGIN_NAME":"desk1","LOGIN_PASSWORD":"first"}' \
  "https://127.0.0.1:$https/api/v1/authentication")" = 200 ] || fail "standard login over HTTPS"
grep -q '"DISPLAY_NAME":"Desk One","ACCESS_LEVEL":1,' "$data/a.json" || fail "standard answer: $(cat "$data/a.json")"
standard="$(access_token "$data/a.json")"
[ "$(login "$base" '{"LOGIN_NAME":"desk1","LOGIN_PASSWORD":"wrong"}')" = 401 ] || fail "a wrong password was not refused"

system="$base/api/v1/config/system"
[ "$(curl_status "$data/r.json" "$system")" = 401 ] || fail "no token was not refused"
grep -q 'missing authentication' "$data/r.json" || fail "no token: $(cat "$data/r.json")"
[ "$(curl_status "$data/r.json" -H "Authorization: Bearer 0123" "$system")" = 401 ] || fail "an unknown token"
[ "$(curl_status "$data/r.json" -H "Authorization: Bearer $standard" "$system")" = 403 ] || fail "a standard token on a master path"
[ "$(curl_status "$data/r.json" "${secure[@]}" -H "Authorization: Bearer $master" \
  "https://127.0.0.1:$https/api/v1/config/system")" != 401 ] || fail "the master token was refused over HTTPS"
wait_line "$out" "\[Administrator\]: Administrator login \.\.\.  IP Address: 127\.0\.0\.1"

stop_crossbar
[ "$exit_code" -eq 0 ] || fail "crossbar exit code $exit_code"
# Read once crossbar has ended, so every line it wrote is there.
# Guesses are counted for a line once a minute, never logged one by one.
grep -q "\[desk1\]: Administrator login rejected" "$out" && fail "a wrong password was logged line by line"
for secret in chiefpw first "$master" "$standard"; do
  grep -q -- "$secret" "$out" "$data/stderr.txt" && fail "a secret reached the output: $secret"
done
echo "PASS"
