#!/usr/bin/env bash
# A failover pair's whole course with clients, two real crossbar processes
# on one host. Only the primary's file holds the clients (alice and bob),
# the logo and the automatic failback (relative, one minute):
#   cold start        the secondary stands by with the primary's copy: its
#                     saved file holds the clients, its folder the logo
#   primary killed    the secondary serves; alice and bob log in there with
#                     the copied credentials and bob hears alice
#   primary returns   while they are logged in: it receives the whole
#                     configuration from the secondary and stands by
#   failback          a minute after the take-over the secondary hands the
#                     service back and the primary serves again
# Usage: crossbar_failover_course.sh <crossbar> <orun-station> <wav_check>
set -euo pipefail
source "$(dirname "$0")/common.sh"
crossbar="$1"
station="$2"
wav_check="$3"
work="$(mktemp -d "${TMPDIR:-/tmp}/orun-failover-XXXXXX")"
primary_pid=""
secondary_pid=""
pid=""
source "$(dirname "$0")/failover_common.sh"
trap end_pair_and_stations EXIT
fail() { fail_with_stations "$@"; }
settings() {
  pair_settings 0
  printf '%s\n' "AUDIO_MIX_SAMPLE_RATE_IN_HZ = 32000" "AUDIO_OUTPUT_LEVEL_GAIN_STEP = 0"
}
panel() {  # section id index name login password talk
  printf '[%s]\nLABEL_ID = %s\nLABEL_CATEGORY = ORUN_CLIENT\nLABEL_INDEX = %s\nLABEL_TYPE = DSK_DESKTOP_PANEL\n' "$1" "$2" "$3"
  printf 'SELECTOR_NAME = "%s"\nLOGIN_NAME = "%s"\nLOGIN_PASSWORD = "%s"\nSELECTOR_TALK = %s\n' "$4" "$5" "$6" "$7"
}
make_pair_folders
{
  printf '[FILE_INFORMATION]\nFILE_VERSION = 5\n[SYSTEM_SETTINGS]\n'
  settings
  printf 'FAILOVER_AUTOMATIC_FAILBACK_TYPE = Relative\nFAILOVER_AUTOMATIC_FAILBACK_TIME = 00:01\n'
  printf '[USER_INTERFACE_SETTINGS]\nUI_LOGO_FILENAME = logo.png\n'
  printf '[ORUN_CLIENT_DEFAULTS]\nAUDIO_CODEC = 0\nAUDIO_ENCODE_SAMPLE_RATE_IN_HZ = 32000\nAUDIO_FRAMES_PER_PACKET = 1\n'
  panel alice 10001 0 Alice alice a bob
  panel bob 10002 1 Bob bob b alice
  printf '[EOF]\n'
} >"$work/primary/crossbar/SystemConfiguration.txt"
mkdir -p "$work/primary/crossbar/Graphics Files"
head -c 3000 /dev/urandom >"$work/primary/crossbar/Graphics Files/logo.png"
{
  printf '[FILE_INFORMATION]\nFILE_VERSION = 5\n[SYSTEM_SETTINGS]\n'
  settings
  printf '[EOF]\n'
} >"$work/secondary/crossbar/SystemConfiguration.txt"
"$wav_check" noise 32000 4000 7 "$work/speech.wav" || fail "cannot make the speech file"

saved_text() { iconv -f UTF-16LE -t UTF-8 "$work/$1/crossbar/SystemConfiguration.txt" 2>/dev/null; }
holds_clients() { grep -q 'LOGIN_NAME *= *"alice"' <(saved_text "$1") && grep -q 'LOGIN_NAME *= *"bob"' <(saved_text "$1"); }

# Cold start: the secondary stands by with the primary's configuration.
start secondary
wait_for 20 "secondary failover port listening" port_open "$failover_port"
start primary
wait_for 20 "primary data port open" port_open "$primary_data"
wait_for 20 "secondary standing by" state_is 2
wait_for 20 "the primary's logo at the secondary" copied_logo
wait_for 30 "the primary's clients in the secondary's saved file" holds_clients secondary
grep -q 'FAILOVER_AUTOMATIC_FAILBACK_TYPE *= *Relative' <(saved_text secondary) || fail "no failback setting at the secondary"

# The primary dies: the secondary serves on its ports.
kill -KILL "$primary_pid"
wait "$primary_pid" 2>/dev/null || true
primary_pid=""
wait_for 20 "secondary active" has_line secondary "[Failover]: Local Server Activating / No Remote Server."
wait_for 20 "secondary data port open" port_open "$secondary_data"

# Alice and Bob log in there with the copied credentials; Bob hears Alice.
mkfifo "$work/alice.in" "$work/bob.in"
"$station" --port "$secondary_data" --secondary --audio-port "$secondary_audio" --name alice --password a --audio \
  --wav "$work/speech.wav" --stay --timeout-ms 20000 <"$work/alice.in" >"$work/alice.txt" 2>"$work/alice-err.txt" &
alice_pid=$!
exec 5>"$work/alice.in"
"$station" --port "$secondary_data" --secondary --audio-port "$secondary_audio" --name bob --password b --audio --stay \
  --timeout-ms 20000 <"$work/bob.in" >"$work/bob.txt" 2>"$work/bob-err.txt" &
bob_pid=$!
exec 6>"$work/bob.in"
trap '' PIPE
alice() { echo "$*" >&5 || fail "alice is gone before \"$*\""; }
bob() { echo "$*" >&6 || fail "bob is gone before \"$*\""; }
expect() {  # who pattern [count]
  local who="$1" pattern="$2" count="${3:-1}"
  for _ in $(seq 1 200); do
    [ "$(grep -c -E "$pattern" "$work/$who.txt" 2>/dev/null || true)" -ge "$count" ] && return 0
    sleep 0.1
  done
  fail "$who: no line \"$pattern\" (x$count) within 20 s"
}
expect alice '^ready for commands$'
expect bob '^ready for commands$'
alice "talk on 10002"
expect bob '^received 4000 DESKSET_CALL_NOTIFICATION_ON$'
alice "send 1000"
expect alice '^send: [0-9]+ frames, then a stop$'
alice "talk off 10002"
expect bob '^received 4001 DESKSET_CALL_NOTIFICATION_OFF$'
sleep 0.5
expect bob '^heard: [0-9]+ frames, then a stop$'
bob "save $work/bob-heard.wav"
expect bob "^saved: [0-9]+ samples to $work/bob-heard.wav\$"
"$wav_check" contains "$work/bob-heard.wav" "$work/speech.wav" 16000 || fail "bob did not hear alice on the secondary"

# The primary returns while they are logged in: the secondary, serving two
# clients, sends it the whole configuration and it stands by.
rm -rf "$work/primary/crossbar/Graphics Files"
start primary
wait_for 30 "the full transfer at the secondary" has_line secondary "[Failover]: Sending Configuration to Primary Server"
wait_for 20 "the logo back at the primary" copied_logo
wait_for 20 "primary standing by" has_line primary "[Failover]: Local Server Inactive / Remote Server Active"
port_open "$primary_data" && fail "a standing-by primary serves its data port"

# A minute after the take-over the secondary hands the service back.
wait_for 90 "automatic failback" has_line secondary "[Failover]: Initiating Automatic Failback"
wait_for 20 "secondary standing by after the failback" state_is 2
wait_for 20 "primary serving after the failback" port_open "$primary_data"
wait_for 20 "secondary data port closed" port_closed "$secondary_data"

# The stations served by the secondary are done (their server stood down).
end_stations alice bob
stop_pair
echo "failover course: copy at cold start, take-over with two stations talking, return with the full transfer, failback"
