#!/usr/bin/env bash
# Crossbar with four test stations over loopback. Alice plays selector sounds:
# her talk on is followed by "SelectorTalkOn.wav" in her own audio, sample
# for sample; her battery falling to 30 % by "BatteryLevel@30.wav". Alice's voice activity reaches Bob, who shows voice activity,
# as label indications on and off; Carol, who does not, gets none; Dave,
# coming online while Alice talks, gets her active label at once.
set -euo pipefail
source "$(dirname "$0")/common.sh"
crossbar="$1"
station="$2"
wav_check="$3"
data="$(mktemp -d "${TMPDIR:-/tmp}/orun-system-XXXXXX")"
pid=""
station_pids=()
cleanup() {
  exec 5>&- 6>&- 7>&- 2>/dev/null || true
  for p in "${station_pids[@]}" $pid; do kill -KILL "$p" 2>/dev/null || true; done
  rm -rf "$data"
}
trap cleanup EXIT
out="$data/stdout.txt"

fail() {
  echo "FAIL: $*"
  echo "--- crossbar stdout"; cat "$out"
  echo "--- crossbar stderr"; tail -n 200 "$data/stderr.txt"
  for who in alice bob carol dave; do
    echo "--- $who stdout"; cat "$data/$who.txt" 2>/dev/null || true
    echo "--- $who stderr"; cat "$data/$who-err.txt" 2>/dev/null || true
  done
  exit 1
}

port="$(free_port)"
audio_port="$(free_port)"

panel() {  # name, label id, index, show voice activity (ON/OFF)
  cat <<SECTION
[$1]
LABEL_ID = $2
LABEL_CATEGORY = ORUN_CLIENT
LABEL_INDEX = $3
LABEL_TYPE = DSK_DESKTOP_PANEL
SELECTOR_NAME = "$1"
LOGIN_NAME = "$1"
LOGIN_PASSWORD = "p"
SHOW_VOICE_ACTIVITY_INDICATION = $4
SECTION
}
mkdir -p "$data/crossbar/Sound Files"
{
  cat <<CONFIG
[FILE_INFORMATION]
FILE_VERSION = 5
[SYSTEM_SETTINGS]
$(quiet_ports)
IP_PORT_FOR_PRIMARY_SERVER_DATA = $port
IP_PORT_FOR_PRIMARY_SERVER_AUDIO = $audio_port
AUDIO_MIX_SAMPLE_RATE_IN_HZ = 32000
AUDIO_OUTPUT_LEVEL_GAIN_STEP = 0
BATTERY_LEVEL_MESSAGE_30_PERCENT = ON
[ORUN_CLIENT_DEFAULTS]
AUDIO_CODEC = 0
AUDIO_ENCODE_SAMPLE_RATE_IN_HZ = 32000
AUDIO_FRAMES_PER_PACKET = 1
CONFIG
  panel alice 10001 0 OFF
  echo "PLAY_SELECTOR_ACTIVATION_MESSAGES = ON"
  echo "PLAY_BATTERY_STATUS_MESSAGES = ON"
  echo "SELECTOR_TALK = bob"
  panel bob 10002 1 ON
  panel carol 10003 2 OFF
  panel dave 10004 3 ON
  echo "[EOF]"
} >"$data/crossbar/SystemConfiguration.txt"

sounds="$data/crossbar/Sound Files"
"$wav_check" noise 32000 300 11 "$sounds/SelectorTalkOn.wav" || fail "cannot make the sound file"
"$wav_check" noise 32000 300 12 "$sounds/BatteryLevel@30.wav" || fail "cannot make the sound file"

ORUN_HEADLESS=1 ORUN_DATA_DIR="$data/crossbar" "$crossbar" >"$out" 2>"$data/stderr.txt" &
pid=$!
wait_crossbar_ready

trap '' PIPE
mkfifo "$data/alice.in" "$data/bob.in" "$data/carol.in"
start_station() {  # name, descriptor, extra options...
  local who="$1" fd="$2"
  shift 2
  "$station" --port "$port" --name "$who" --password p --stay --timeout-ms 20000 "$@" \
    <"$data/$who.in" >"$data/$who.txt" 2>"$data/$who-err.txt" &
  station_pids+=($!)
  eval "exec $fd>\"$data/$who.in\""
}
start_station alice 5 --audio --record "$data/alice-heard.wav"
start_station bob 6
start_station carol 7
alice() { echo "$*" >&5 || fail "alice is gone before \"$*\""; }
expect() {  # who, pattern, count: up to 20 s for count lines matching
  local who="$1" pattern="$2" count="${3:-1}"
  for _ in $(seq 1 200); do
    [ "$(grep -c -E "$pattern" "$data/$who.txt" 2>/dev/null || true)" -ge "$count" ] && return 0
    sleep 0.1
  done
  fail "$who: no line \"$pattern\" (x$count) within 20 s"
}
for who in alice bob carol; do expect "$who" '^ready for commands$'; done
# A panel is online from its first status report on.
echo status >&6
echo status >&7
expect bob '^status: sent$'
expect carol '^status: sent$'

# A talk on plays the selector sound to Alice alone.
alice "talk on 10002"
expect alice '^heard: [0-9]+ frames, then a stop$'
alice "save $data/alice-sound.wav"
expect alice "^saved: [0-9]+ samples to $data/alice-sound.wav\$"
"$wav_check" contains "$data/alice-sound.wav" "$sounds/SelectorTalkOn.wav" 8000 ||
  fail "alice did not hear SelectorTalkOn.wav after her talk on"

# The first battery report only records the level; a fall onto 30 % plays its sound.
alice "status 40 1"
alice "status 30 1"
expect alice '^heard: [0-9]+ frames, then a stop$' 2
alice "save $data/alice-battery.wav"
expect alice "^saved: [0-9]+ samples to $data/alice-battery.wav\$"
"$wav_check" contains "$data/alice-battery.wav" "$sounds/BatteryLevel@30.wav" 8000 ||
  fail "alice did not hear BatteryLevel@30.wav when her battery fell to 30 %"

# Voice activity on: Bob sees Alice's label active; Dave, coming online now, too.
alice "voice on"
expect bob '^received 1011 LABEL_VOICE_ACTIVITY_INDICATION label 10001 state 1 spare 0$'
mkfifo "$data/dave.in"
start_station dave 8
expect dave '^ready for commands$'
echo status >&8
expect dave '^received 1011 LABEL_VOICE_ACTIVITY_INDICATION label 10001 state 1 spare 0$'
alice "voice off"
expect bob '^received 1011 LABEL_VOICE_ACTIVITY_INDICATION label 10001 state 0 spare 0$'
expect dave '^received 1011 LABEL_VOICE_ACTIVITY_INDICATION label 10001 state 0 spare 0$'
grep -q 'received 1011' "$data/carol.txt" && fail "carol, who does not show voice activity, got an indication"
[ "$(grep -c 'received 1011' "$data/bob.txt")" -eq 2 ] || fail "bob got more than the two changes"

for fd in 5 6 7 8; do echo quit >&"$fd" || true; done
for p in "${station_pids[@]}"; do wait "$p" || fail "a station ended with exit code $?"; done
station_pids=()
stop_crossbar
[ "$exit_code" -eq 0 ] || fail "crossbar exit code $exit_code after SIGINT"
echo "alice heard her selector and battery sounds; bob and dave saw her voice activity, carol nothing"
