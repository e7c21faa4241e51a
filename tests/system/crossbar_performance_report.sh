#!/usr/bin/env bash
# Crossbar with a debug filter that passes trace category 12 and debug
# output on standard error, and a station speaking to it: about 31 s after
# the start (the first report only reads the filter) Crossbar traces its
# mixer's cycle figures and what it received.
set -euo pipefail
source "$(dirname "$0")/common.sh"
crossbar="$1"
station="$2"
wav_check="$3"
data="$(mktemp -d "${TMPDIR:-/tmp}/orun-system-XXXXXX")"
pid=""
alice_pid=""
cleanup() {
  exec 5>&- 2>/dev/null || true
  for p in $alice_pid $pid; do kill -KILL "$p" 2>/dev/null || true; done
  rm -rf "$data"
}
trap cleanup EXIT
out="$data/stdout.txt"
err="$data/stderr.txt"

fail() {
  echo "FAIL: $*"
  echo "--- crossbar stdout"; cat "$out"
  echo "--- crossbar stderr"; tail -n 100 "$err"
  echo "--- alice stdout"; cat "$data/alice.txt" 2>/dev/null || true
  exit 1
}

port="$(free_port)"
audio_port="$(free_port)"
mkdir -p "$data/crossbar"
cat >"$data/crossbar/SystemConfiguration.txt" <<CONFIG
[FILE_INFORMATION]
FILE_VERSION = 5
[SYSTEM_SETTINGS]
$(quiet_ports)
IP_PORT_FOR_PRIMARY_SERVER_DATA = $port
IP_PORT_FOR_PRIMARY_SERVER_AUDIO = $audio_port
AUDIO_MIX_SAMPLE_RATE_IN_HZ = 16000
[ORUN_CLIENT_DEFAULTS]
AUDIO_CODEC = 0
AUDIO_ENCODE_SAMPLE_RATE_IN_HZ = 16000
AUDIO_FRAMES_PER_PACKET = 1
[alice]
LABEL_ID = 10001
LABEL_CATEGORY = ORUN_CLIENT
LABEL_INDEX = 0
LABEL_TYPE = DSK_DESKTOP_PANEL
SELECTOR_NAME = "Alice"
LOGIN_NAME = "alice"
LOGIN_PASSWORD = "a"
[EOF]
CONFIG
# One filter word: information lines of category 12, every target, subcategory and identifier.
printf '\x01\x00\x00\x00\xff\xff\x0c\x5c' >"$data/crossbar/DebugFilter.bin"
"$wav_check" noise 16000 1000 3 "$data/speech.wav" || fail "cannot make the speech file"

started="$(date +%s)"
ORUN_HEADLESS=1 ORUN_DEBUG_OUTPUT=1 ORUN_DATA_DIR="$data/crossbar" "$crossbar" >"$out" 2>"$err" &
pid=$!
wait_crossbar_ready
ready="$(date +%s)"

mkfifo "$data/alice.in"
"$station" --port "$port" --name alice --password a --audio --wav "$data/speech.wav" --stay --timeout-ms 20000 \
  <"$data/alice.in" >"$data/alice.txt" 2>"$data/alice-err.txt" &
alice_pid=$!
exec 5>"$data/alice.in"
trap '' PIPE
echo "send 40000" >&5

# Waits until stderr holds a line with the text; prints the seconds since the start.
seconds_until() {
  for _ in $(seq 1 500); do
    if grep -q -F "$1" "$err"; then echo $(($(date +%s) - started)); return 0; fi
    sleep 0.1
  done
  fail "no \"$1\" within 50 s"
}
mixer_at="$(seconds_until "Mixer Performance Cycle Low ... Run Time: ")"
receive_at="$(seconds_until "Audio Receive Packets Cycle High ... Packets Received: ")"
grep -q -F "Mixer Performance Cycle High ... Run Time: " "$err" || fail "no mixer cycle high"
# Not before 31 s from the launch, and not long after 31 s from the moment
# crossbar was ready (a loaded machine may take seconds to start it).
latest=$((ready - started + 40))
for at in "$mixer_at" "$receive_at"; do
  [ "$at" -ge 29 ] && [ "$at" -le "$latest" ] || fail "a first report after $at s, not about 31 s (ready after $((ready - started)) s)"
done

echo quit >&5 || true
wait "$alice_pid" || true
alice_pid=""
stop_crossbar
[ "$exit_code" -eq 0 ] || fail "crossbar exit code $exit_code after SIGINT"
echo "the first performance report came after $mixer_at s"
