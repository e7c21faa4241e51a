#!/usr/bin/env bash
# What a setting may hold is checked at every door of the real crossbar: the
# file read at start takes the nearest valid value (or the default) with one
# activity line naming section, key and value used, and moves a port another
# setting holds, every listener still starting; REST PUT and POST with curl
# refuse a value out of range (422, a MESSAGE naming the key, nothing of the
# body stored), as they refuse a talk/listen name another label has, an
# unknown party-line member, an empty login name and two settings on one
# port; a too-large body gets 413 with a MESSAGE; the administration link
# with orun-admin refuses the record and sends the stored one back. A restart
# shows nothing refused was stored.
set -euo pipefail
source "$(dirname "$0")/common.sh"
crossbar="$1"
admin="$2"
data="$(mktemp -d "${TMPDIR:-/tmp}/orun-system-XXXXXX")"
pid=""
trap 'kill -KILL $pid 2>/dev/null || true; rm -rf "$data"' EXIT
out="$data/stdout.txt"

fail() {
  echo "FAIL: $*"
  echo "--- crossbar stdout"; tail -n 60 "$out"
  for f in "$data"/admin-*.txt; do [ -e "$f" ] && { echo "--- $f"; cat "$f"; }; done
  exit 1
}
port="$(free_port)"
audio_port="$(free_port)"
http="$(free_port)"
mkdir -p "$data/crossbar"
cat >"$data/crossbar/SystemConfiguration.txt" <<CONFIG
[FILE_INFORMATION]
FILE_VERSION = 5
[SYSTEM_SETTINGS]
$(quiet_ports)
IP_PORT_FOR_PRIMARY_SERVER_DATA = $port
IP_PORT_FOR_PRIMARY_SERVER_AUDIO = $audio_port
IP_PORT_FOR_WEB_SERVER_HTTP = $http
IP_PORT_FOR_LUMICAST_RTSP_AND_RTP_OVER_HTTP = $http
AUDIO_MIX_SAMPLE_RATE_IN_HZ = 12345
FAILOVER_ACTIVATION_DELAY = -5
SYSTEM_ADMINISTRATOR_LOGIN_NAME = "admin"
SYSTEM_ADMINISTRATOR_LOGIN_PASSWORD = "masterpw"
[desk1]
LABEL_ID = 10001
LABEL_CATEGORY = ORUN_CLIENT
LABEL_INDEX = 0
LABEL_TYPE = DSK_DESKTOP_PANEL
SELECTOR_NAME = "Desk One"
LOGIN_NAME = "desk1"
AUDIO_FRAMES_PER_PACKET = -3
[desk3]
LABEL_ID = 10003
LABEL_CATEGORY = ORUN_CLIENT
LABEL_INDEX = 1
LABEL_TYPE = DSK_DESKTOP_PANEL
SELECTOR_NAME = "Desk Three"
LOGIN_NAME = "desk3"
[line]
LABEL_ID = 10010
LABEL_CATEGORY = ORUN_PARTY_LINE
LABEL_INDEX = 0
SELECTOR_NAME = "Line"
[EOF]
CONFIG

start() {
  ORUN_HEADLESS=1 ORUN_DATA_DIR="$data/crossbar" "$crossbar" >"$out" 2>"$data/stderr.txt" &
  pid=$!
  wait_crossbar_ready
  wait_line "$out" "Server ready for HTTP connections"
}
start
moved=$((http + 1))
wait_line "$out" "\[SYSTEM_SETTINGS\] AUDIO_MIX_SAMPLE_RATE_IN_HZ 12345 is not one of 8000, 16000, 32000, 48000; 32000 is used instead"
wait_line "$out" "\[SYSTEM_SETTINGS\] FAILOVER_ACTIVATION_DELAY -5 is outside 0 to 65535; 0 is used instead"
wait_line "$out" "\[SYSTEM_SETTINGS\]: IP_PORT_FOR_LUMICAST_RTSP_AND_RTP_OVER_HTTP $http is the port of IP_PORT_FOR_WEB_SERVER_HTTP; $moved is used instead"
wait_line "$out" "\[desk1\] AUDIO_FRAMES_PER_PACKET -3 is outside 1 to 5; 1 is used instead"
# Every listener started.
wait_line "$out" "Server ready for RTSP connections"
wait_line "$out" "Server ready for RTSP over HTTP connections \.\.\. Base URL: .*:$moved"
grep -q "Unable to initialize" "$out" && fail "a listener did not start"

