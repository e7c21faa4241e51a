#!/usr/bin/env bash
# The real panel's microphone-select key under a virtual display (run by
# tests/support/with_display.sh): crossbar, alice on the real deskset with two microphones on one
# private PulseAudio daemon (her profile's headset and speakerphone) and a
# master volume of -2000 in her profile (of 0 to -5000: -38.40 dB of the
# output's 96 dB), bob an orun-station on the same
# daemon whose speaker is recorded. Alice's key to bob latches her talk.
# - both microphones are found: key 12 is shown with the speakerphone's face
#   and bob hears the speech fed into the speakerphone;
# - a click on key 12 selects the headset and restarts her audio (deskset's
#   trace starts the audio graphs again, the key shows the headset's face):
#   bob hears the speech fed into the headset;
# - her output's volume, read back with pactl, is the level before the
#   restart;
# - both microphones unplugged, deskset says the headset is missing;
#   plugged in again, bob hears it.
set -euo pipefail
source "$(dirname "$0")/common.sh"
source "$(dirname "$0")/deskset_common.sh"
crossbar="$1"
deskset="$2"
station="$3"
speech_check="$4"
start_audio_test

rate=16000
lead_ms=500
# Bounds of the main road's PCM comparison.
min_similarity=0.7
max_delay_ms=500
volume_set="-38.40 dB"
talk_on="[Alice]: Received DESKSET_TALK_ON (Label ID: 10002)"
audio_start="InitializeAudioGraphs() ..."

fail() {
  echo "FAIL: $*"
  echo "--- panel report"; cat "$ORUN_TEST_PANEL_REPORT" 2>/dev/null || true
  for f in stdout.txt crossbar-err.txt stderr.txt bob.txt bob-err.txt; do
    echo "--- $f"; tail -n 60 "$data/$f" 2>/dev/null || true
  done
  echo "--- sinks"; pactl list short sinks 2>/dev/null || true
  echo "--- sources"; pactl list short sources 2>/dev/null || true
  echo "--- pulseaudio"; tail -20 "$data/pulse/daemon.log" 2>/dev/null || true
  exit 1
}
# The look (face/state) of key $1 in the panel report.
look() { report_line "$1" | cut -d' ' -f8; }
# Waits up to 10 s for key $1's face to be $2.
await_face() {
  for _ in $(seq 1 100); do
    [ "$(look "$1" | cut -d/ -f1)" = "$2" ] && return 0
    sleep 0.1
  done
  fail "key $1 does not show face $2: $(report_line "$1")"
}
# The volume of alice's output, in decibels as pactl gives them.
output_volume() { pactl get-sink-volume orun_null | grep -oE -- '-?[0-9.]+ dB' | head -1; }
# Feeds the speech into microphone $1 for 5 s while bob's speaker is
# recorded; true when bob heard it well enough. The speech goes in once
# alice's capture stream runs on that microphone: before, the pipe would
# hold it. On a loaded machine crossbar's mix now and then runs short
# (its "underruns"), and the speech comes late from there on, about one
# run in eight: each check may then take a second speech.
bob_hears() {
  for _ in $(seq 1 100); do
    grep -qE "^[0-9]+[[:space:]]+$1[[:space:]].*RUNNING" <(pactl list short sources) && break
    sleep 0.1
  done
  grep -qE "^[0-9]+[[:space:]]+$1[[:space:]].*RUNNING" <(pactl list short sources) || fail "alice does not capture from $1"
  timeout 20 "$speech_check" run "$rate" 5000 "$lead_ms" "$data/speech.raw" "$data/pulse/$1.fifo" \
    "$data/pulse/bob_speaker.fifo" "$data/bob-heard.raw" || fail "the speech could not be fed or recorded"
  figures="$("$speech_check" compare "$rate" "$data/bob-heard.raw" "$data/speech.raw" "$lead_ms" \
    "$min_similarity" "$max_delay_ms")" || { echo "bob did not hear alice's $1 well enough ($figures)"; return 1; }
  echo "bob heard alice's $1 with $figures"
}

make_speech "$data/speech.raw" "$rate"
start_pulseaudio "$data/pulse" "$rate" "source:alice_headset:Alice Headset" \
  "source:alice_speakerphone:Alice Speakerphone" "source:bob_mic:Bob Microphone" "sink:bob_speaker:Bob Speaker"

