#!/usr/bin/env bash
# The real crossbar's status and system resources with curl, three test
# stations and orun-admin: voice, selector and party-line activity while
# alice talks to bob and listens to the party line and carol talks into it;
# the system status and the console's status answer; the access levels; a
# settings change saved to the file and pushed to a console; a new data port
# that serves only after a system restart, which also ends the old tokens.
set -euo pipefail
source "$(dirname "$0")/common.sh"
crossbar="$1"
station="$2"
admin="$3"
data="$(mktemp -d "${TMPDIR:-/tmp}/orun-system-XXXXXX")"
pid=""
station_pids=()
admin_pid=""
cleanup() {
  exec 5>&- 6>&- 7>&- 2>/dev/null || true
  for p in "${station_pids[@]}" $admin_pid $pid; do kill -KILL "$p" 2>/dev/null || true; done
  rm -rf "$data"
}
trap cleanup EXIT
out="$data/stdout.txt"

fail() {
  echo "FAIL: $*"
  echo "--- crossbar stdout"; tail -n 60 "$out"
  for f in "$data"/*.txt; do [ "$f" = "$out" ] || { echo "--- $f"; tail -n 30 "$f"; }; done
  exit 1
}

port="$(free_port)"
# An audio port of its own: the default one may be held by another crossbar running beside this one.
audio_port="$(free_port)"
http="$(free_port)"
new_port="$(free_port)"
panel() {  # name, label id, index, privileges
  cat <<SECTION
[$1]
LABEL_ID = $2
LABEL_CATEGORY = ORUN_CLIENT
LABEL_INDEX = $3
LABEL_TYPE = DSK_DESKTOP_PANEL
SELECTOR_NAME = "$1"
LOGIN_NAME = "$1"
LOGIN_PASSWORD = "p"
OVERSEER_PRIVILEGES = $4
SECTION
}
mkdir -p "$data/crossbar"
{
  cat <<CONFIG
[FILE_INFORMATION]
FILE_VERSION = 5
[SYSTEM_SETTINGS]
$(quiet_ports)
IP_PORT_FOR_PRIMARY_SERVER_DATA = $port
IP_PORT_FOR_PRIMARY_SERVER_AUDIO = $audio_port
IP_PORT_FOR_WEB_SERVER_HTTP = $http
SYSTEM_ADMINISTRATOR_LOGIN_NAME = "chief"
SYSTEM_ADMINISTRATOR_LOGIN_PASSWORD = "chiefpw"
CONFIG
  panel alice 10001 0 NO_PRIVILEGES
  panel bob 10002 1 STANDARD_PRIVILEGES
  panel carol 10003 2 NO_PRIVILEGES
  panel dave 10004 3 DIAGNOSTIC_PRIVILEGES
  cat <<CONFIG
[line]
LABEL_ID = 10005
LABEL_CATEGORY = ORUN_PARTY_LINE
LABEL_INDEX = 0
SELECTOR_NAME = "Line"
[idle]
LABEL_ID = 10006
LABEL_CATEGORY = ORUN_PARTY_LINE
LABEL_INDEX = 1
SELECTOR_NAME = "Idle"
[group]
LABEL_ID = 10007
LABEL_CATEGORY = ORUN_FIXED_GROUP
LABEL_INDEX = 0
SELECTOR_NAME = "Group"
MEMBER = alice
MEMBER = bob
[EOF]
CONFIG
} >"$data/crossbar/SystemConfiguration.txt"

ORUN_HEADLESS=1 ORUN_DATA_DIR="$data/crossbar" "$crossbar" >"$out" 2>"$data/stderr.txt" &
pid=$!
wait_crossbar_ready
for _ in $(seq 1 100); do grep -q "Server ready for HTTP connections" "$out" && break; sleep 0.1; done

base="http://127.0.0.1:$http/api/v1"
# get <path> [token]: the body in $data/r.json, the status printed.
get() { curl -sS --max-time 20 -o "$data/r.json" -w '%{http_code}' -H "Authorization: Bearer ${2:-$master}" "$base$1"; }
send() {  # method path body [token]
  curl -sS --max-time 20 -o "$data/r.json" -w '%{http_code}' -X "$1" -H "Authorization: Bearer ${4:-$master}" \
    --data-binary "$3" "$base$2"
}
token() { rest_login "$base" "$1" "$2"; }  # name password
body() { tr -d '\n' <"$data/r.json"; }
master="$(token chief chiefpw)"
standard="$(token bob p)"
diagnostic="$(token dave p)"
[ -n "$master" ] && [ -n "$standard" ] && [ -n "$diagnostic" ] || fail "logins: $master / $standard / $diagnostic"

# Three stations: alice talks to bob and listens to the line, carol talks into it.
trap '' PIPE
mkfifo "$data/alice.in" "$data/bob.in" "$data/carol.in"
start_station() {  # name, descriptor
  "$station" --port "$port" --name "$1" --password p --stay --timeout-ms 20000 \
    <"$data/$1.in" >"$data/$1.txt" 2>"$data/$1-err.txt" &
  station_pids+=($!)
  eval "exec $2>\"$data/$1.in\""
}
expect() {  # who, pattern: up to 20 s
  for _ in $(seq 1 200); do grep -q -E "$2" "$data/$1.txt" 2>/dev/null && return 0; sleep 0.1; done
  fail "$1: no line \"$2\" within 20 s"
}
until_body() {  # path, pattern: up to 20 s for a GET whose body matches
  for _ in $(seq 1 200); do
    [ "$(get "$1")" = 200 ] && grep -q -E "$2" <(body) && return 0
    sleep 0.1
  done
  fail "GET $1: no body matching \"$2\" within 20 s: $(body)"
}
start_station alice 5
start_station bob 6
start_station carol 7
for who in alice bob carol; do expect "$who" '^ready for commands$'; done
for fd in 5 6 7; do echo status >&"$fd"; done
echo "talk on 10002" >&5
echo "listen on 10005" >&5
echo "talk on 10005" >&7
echo "voice on" >&5
echo "voice on" >&7

until_body /status/voiceactivity '"ID":10001,"ALIAS":"alice"\},\{"ID":10003,"ALIAS":"carol"\}'
until_body /status/selectoractivity/10001,10004 '^\[\{"ID":10001,"ALIAS":"alice","ACTIVE_TALKS":\[\{"ID":10002,"ALIAS":"bob"\}\],"ACTIVE_LISTENS":\[\{"ID":10005,"ALIAS":"_pl.0_"\}\]\}\]$'
until_body /status/partylineactivity '"ID":10005,"ALIAS":"_pl.0_","ACTIVE_TALKS":\[\{"ID":10003,"ALIAS":"carol"\}\],"ACTIVE_LISTENS":\[\{"ID":10001'
[ "$(get /status/partylineactivity/10006)" = 200 ] && [ "$(body)" = '[{"ID":10006,"ALIAS":"_pl.1_"}]' ] ||
  fail "idle party line: $(body)"
[ "$(get /status/voiceactivity/10005)" = 422 ] || fail "a party line as a group: $(body)"
[ "$(get /status/selectoractivity/29999)" = 404 ] && grep -q "does not exist" <(body) || fail "unknown id: $(body)"
until_body /status/system '"ACTIVE_CONNECTIONS":\{"TEXT":"3 of 4","STATUS":"NORMAL"\}'
grep -q '"ACTIVE_AUDIO_INPUTS":{"TEXT":"[0-9]*","STATUS":"INFORMATION"}' <(body) || fail "audio inputs: $(body)"
grep -q '"TRUNKING_STATUS":{"TEXT":"Not Configured","STATUS":"WARNING"}' <(body) || fail "trunking: $(body)"
grep -q '"FAILOVER_STATUS":{"TEXT":"Not Configured","STATUS":"INFORMATION"}' <(body) || fail "failover: $(body)"
# The group carries voice while a member does: its members with voice are listed.
until_body /status/voiceactivity/10007 '^\[\{"ID":10001,"ALIAS":"alice"\}\]$'

# Access: no or unknown token 401; diagnostic and standard served on three, refused party-line activity.
for path in /status/system /status/voiceactivity /status/selectoractivity /status/partylineactivity; do
  [ "$(curl -sS -o /dev/null -w '%{http_code}' "$base$path")" = 401 ] || fail "no token on $path"
  [ "$(get "$path" 0123)" = 401 ] || fail "unknown token on $path"
  want=200
  [ "$path" = /status/partylineactivity ] && want=403
  [ "$(get "$path" "$diagnostic")" = "$want" ] || fail "diagnostic token on $path"
  [ "$(get "$path" "$standard")" = "$want" ] || fail "standard token on $path"
  [ "$(get "$path")" = 200 ] || fail "master token on $path"
  [ "$(send PUT "$path" '{}')" = 404 ] || fail "PUT on $path"
done

# The console's status answer: 48 bytes.
"$admin" --port "$port" --timeout-ms 20000 --name chief --password chiefpw --send 6004= --wait-for 6005 \
  >"$data/admin-status.txt" 2>&1 || fail "orun-admin status request"
grep -q '^received 6005 ADMIN_SYSTEM_STATUS_RESPONSE param 0 bytes 48' "$data/admin-status.txt" || fail "no 6005"

for fd in 5 6 7; do echo quit >&"$fd" || true; done
for p in "${station_pids[@]}"; do wait "$p" || fail "a station ended with exit code $?"; done
station_pids=()
exec 5>&- 6>&- 7>&-

# A colour change: a logged-in console gets the system options, the file has it after the save delay.
"$admin" --port "$port" --timeout-ms 30000 --name chief --password chiefpw --wait-for 2005 \
  >"$data/admin-push.txt" 2>&1 &
admin_pid=$!
# Only a change made after its initial configuration comes as a push of its own.
for _ in $(seq 1 200); do grep -q '^configuration: ' "$data/admin-push.txt" && break; sleep 0.1; done
grep -q '^configuration: ' "$data/admin-push.txt" || fail "the console did not read its initial configuration within 20 s"
[ "$(send PUT /config/system '{"VOICE_ACTIVITY_INDICATION_BACKGROUND_COLOR":"0x00123456"}')" = 204 ] || fail "PUT colour"
wait "$admin_pid" || fail "the console got no system options"
admin_pid=""
grep -q '^received 2005' "$data/admin-push.txt" || fail "no 2005 for the console"
conf="$data/crossbar/SystemConfiguration.txt"
for _ in $(seq 1 200); do grep -q '0x00123456' <(iconv -f UTF-16LE -t UTF-8 "$conf" 2>/dev/null) && break; sleep 0.1; done
grep -q 'VOICE_ACTIVITY_INDICATION_BACKGROUND_COLOR *= 0x00123456' <(iconv -f UTF-16LE -t UTF-8 "$conf") ||
  fail "the colour was not saved within 20 s"

# A new data port serves only after a restart; the restart ends the old tokens.
[ "$(send PUT /config/system "{\"IP_PORT_FOR_PRIMARY_SERVER_DATA\":$new_port}")" = 204 ] || fail "PUT data port"
(exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null || fail "the old data port stopped before the restart"
(exec 3<>"/dev/tcp/127.0.0.1/$new_port") 2>/dev/null && fail "the new data port served before the restart"
[ "$(send POST /action/systemrestart '')" = 200 ] && [ "$(body)" = '{"MESSAGE":"Restarting"}' ] || fail "restart: $(body)"
for _ in $(seq 1 100); do grep -q 'System Restart requested.' "$out" && break; sleep 0.1; done
grep -q 'System Restart requested.' "$out" || fail "no activity line for the restart"
for _ in $(seq 1 100); do (exec 3<>"/dev/tcp/127.0.0.1/$http") 2>/dev/null || break; sleep 0.1; done
for _ in $(seq 1 150); do (exec 3<>"/dev/tcp/127.0.0.1/$new_port") 2>/dev/null && break; sleep 0.1; done
(exec 3<>"/dev/tcp/127.0.0.1/$new_port") 2>/dev/null || fail "the new data port did not serve within 15 s of the restart"
for _ in $(seq 1 100); do (exec 3<>"/dev/tcp/127.0.0.1/$http") 2>/dev/null && break; sleep 0.1; done
[ "$(get /config/system)" = 401 ] && grep -q 'invalid authentication' <(body) || fail "the old token after the restart: $(body)"

stop_crossbar
[ "$exit_code" -eq 0 ] || fail "crossbar exit code $exit_code after SIGINT"
echo "activity, status and access answered; a colour saved and pushed; the new data port served after the restart"