token=""
request() { rest_request "$@"; }
login() {
  [ "$(request login.json POST authentication '{"LOGIN_NAME":"admin","LOGIN_PASSWORD":"masterpw"}')" = 200 ] ||
    fail "master login"
  token="$(access_token "$data/login.json")"
}
# expect <status> <MESSAGE> <file> <method> <path> <body>
expect() {
  local status="$1" message="$2" file="$3"
  shift 3
  local got
  got="$(request "$file" "$@")"
  [ "$got" = "$status" ] || fail "$* answered $got: $(head -c 300 "$data/$file")"
  [ "$(cat "$data/$file")" = "{\"MESSAGE\":\"$message\"}" ] || fail "$*: $(head -c 300 "$data/$file")"
}
login
[ "$(request desk1-before.json GET config/clients/10001)" = 200 ] || fail "GET desk1"
grep -q '"AUDIO_FRAMES_PER_PACKET":1[,}]' "$data/desk1-before.json" || fail "desk1's frames: $(cat "$data/desk1-before.json")"

# (key, value out of range, refusal) through PUT and POST.
n=0
while IFS='|' read -r key value refusal; do
  n=$((n + 1))
  expect 422 "$refusal" put-$n.json PUT config/clients/10001 "{\"DESCRIPTION\":\"edit $n\",\"$key\":$value}"
  expect 422 "$refusal" post-$n.json POST config/clients \
    "{\"LABEL_CATEGORY\":\"ORUN_CLIENT\",\"LABEL_TYPE\":\"DSK_DESKTOP_PANEL\",\"LOGIN_NAME\":\"desk2\",\"LOGIN_PASSWORD\":\"x\",\"SELECTOR_NAME\":\"Desk Two\",\"$key\":$value}"
done <<'TABLE'
AUDIO_OUTPUT_LEVEL_GAIN_STEP|"200"|AUDIO_OUTPUT_LEVEL_GAIN_STEP 200 is outside -3 to 3
AUDIO_CODEC|300|AUDIO_CODEC 300 is outside 0 to 255
AUDIO_CODEC|-1|AUDIO_CODEC -1 is outside 0 to 255
AUDIO_JITTER_BUFFER_SIZE_IN_MS|65556|AUDIO_JITTER_BUFFER_SIZE_IN_MS 65556 is outside 0 to 1000
AUDIO_FRAMES_PER_PACKET|100000|AUDIO_FRAMES_PER_PACKET 100000 is outside 1 to 5
TABLE
expect 422 "LOGIN_NAME may not be empty" login.json PUT config/clients/10001 '{"LOGIN_NAME":""}'
expect 422 "Selector Talk/Listen Name already exists" name.json PUT config/clients/10003 '{"SELECTOR_NAME":"Desk One"}'
expect 422 "Selector Talk/Listen Name already exists" name-post.json POST config/clients \
  '{"LABEL_CATEGORY":"ORUN_CLIENT","LABEL_TYPE":"DSK_DESKTOP_PANEL","LOGIN_NAME":"desk2","LOGIN_PASSWORD":"x","SELECTOR_NAME":"Desk Three"}'
expect 422 'MEMBERS ID 99999 names no client of this system' members.json PUT config/partylines/10010 \
  '{"MEMBERS":[{"ID":10001},{"ID":99999}]}'
