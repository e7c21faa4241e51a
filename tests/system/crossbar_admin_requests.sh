#!/usr/bin/env bash
# Administration requests against the real crossbar with orun-admin: record
# requests and their replies, an unknown id that leaves the link up, a sound
# upload listed without the system sounds beside it, and the privilege rule
# that keeps the master credentials from a standard administrator.
set -euo pipefail
source "$(dirname "$0")/common.sh"
crossbar="$1"
admin="$2"
data="$(mktemp -d "${TMPDIR:-/tmp}/orun-system-XXXXXX")"
pid=""
trap '[ -n "$pid" ] && kill -KILL "$pid" 2>/dev/null; rm -rf "$data"' EXIT
out="$data/stdout.txt"

fail() {
  echo "FAIL: $*"
  echo "--- crossbar stdout"; tail -n 40 "$out"
  for f in "$data"/admin-*.txt; do [ -e "$f" ] && { echo "--- $f"; cat "$f"; }; done
  exit 1
}

port="$(free_port)"
# An audio port of its own: the default one may be held by another crossbar running beside this one.
audio_port="$(free_port)"
mkdir -p "$data/crossbar/Sound Files"
printf 'x' >"$data/crossbar/Sound Files/BatteryLevel@05.wav"
cat >"$data/crossbar/SystemConfiguration.txt" <<CONFIG
[FILE_INFORMATION]
FILE_VERSION = 5
[SYSTEM_SETTINGS]
$(quiet_ports)
IP_PORT_FOR_PRIMARY_SERVER_DATA = $port
IP_PORT_FOR_PRIMARY_SERVER_AUDIO = $audio_port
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
[std]
LABEL_ID = 10002
LABEL_CATEGORY = ORUN_CLIENT
LABEL_INDEX = 1
LABEL_TYPE = DSK_DESKTOP_PANEL
SELECTOR_NAME = "Standard"
LOGIN_NAME = "std"
LOGIN_PASSWORD = "stdpw"
OVERSEER_PRIVILEGES = STANDARD_PRIVILEGES
[group]
LABEL_ID = 10003
LABEL_CATEGORY = ORUN_FIXED_GROUP
LABEL_INDEX = 4
SELECTOR_NAME = "Group Four"
[EOF]
CONFIG

ORUN_HEADLESS=1 ORUN_DATA_DIR="$data/crossbar" "$crossbar" >"$out" 2>"$data/stderr.txt" &
pid=$!
wait_crossbar_ready

run_admin() {  # output-name arguments...
  local name="$1"
  shift
  set +e
  "$admin" --port "$port" --timeout-ms 20000 "$@" >"$data/admin-$name.txt" 2>&1
  code=$?
  set -e
}

# Requests and replies; 6030 is no request, and the link stays up after it.
head -c 96 /dev/zero >"$data/sound.bin"
printf 'mine.wav' | iconv -f UTF-8 -t UTF-16LE >"$data/upload.bin"
head -c $((42 - 16)) /dev/zero >>"$data/upload.bin"
printf '\x00\x00\x60\x00\x00\x00' >>"$data/upload.bin"
cat "$data/sound.bin" >>"$data/upload.bin"
run_admin requests --name admin --password masterpw --send 6006:0= --send 6006:65535= --send 6009:0= \
  --send 6009:65534= --send 6015:0= --send 6026:4= --send 6043=0000 --send 6030= \
  --send "6059@$data/upload.bin" --send 6057= --wait-for 6058
[ "$code" = 0 ] || fail "requests: exit code $code"
expected='received 2006 CONFIGURATION_DATA_AUDIO_SETTINGS param 0 bytes 50
received 2006 CONFIGURATION_DATA_AUDIO_SETTINGS param 65535 bytes 50
received 2004 CONFIGURATION_DATA_CLIENT_OPTIONS param 0 bytes 250
received 2004 CONFIGURATION_DATA_CLIENT_OPTIONS param 65534 bytes 550
received 2001 CONFIGURATION_DATA_SELECTOR_ASSIGNMENTS param 0 bytes
received 6027 ADMIN_FIXED_GROUP_MEMBERSHIP_RESPONSE param 4 bytes 125
received 6044 ADMIN_GET_DEBUG_FILTER_RESPONSE param
received 6058 ADMIN_SOUND_FILE_LIST_RESPONSE param 1 bytes 44'
actual="$(grep '^received' "$data/admin-requests.txt")"
[ "$(printf '%s\n' "$actual" | wc -l)" = 8 ] || fail "replies: $actual"
paste -d'|' <(printf '%s\n' "$expected") <(printf '%s\n' "$actual") | while IFS='|' read -r want got; do
  case "$got" in "$want"*) ;; *) fail "expected \"$want\", got \"$got\"" ;; esac
done
[ "$(stat -c %s "$data/crossbar/Sound Files/mine.wav")" = 96 ] || fail "the upload was not stored"

# A standard administrator may not change the master credentials; a later
# master login still works with the old ones and shows them.
printf '\xff\xff' >"$data/master.bin"
printf 'usurper' | iconv -f UTF-8 -t UTF-16LE >>"$data/master.bin"
head -c $((86 - 2 - 14)) /dev/zero >>"$data/master.bin"
run_admin standard --name std --password stdpw --send "6034@$data/master.bin" --send 6006:0= --wait-for 2006
[ "$code" = 0 ] || fail "standard administrator: exit code $code"
run_admin master --name admin --password masterpw --print-burst
[ "$code" = 0 ] || fail "the master credentials changed: exit code $code"
grep -q '^burst: 2009 .* name "admin" password set$' "$data/admin-master.txt" || fail "master record changed"

stop_crossbar
[ "$exit_code" -eq 0 ] || fail "crossbar exit code $exit_code after SIGINT"
echo "requests answered, the upload listed, the master credentials kept from a standard administrator"