port="$(free_port)"
audio_port="$(free_port)"
mkdir -p "$data/crossbar"
{
  speech_road_settings "$port" "$audio_port" "$rate" 0  # PCM
  alice_and_bob_panels
  echo "[EOF]"
} >"$data/crossbar/SystemConfiguration.txt"
# Information lines of the client handlers (trace category 7) on standard error.
printf '\x01\x00\x00\x00\xff\xff\x07\x5c' >"$data/crossbar/DebugFilter.bin"
ORUN_DEBUG_OUTPUT=1 start_crossbar

# Alice's two microphones and her master volume (2000: -2000) in her
# deskset's profile (machine-wide, where deskset keeps it).
cat >"$ORUN_SYSTEM_DIR/registry.txt" <<'REGISTRY'
[Software\Pelliton\Deskset\Alice]
"AudioInputDevice"="Alice Headset"
"AudioInputChannel1"=dword:00000000
"AudioInputDevice2"="Alice Speakerphone"
"AudioInputChannel2"=dword:00000000
"AudioOutputDevice"="Orun Null Output"
"AudioOutputChannel1"=dword:00000000
"AudioOutputDevice2"=""
"AudioOutputVolume"=dword:000007d0
REGISTRY

start_bob_on_devices
# Crossbar counts a panel online from its first status report.
echo "status 255 0" >&6
expect_bob '^status: sent$'

ORUN_DEBUG_OUTPUT=1 "$deskset" /profile Alice /ip_address 127.0.0.1 /ip_port "$port" /login_name alice \
  /login_password a 2>"$data/stderr.txt" &
desk_pid=$!
press_login "Orun Login - Alice"
panel="$(window "^Orun Deskset - Alice\$")" || fail "no panel after the login"
await_report_keys 12 25 || fail "the panel report lacks the microphone-select key or bob's key"
grep -qF 'Bob' <(report_line 25) || fail "the panel's first selector is not bob's"
await_face 12 1
await_crossbar "$audio_start" 1 "$data/stderr.txt" || fail "deskset did not start its audio"
for _ in $(seq 1 100); do
  volume_before="$(output_volume)"
  [ "$volume_before" = "$volume_set" ] && break
  sleep 0.1
done
[ "$volume_before" = "$volume_set" ] || fail "alice's master volume is $volume_before, not $volume_set"

# Alice talks to bob from the speakerphone.
click_key 25
await_crossbar "$talk_on" 1 "$trace" || fail "crossbar did not receive alice's talk to bob"
expect_bob '^received 4000 DESKSET_CALL_NOTIFICATION_ON$'
bob_hears alice_speakerphone || bob_hears alice_speakerphone || fail "bob did not hear alice's speakerphone"

# The headset: the audio starts again from it, at the same volume.
click_key 12
await_face 12 0
await_crossbar "$audio_start" 2 "$data/stderr.txt" || fail "the microphone-select key did not restart the audio"
bob_hears alice_headset || bob_hears alice_headset || fail "bob did not hear alice's headset after the restart"
volume_after="$(output_volume)"
[ "$volume_after" = "$volume_before" ] || fail "the restart changed alice's master volume from $volume_before to $volume_after"

# Both microphones unplugged: the panel says the one it uses is missing;
# plugged in again, it is heard.
missing="ERROR: microphone 'Alice Headset' is not connected"
for source in alice_speakerphone alice_headset; do
  module="$(pactl list short modules | awk -v s="source_name=$source" '$0 ~ s " " { print $1 }')"
  [ -n "$module" ] || fail "no module of $source"
  pactl unload-module "$module"
done
await_crossbar "$missing" 1 "$data/stderr.txt" || fail "deskset did not say its headset is missing"
pactl load-module module-pipe-source "$(pipe_source_arguments "$data/pulse" "$rate" alice_headset "Alice Headset")" \
  >/dev/null || fail "the headset could not be plugged in again"
pulse_devices_real_time
bob_hears alice_headset || bob_hears alice_headset || fail "bob did not hear alice's headset once it was back"
[ "$(grep -cF "$missing" "$data/stderr.txt")" -eq 1 ] || fail "deskset said the headset was missing again"

stop_deskset
echo quit >&6 || true
exec 6>&-
wait "$bob_pid" || fail "bob ended with exit code $?"
bob_pid=""
stop_crossbar
[ "$exit_code" -eq 0 ] || fail "crossbar exit code $exit_code after SIGINT"
kill -TERM "$pulse_pid" 2>/dev/null || true
wait "$pulse_pid" 2>/dev/null || true
pulse_pid=""
echo "PASS"