head -c 60000 /dev/zero | tr '\0' 'x' | sed 's/^/{"DESCRIPTION":"/; s/$/"}/' >"$data/large.txt"
expect 413 "The request body is larger than this API accepts." large.json PUT config/clients/10001 "@$data/large.txt"
# Two settings on one port, and a value the mixer cannot run, over /config/system.
expect 422 "Malformed or missing JSON Field: IP_PORT_FOR_PRIMARY_SERVER_SIP $http is the port of IP_PORT_FOR_WEB_SERVER_HTTP" \
  sip.json PUT config/system "{\"IP_PORT_FOR_PRIMARY_SERVER_SIP\":$http}"
expect 422 "Malformed or missing JSON Field: AUDIO_MIX_SAMPLE_RATE_IN_HZ: 12345 is not one of 8000, 16000, 32000, 48000" \
  mix.json PUT config/system '{"AUDIO_MIX_SAMPLE_RATE_IN_HZ":12345}'
grep -q "'Desk One' updated\|'Desk Two' added\|'Desk Three' updated\|'Line' updated" "$out" &&
  fail "a refused request was logged as a change"
# Valid keys still apply.
[ "$(request valid.json PUT config/clients/10003 '{"AUDIO_FRAMES_PER_PACKET":3,"SELECTOR_NAME":"Desk Three"}')" = 204 ] ||
  fail "a valid PUT: $(cat "$data/valid.json")"

# The administration link: desk1's audio record with AUDIO_OUTPUT_LEVEL_GAIN_STEP
# 200 (a byte, -56 as the signed step) and the rest as stored is refused
# whole, and the stored record is sent back.
printf '\x01\x00\x00\x7d\x00\xc8\xe8\x03\x02\x00\x68\x01\x00\x01\x01\x00\x00\x00\x00\x01\x14\x00\xc8\x00\x00\x00\x64\x00\x00\x00\x14\x00' \
  >"$data/audio.bin"
head -c 18 /dev/zero >>"$data/audio.bin"
"$admin" --port "$port" --timeout-ms 20000 --name admin --password masterpw --send "2006:0@$data/audio.bin" \
  --wait-for 2006 >"$data/admin-send.txt" 2>&1 || fail "sending desk1's audio settings"
grep -q '^received 2006 CONFIGURATION_DATA_AUDIO_SETTINGS param 0 bytes 50 codec 1 rate 32000' "$data/admin-send.txt" ||
  fail "the stored record was not sent back"
wait_line "$out" "\[admin\]: System Configuration change refused \.\.\. 'Desk One' Audio Settings: AUDIO_OUTPUT_LEVEL_GAIN_STEP -56 is outside -3 to 3"

# After a restart nothing refused is there.
stop_crossbar
[ "$exit_code" -eq 0 ] || fail "crossbar exit code $exit_code after SIGINT"
start
login
[ "$(request desk1.json GET config/clients/10001)" = 200 ] || fail "GET desk1 after the restart"
cmp -s "$data/desk1-before.json" "$data/desk1.json" || fail "desk1 changed: $(cat "$data/desk1.json")"
[ "$(request desk3.json GET config/clients/10003)" = 200 ] || fail "GET desk3 after the restart"
grep -q '"AUDIO_FRAMES_PER_PACKET":3[,}]' "$data/desk3.json" || fail "desk3's valid change: $(cat "$data/desk3.json")"
[ "$(request clients.json GET config/clients)" = 200 ] || fail "GET the clients after the restart"
grep -q 'Desk Two' "$data/clients.json" && fail "a refused client was created"
[ "$(request line.json GET config/partylines/10010)" = 200 ] || fail "GET the party line"
[ "$(request system.json GET config/system)" = 200 ] || fail "GET the system settings"
grep -q "\"IP_PORT_FOR_PRIMARY_SERVER_SIP\":$http[,}]" "$data/system.json" && fail "the SIP port took the HTTP port"
grep -q "\"IP_PORT_FOR_LUMICAST_RTSP_AND_RTP_OVER_HTTP\":$moved[,}]" "$data/system.json" ||
  fail "the moved port was not kept: $(cat "$data/system.json")"
stop_crossbar
[ "$exit_code" -eq 0 ] || fail "crossbar exit code $exit_code after SIGINT"
echo "PASS"
