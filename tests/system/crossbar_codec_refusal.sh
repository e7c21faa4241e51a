#!/usr/bin/env bash
# A codec this build cannot create (iLBC 3, G.722.1 8), or one it cannot
# create at the client's sample rate (GSM at 16 kHz, G.722 at 8 kHz, any
# codec at 44.1 kHz), is refused at every door of the real crossbar: the file
# read at start (an activity line names the line or section, the client and
# the settings; the client keeps the codec and rate it had), REST PUT and
# POST with curl (422 and the usual MESSAGE body, nothing of the body
# stored), and the administration link with orun-admin (the record refused
# whole, the stored one sent back). A restart then shows nothing of it was
# stored, and a pair that can be created was.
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
  for f in "$data"/admin-*.txt "$data"/*.json; do [ -e "$f" ] && { echo "--- $f"; cat "$f"; }; done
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
SYSTEM_ADMINISTRATOR_LOGIN_NAME = "admin"
SYSTEM_ADMINISTRATOR_LOGIN_PASSWORD = "masterpw"
[ORUN_CLIENT_DEFAULTS]
AUDIO_CODEC = 1
[desk1]
LABEL_ID = 10001
LABEL_CATEGORY = ORUN_CLIENT
LABEL_INDEX = 0
LABEL_TYPE = DSK_DESKTOP_PANEL
SELECTOR_NAME = "Desk One"
LOGIN_NAME = "desk1"
LOGIN_PASSWORD = "first"
AUDIO_CODEC = 3
[desk3]
LABEL_ID = 10003
LABEL_CATEGORY = ORUN_CLIENT
LABEL_INDEX = 1
LABEL_TYPE = DSK_DESKTOP_PANEL
SELECTOR_NAME = "Desk Three"
LOGIN_NAME = "desk3"
AUDIO_ENCODE_SAMPLE_RATE_IN_HZ = 16000
AUDIO_CODEC = 6
[EOF]
CONFIG

start() {
  ORUN_HEADLESS=1 ORUN_DATA_DIR="$data/crossbar" "$crossbar" >"$out" 2>"$data/stderr.txt" &
  pid=$!
  wait_crossbar_ready
  wait_line "$out" "Server ready for HTTP connections"
}
start
wait_line "$out" 'Configuration file line 22: \[desk1\] AUDIO_CODEC 3 \(iLBC\) cannot be created here; the client keeps AUDIO_CODEC 1 \(Speex CELP\)'
wait_line "$out" 'Configuration file section \[desk3\]: AUDIO_CODEC 6 \(GSM\) at AUDIO_ENCODE_SAMPLE_RATE_IN_HZ 16000 cannot be created here; the client keeps AUDIO_CODEC 1 \(Speex CELP\) at AUDIO_ENCODE_SAMPLE_RATE_IN_HZ 32000'

token=""
request() { rest_request "$@"; }
login() {
  [ "$(request login.json POST authentication '{"LOGIN_NAME":"admin","LOGIN_PASSWORD":"masterpw"}')" = 200 ] ||
    fail "master login"
  token="$(access_token "$data/login.json")"
}
login
[ "$(request desk1-before.json GET config/clients/10001)" = 200 ] || fail "GET desk1"
refusal='{"MESSAGE":"The requested AUDIO_CODEC cannot be created by this system!"}'
for codec in 3 8; do
  [ "$(request put-$codec.json PUT config/clients/10001 "{\"DESCRIPTION\":\"codec $codec\",\"AUDIO_CODEC\":$codec}")" = 422 ] ||
    fail "PUT AUDIO_CODEC $codec was not refused"
  [ "$(cat "$data/put-$codec.json")" = "$refusal" ] || fail "PUT AUDIO_CODEC $codec: $(cat "$data/put-$codec.json")"
done
[ "$(request post.json POST config/clients \
  '{"LABEL_CATEGORY":"ORUN_CLIENT","LABEL_TYPE":"DSK_DESKTOP_PANEL","LOGIN_NAME":"desk2","LOGIN_PASSWORD":"x","SELECTOR_NAME":"Desk Two","AUDIO_CODEC":8}')" = 422 ] ||
  fail "POST with AUDIO_CODEC 8 was not refused"
[ "$(cat "$data/post.json")" = "$refusal" ] || fail "POST: $(cat "$data/post.json")"
# Codec and rate together, each from the body or else from the stored record.
rate_refusal='{"MESSAGE":"The requested AUDIO_CODEC cannot be created at this AUDIO_ENCODE_SAMPLE_RATE_IN_HZ by this system!"}'
n=0
for pair in '"AUDIO_CODEC":6' '"AUDIO_ENCODE_SAMPLE_RATE_IN_HZ":44100' '"AUDIO_CODEC":2,"AUDIO_ENCODE_SAMPLE_RATE_IN_HZ":8000'; do
  n=$((n + 1))
  [ "$(request put-pair-$n.json PUT config/clients/10001 "{\"DESCRIPTION\":\"pair $n\",$pair}")" = 422 ] ||
    fail "PUT $pair was not refused"
  [ "$(cat "$data/put-pair-$n.json")" = "$rate_refusal" ] || fail "PUT $pair: $(cat "$data/put-pair-$n.json")"
done
[ "$(request post-pair.json POST config/clients \
  '{"LABEL_CATEGORY":"ORUN_CLIENT","LABEL_TYPE":"DSK_DESKTOP_PANEL","LOGIN_NAME":"desk2","LOGIN_PASSWORD":"x","SELECTOR_NAME":"Desk Two","AUDIO_CODEC":4}')" = 422 ] ||
  fail "POST with AUDIO_CODEC 4 at the default 32 kHz was not refused"
[ "$(cat "$data/post-pair.json")" = "$rate_refusal" ] || fail "POST pair: $(cat "$data/post-pair.json")"
wait_line "$out" "'Desk One': AUDIO_CODEC 2 \(G.722 ADPCM\) at AUDIO_ENCODE_SAMPLE_RATE_IN_HZ 8000 cannot be created here"
wait_line "$out" "'Desk Two': AUDIO_CODEC 4 \(G.711 u-Law PCM\) at AUDIO_ENCODE_SAMPLE_RATE_IN_HZ 32000 cannot be created here"
[ "$(request put-wide.json PUT config/clients/10003 '{"AUDIO_CODEC":2,"AUDIO_ENCODE_SAMPLE_RATE_IN_HZ":16000}')" = 204 ] ||
  fail "PUT G.722 at 16 kHz: $(cat "$data/put-wide.json")"
wait_line "$out" "\[n/a\]: System Configuration change refused \.\.\. 'Desk One': AUDIO_CODEC 3 \(iLBC\) cannot be created here"
wait_line "$out" "\[n/a\]: System Configuration change refused \.\.\. 'Desk Two': AUDIO_CODEC 8 \(G.722.1 ADPCM\) cannot be created here"
grep -q "'Desk One' updated\|'Desk Two' added" "$out" && fail "a refused request was logged as a change"

# The administration link: a record for desk1 with codec 8 (its other fields
# zero, unlike the stored ones) is refused whole and answered with the stored one.
head -c 50 /dev/zero >"$data/audio-8.bin"
printf '\x08' | dd of="$data/audio-8.bin" bs=1 seek=0 conv=notrunc status=none
"$admin" --port "$port" --timeout-ms 20000 --name admin --password masterpw --send "2006:0@$data/audio-8.bin" \
  --wait-for 2006 >"$data/admin-send.txt" 2>&1 || fail "sending desk1's audio settings"
grep -q '^received 2006 CONFIGURATION_DATA_AUDIO_SETTINGS param 0 bytes 50 codec 1 rate [1-9]' "$data/admin-send.txt" ||
  fail "the stored record (codec 1) was not sent back"
wait_line "$out" "\[admin\]: System Configuration change refused \.\.\. 'Desk One' Audio Settings: AUDIO_CODEC 8 \(G.722.1 ADPCM\) cannot be created here"
grep -q "'Desk One' Audio Settings updated" "$out" && fail "the refused record was logged as a change"

# After a restart nothing of the refused changes is there.
stop_crossbar
[ "$exit_code" -eq 0 ] || fail "crossbar exit code $exit_code after SIGINT"
start
login
[ "$(request desk1.json GET config/clients/10001)" = 200 ] || fail "GET desk1 after the restart"
grep -q '"AUDIO_CODEC":1[,}]' "$data/desk1.json" || fail "desk1's codec after the restart: $(cat "$data/desk1.json")"
cmp -s "$data/desk1-before.json" "$data/desk1.json" || fail "desk1 changed: $(cat "$data/desk1.json")"
[ "$(request desk3.json GET config/clients/10003)" = 200 ] || fail "GET desk3 after the restart"
grep -q '"AUDIO_CODEC":2[,}]' "$data/desk3.json" && grep -q '"AUDIO_ENCODE_SAMPLE_RATE_IN_HZ":16000[,}]' "$data/desk3.json" ||
  fail "desk3's G.722 at 16 kHz after the restart: $(cat "$data/desk3.json")"
[ "$(request clients.json GET config/clients)" = 200 ] || fail "GET the clients after the restart"
grep -q 'Desk Two' "$data/clients.json" && fail "the refused client was created"
stop_crossbar
[ "$exit_code" -eq 0 ] || fail "crossbar exit code $exit_code after SIGINT"
echo "PASS"
