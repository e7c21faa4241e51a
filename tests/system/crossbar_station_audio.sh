#!/usr/bin/env bash
# Crossbar and two test stations over loopback, both with UDP audio. Alice
# talks to Bob: Bob's recording holds Alice's PCM sample for sample (every
# gain 0, one rate end to end), Alice hears nothing of herself, and Alice's
# talk off gives Bob a call notification off (4001) and an audio stop. Then
# each changes codec mid-call and the same holds.
set -euo pipefail
source "$(dirname "$0")/common.sh"
crossbar="$1"
station="$2"
wav_check="$3"
data="$(mktemp -d "${TMPDIR:-/tmp}/orun-system-XXXXXX")"
pid=""
alice_pid=""
bob_pid=""
cleanup() {
  exec 5>&- 6>&- 2>/dev/null || true
  for p in $alice_pid $bob_pid $pid; do kill -KILL "$p" 2>/dev/null || true; done
  rm -rf "$data"
}
trap cleanup EXIT
out="$data/stdout.txt"

fail() {
  echo "FAIL: $*"
  echo "--- crossbar stdout"; cat "$out"
  echo "--- crossbar stderr"; cat "$data/stderr.txt"
  for who in alice bob; do
    echo "--- $who stdout"; cat "$data/$who.txt" 2>/dev/null || true
    echo "--- $who stderr"; cat "$data/$who-err.txt" 2>/dev/null || true
  done
  exit 1
}

port="$(free_port)"
audio_port="$(free_port)"

# Two panels at one rate with the mixer (32 kHz), PCM in 20 ms frames, every gain 0.
mkdir -p "$data/crossbar"
cat >"$data/crossbar/SystemConfiguration.txt" <<CONFIG
[FILE_INFORMATION]
FILE_VERSION = 5
[SYSTEM_SETTINGS]
$(quiet_ports)
IP_PORT_FOR_PRIMARY_SERVER_DATA = $port
IP_PORT_FOR_PRIMARY_SERVER_AUDIO = $audio_port
AUDIO_MIX_SAMPLE_RATE_IN_HZ = 32000
AUDIO_OUTPUT_LEVEL_GAIN_STEP = 0
[ORUN_CLIENT_DEFAULTS]
AUDIO_CODEC = 0
AUDIO_ENCODE_SAMPLE_RATE_IN_HZ = 32000
AUDIO_FRAMES_PER_PACKET = 1
$(alice_and_bob_panels)
[EOF]
CONFIG

"$wav_check" noise 32000 4000 7 "$data/speech.wav" || fail "cannot make the speech file"

ORUN_HEADLESS=1 ORUN_DATA_DIR="$data/crossbar" "$crossbar" >"$out" 2>"$data/stderr.txt" &
pid=$!
wait_crossbar_ready

# Each station follows the commands written to its FIFO.
mkfifo "$data/alice.in" "$data/bob.in"
"$station" --port "$port" --name alice --password a --audio --wav "$data/speech.wav" --record "$data/alice-heard.wav" \
  --stay --timeout-ms 20000 <"$data/alice.in" >"$data/alice.txt" 2>"$data/alice-err.txt" &
alice_pid=$!
exec 5>"$data/alice.in"
"$station" --port "$port" --name bob --password b --audio --stay --timeout-ms 20000 \
  <"$data/bob.in" >"$data/bob.txt" 2>"$data/bob-err.txt" &
bob_pid=$!
exec 6>"$data/bob.in"
# A station that has ended makes the write fail (not the shell die of SIGPIPE).
trap '' PIPE
alice() { echo "$*" >&5 || fail "alice is gone before \"$*\""; }
bob() { echo "$*" >&6 || fail "bob is gone before \"$*\""; }
# Waits up to 20 s until the station's output holds count lines matching the pattern.
expect() {
  local who="$1" pattern="$2" count="${3:-1}"
  for _ in $(seq 1 200); do
    [ "$(grep -c -E "$pattern" "$data/$who.txt" 2>/dev/null || true)" -ge "$count" ] && return 0
    sleep 0.1
  done
  fail "$who: no line \"$pattern\" (x$count) within 20 s"
}
expect alice '^ready for commands$'
expect bob '^ready for commands$'
grep -q '^audio path: proven on try [0-9]* ' "$data/alice.txt" || fail "alice's path test"
grep -q '^audio: codec 0, 32000 Hz, 1 frames a packet$' "$data/bob.txt" || fail "bob's stream settings"

count() { grep -c -E "$2" "$data/$1.txt" || true; }
# One talk: talk on, a second of speech, talk off. Bob's stream ends with an
# audio stop (on a loaded machine a late block may end it early and a new
# one starts); what Bob heard is saved once the last stop has come.
talk() {
  local round="$1" stops
  stops="$(count bob '^heard: [0-9]+ frames, then a stop$')"
  alice "talk on 10002"
  expect bob '^received 4000 DESKSET_CALL_NOTIFICATION_ON$' "$round"
  alice "send 1000"
  expect alice '^send: [0-9]+ frames, then a stop$' "$round"
  alice "talk off 10002"
  expect bob '^received 4001 DESKSET_CALL_NOTIFICATION_OFF$' "$round"
  sleep 0.5  # the jitter buffer plays out
  expect bob '^heard: [0-9]+ frames, then a stop$' "$((stops + 1))"
  bob "save $data/bob-heard-$round.wav"
  expect bob "^saved: [0-9]+ samples to $data/bob-heard-$round.wav\$"
}

talk 1
"$wav_check" contains "$data/bob-heard-1.wav" "$data/speech.wav" 16000 || fail "bob did not hear alice unchanged"

# Alice changes codec mid-call (a rebuild of her audio on Crossbar) and talks again.
alice "codec 9"
expect alice '^codec 9: asked and in use$'
alice "wait 500"
talk 2
"$wav_check" contains "$data/bob-heard-2.wav" "$data/speech.wav" 16000 ||
  fail "after alice's codec change bob did not hear her unchanged"

# Bob, the listener, changes codec mid-call and Alice talks again.
# KNOWN FAULT, mended on another branch: Crossbar restarts the audio threads
# of a client whose audio it rebuilds without the interface socket, so Bob
# would hear nothing more. Set to 1 once that fix is on main.
check_listener_codec_change=1
if [ "$check_listener_codec_change" = 1 ]; then
  bob "codec 9"
  expect bob '^codec 9: asked and in use$'
  bob "wait 500"
  sleep 0.5
  talk 3
  "$wav_check" contains "$data/bob-heard-3.wav" "$data/speech.wav" 16000 ||
    fail "after his own codec change bob did not hear alice unchanged"
else
  echo "NOT CHECKED (known fault): bob hearing alice after his own codec change"
fi

alice quit
bob quit
for who in alice bob; do
  p="${who}_pid"
  wait "${!p}" || fail "$who ended with exit code $?"
  eval "${who}_pid=''"
done
grep -q '^logout: done$' "$data/alice.txt" || fail "alice did not log out"
"$wav_check" silent "$data/alice-heard.wav" || fail "alice heard herself"

stop_crossbar
[ "$exit_code" -eq 0 ] || fail "crossbar exit code $exit_code after SIGINT"
echo "bob heard alice unchanged before and after her codec change; alice heard nothing of herself"
