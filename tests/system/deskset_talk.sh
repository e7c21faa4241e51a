#!/usr/bin/env bash
# An operator's keys on the real panel let a second station hear her and
# let her hear it, under a virtual display (tests/support/with_display.sh): crossbar,
# alice on the real deskset (logged in from its command line, her headset a
# microphone and a speaker of one private PulseAudio daemon) with a talk
# selector to bob (Ctrl+F5 its hot key) and a listen selector to him, bob
# an orun-station on the same daemon. Speakers are recorded; the keys are
# found through the panel report.
# - a click on the talk key latches the talk: bob is called and hears the
#   speech fed into alice's microphone; a second click ends it;
# - a 2 s press of the mouse, and Ctrl+F5 held 2 s with xdotool (the server
#   repeats the key), each talk while held: crossbar's trace shows one
#   DESKSET_TALK_ON and one DESKSET_TALK_OFF per hold;
# - while bob talks to a party line, a click on the listen key latches the
#   listen: alice hears the speech fed into bob's microphone (a panel's
#   audio is taken only while it talks); a second click ends it;
# - alice's microphone keeps the volume it had, while deskset captures and
#   after it ended.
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
talk_on="[Alice]: Received DESKSET_TALK_ON (Label ID: 10002)"
talk_off="[Alice]: Received DESKSET_TALK_OFF (Label ID: 10002)"
listen_on="[Alice]: Received DESKSET_LISTEN_ON (Label: 10002)"
listen_off="[Alice]: Received DESKSET_LISTEN_OFF (Label: 10002)"

fail() {
  echo "FAIL: $*"
  echo "--- panel report"; cat "$ORUN_TEST_PANEL_REPORT" 2>/dev/null || true
  for f in stdout.txt crossbar-err.txt stderr.txt bob.txt bob-err.txt; do
    echo "--- $f"; tail -n 60 "$data/$f" 2>/dev/null || true
  done
  echo "--- pulseaudio"; tail -20 "$data/pulse/daemon.log" 2>/dev/null || true
  exit 1
}
# Exactly $2 lines $1 in crossbar's trace, also half a second later.
traced_exactly() {
  await_crossbar "$1" "$2" "$trace" || fail "crossbar traced fewer than $2 \"$1\""
  sleep 0.5
  [ "$(grep -cF "$1" "$trace")" -eq "$2" ] || fail "crossbar traced more than $2 \"$1\""
}

make_speech "$data/speech.raw" "$rate"
start_pulseaudio "$data/pulse" "$rate" "source:alice_mic:Alice Microphone" "sink:alice_speaker:Alice Speaker" \
  "source:bob_mic:Bob Microphone" "sink:bob_speaker:Bob Speaker"

port="$(free_port)"
audio_port="$(free_port)"
mkdir -p "$data/crossbar"
{
  speech_road_settings "$port" "$audio_port" "$rate" 0  # PCM
  alice_and_bob_panels $'SELECTOR_TALK = bob, HOT_KEY=0x274\nSELECTOR_LISTEN = bob'
  cat <<LINE
[line]
LABEL_ID = 10003
LABEL_CATEGORY = ORUN_PARTY_LINE
LABEL_INDEX = 0
SELECTOR_NAME = "Line"
LINE
  echo "[EOF]"
} >"$data/crossbar/SystemConfiguration.txt"
# Information lines of the client handlers (trace category 7) on standard error.
printf '\x01\x00\x00\x00\xff\xff\x07\x5c' >"$data/crossbar/DebugFilter.bin"
ORUN_HEADLESS=1 ORUN_DEBUG_OUTPUT=1 ORUN_DATA_DIR="$data/crossbar" ORUN_SYSTEM_DIR="$data/crossbar-registry/system" \
  ORUN_USER_DIR="$data/crossbar-registry/user" "$crossbar" >"$out" 2>"$trace" &
pid=$!
wait_crossbar_ready

# Alice's headset on the daemon, in her deskset's profile (machine-wide, where deskset keeps it).
alice_headset_key >"$ORUN_SYSTEM_DIR/registry.txt"

start_bob_on_devices
# Crossbar counts a panel online from its first status report.
echo "status 255 0" >&6
expect_bob '^status: sent$'

