#!/usr/bin/env bash
# The main road: a Crossbar (gain step 0) and two panels, alice and bob, run
# by orun-station on one private PulseAudio daemon, for each codec. Speech
# made with espeak-ng and converted with sox to the network rate goes into
# alice's microphone (a pipe source); bob's and alice's speakers are pipe
# sinks, recorded meanwhile. Alice talks to bob: bob's recording holds her
# speech (similarity and delay printed and bounded), alice's holds none of
# it (mix-minus).
#
# By hand, against a running Crossbar with two panels (labels 10001 alice,
# 10002 bob) and a sound server with these devices:
#   orun-station --port PORT --name alice --password a --input-device "Alice Microphone" \
#     --output-device "Alice Speaker" --stay      (then type: talk on 10002)
#   orun-station --port PORT --name bob --password b --input-device "Bob Microphone" \
#     --output-device "Bob Speaker" --stay
set -euo pipefail
source "$(dirname "$0")/common.sh"
crossbar="$1"
station="$2"
speech_check="$3"
source "$(dirname "$0")/speech_road_common.sh"
start_speech_road_test

rate=16000
lead_ms=500
# Bounds set from measured runs (similarity 0.97-1.00 with PCM, 0.86-0.88
# with Opus, delays of 45-70 ms from microphone to speaker on an idle
# machine; PCM 0.84 at 90 ms beside a sanitizer build) with a margin for a
# loaded machine. A wrong rate, codec or route leaves far less than these.
max_delay_ms=500
# Alice's own speaker: silence, or at least nothing like her speech.
max_own_similarity=0.3

fail() {
  echo "FAIL: $*"
  for f in stdout.txt stderr.txt alice.txt alice-err.txt bob.txt bob-err.txt; do
    echo "--- $f"; cat "$data/$f" 2>/dev/null || true
  done
  echo "--- pulseaudio"; tail -20 "$data/pulse/daemon.log" 2>/dev/null || true
  exit 1
}

make_speech "$data/speech.raw" "$rate"

start_pulseaudio "$data/pulse" "$rate" "source:alice_mic:Alice Microphone" "sink:alice_speaker:Alice Speaker" \
  "source:bob_mic:Bob Microphone" "sink:bob_speaker:Bob Speaker"

# One codec (number, name, least similarity): Crossbar with that codec for
# every panel, both stations, alice speaks to bob; prints the figures.
main_road() {
  local codec="$1" name="$2" min_similarity="$3" port audio_port
  port="$(free_port)"
  audio_port="$(free_port)"
  rm -rf "$data/crossbar" && mkdir -p "$data/crossbar"
  {
    speech_road_settings "$port" "$audio_port" "$rate" "$codec"
    alice_and_bob_panels
    echo "[EOF]"
  } >"$data/crossbar/SystemConfiguration.txt"
  ORUN_HEADLESS=1 ORUN_DATA_DIR="$data/crossbar" "$crossbar" >"$out" 2>"$data/stderr.txt" &
  pid=$!
  wait_crossbar_ready

  start_alice_and_bob "$port"
  grep -q "^audio: panel on \"Alice Microphone\" and \"Alice Speaker\", codec $codec, $rate Hz" "$data/alice.txt" ||
    fail "alice's audio engine is not on her devices with codec $codec"

  echo "talk on 10002" >&5 || fail "alice is gone"
  expect bob '^received 4000 DESKSET_CALL_NOTIFICATION_ON$'
  "$speech_check" run "$rate" 5000 "$lead_ms" "$data/speech.raw" "$data/pulse/alice_mic.fifo" \
    "$data/pulse/bob_speaker.fifo" "$data/bob-heard.raw" "$data/pulse/alice_speaker.fifo" "$data/alice-heard.raw" ||
    fail "the speech could not be fed or recorded"
  echo "talk off 10002" >&5 || fail "alice is gone"
  expect bob '^received 4001 DESKSET_CALL_NOTIFICATION_OFF$'

  local figures own
  figures="$("$speech_check" compare "$rate" "$data/bob-heard.raw" "$data/speech.raw" "$lead_ms" \
    "$min_similarity" "$max_delay_ms")" || fail "$name: bob did not hear alice well enough ($figures)"
  own="$("$speech_check" absent "$rate" "$data/alice-heard.raw" "$data/speech.raw" "$max_own_similarity")" ||
    fail "$name: alice heard her own speech ($own)"
  echo "$name: bob heard alice with $figures; alice's own speaker: $own"

  echo quit >&5 || true
  echo quit >&6 || true
  exec 5>&- 6>&-
  for who in alice bob; do
    p="${who}_pid"
    wait "${!p}" || fail "$who ended with exit code $?"
    eval "${who}_pid=''"
    grep -q '^logout: done$' "$data/$who.txt" || fail "$who did not log out"
  done
  stop_crossbar
  [ "$exit_code" -eq 0 ] || fail "crossbar exit code $exit_code after SIGINT"
}

main_road 0 "PCM" 0.7
main_road 10 "Opus" 0.55
kill -TERM "$pulse_pid" 2>/dev/null || true
wait "$pulse_pid" 2>/dev/null || true
pulse_pid=""