# The microphone's volume is every program's: deskset's level (15 % unless
# set) scales its own samples and leaves the volume as it was.
pactl set-source-volume alice_mic 80%
volume_before="$(pactl get-source-volume alice_mic)"
same_volume() {
  local now
  now="$(pactl get-source-volume alice_mic)"
  [ "$now" = "$volume_before" ] || fail "$1 the microphone's volume changed from $volume_before to $now"
}
"$deskset" /profile Alice /ip_address 127.0.0.1 /ip_port "$port" /login_name alice /login_password a 2>"$data/stderr.txt" &
desk_pid=$!
press_login "Orun Login - Alice"
panel="$(window "^Orun Deskset - Alice\$")" || fail "no panel after the login"
# The first selector (key 25) is bob's talk key, the second (26) his listen key.
for _ in $(seq 1 100); do
  grep -qF 'Bob' <(report_line 25) && grep -qF 'Bob' <(report_line 26) && break
  sleep 0.1
done
grep -qF 'Bob' <(report_line 25) && grep -qF 'Bob' <(report_line 26) || fail "the panel report lacks bob's two keys"
geometry "$panel"
# Moves the mouse to the middle of panel key $1.
point_at_key() {
  local left top right bottom
  read -r _ left top right bottom _ <<<"$(report_line "$1")"
  xdotool mousemove --sync $((X + (left + right) / 2)) $((Y + (top + bottom) / 2))
}
point_at_key 25

# A click latches the talk: bob is called and hears alice's speech.
xdotool click 1
traced_exactly "$talk_on" 1
expect_bob '^received 4000 DESKSET_CALL_NOTIFICATION_ON$'
timeout 20 "$speech_check" run "$rate" 5000 "$lead_ms" "$data/speech.raw" "$data/pulse/alice_mic.fifo" \
  "$data/pulse/bob_speaker.fifo" "$data/bob-heard.raw" || fail "the speech could not be fed or recorded"
xdotool click 1
traced_exactly "$talk_off" 1
expect_bob '^received 4001 DESKSET_CALL_NOTIFICATION_OFF$'
figures="$("$speech_check" compare "$rate" "$data/bob-heard.raw" "$data/speech.raw" "$lead_ms" \
  "$min_similarity" "$max_delay_ms")" || fail "bob did not hear alice well enough ($figures)"
echo "bob heard alice's click with $figures"
same_volume "while deskset captured"

# A long press talks while held.
xdotool mousedown 1
traced_exactly "$talk_on" 2
sleep 1.5
[ "$(grep -cF "$talk_off" "$trace")" -eq 1 ] || fail "the talk ended while the mouse button was held"
xdotool mouseup 1
traced_exactly "$talk_off" 2

# Ctrl+F5 held: one talk on, one talk off, whatever the repeats.
xdotool keydown ctrl+F5
traced_exactly "$talk_on" 3
sleep 1.5
[ "$(grep -cF "$talk_off" "$trace")" -eq 2 ] || fail "the talk ended while Ctrl+F5 was held"
xdotool keyup ctrl+F5
traced_exactly "$talk_off" 3
[ "$(grep -cF "$talk_on" "$trace")" -eq 3 ] || fail "the hold's repeats talked again"

# Bob talks to the line; a click on the listen key latches the listen: alice hears his speech.
echo "talk on 10003" >&6
expect_bob '^talk on 10003: sent$'
point_at_key 26
xdotool click 1
traced_exactly "$listen_on" 1
timeout 20 "$speech_check" run "$rate" 5000 "$lead_ms" "$data/speech.raw" "$data/pulse/bob_mic.fifo" \
  "$data/pulse/alice_speaker.fifo" "$data/alice-heard.raw" || fail "the speech could not be fed or recorded"
xdotool click 1
traced_exactly "$listen_off" 1
echo "talk off 10003" >&6
expect_bob '^talk off 10003: sent$'
figures="$("$speech_check" compare "$rate" "$data/alice-heard.raw" "$data/speech.raw" "$lead_ms" \
  "$min_similarity" "$max_delay_ms")" || fail "alice did not hear bob well enough ($figures)"
echo "alice heard bob through her listen key with $figures"

stop_deskset
same_volume "after deskset ended"
echo "the microphone's volume stayed as it was"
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
