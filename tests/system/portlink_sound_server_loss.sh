#!/usr/bin/env bash
# A Portlink sound-card device whose PulseAudio server stops under it, with
# a real Crossbar and bob, a panel (orun-station on UDP audio at 16 kHz):
# - the device logs in on the pipe devices of a private PulseAudio daemon;
# - the daemon killed: the row names the loss and the device logs out of
#   Crossbar, and stays out while no server answers;
# - the daemon started again without the device's microphone: the row names
#   the missing microphone and the device stays logged out;
# - the microphone plugged in: the device logs in by itself, its row says
#   "Connected", and bob's tone reaches the device's speaker;
# - the device's input level leaves its microphone's volume as it was.
# The rows are read from portlink's debug log (/debug), where every change
# of a status column is written.
set -euo pipefail
source "$(dirname "$0")/common.sh"
source "$(dirname "$0")/deskset_common.sh"
crossbar="$1"
portlink="$2"
station="$3"
wav_check="$4"
start_audio_test
portlink_pid=""
trap 'kill -KILL $portlink_pid 2>/dev/null || true; end_audio_test' EXIT

fail() { portlink_audio_fail "$@"; }

rate=16000
microphone="source:radio0_mic:Radio Zero Microphone"
speaker="sink:radio0_speaker:Radio Zero Speaker"
devices=("$microphone" "$speaker")
start_pulseaudio "$data/pulse" "$rate" "${devices[@]}"

port="$(free_port)"
audio_port="$(free_port)"
mkdir -p "$data/crossbar"
{
  speech_road_settings "$port" "$audio_port" "$rate" 0  # PCM
  alice_and_bob_panels
  radio_label 0
  echo "[EOF]"
} >"$data/crossbar/SystemConfiguration.txt"
start_crossbar

logins() { grep -cF "[Radio0]: Orun Client login" "$out" || true; }

start_radio0_portlink "$port"
echo "the sound-card device logged in"

kill -KILL "$pulse_pid"
wait "$pulse_pid" 2>/dev/null || true
pulse_pid=""
await_log "Device 000 status: ERROR: PulseAudio server has stopped" 5 ||
  fail "the row did not show the lost PulseAudio server"
await_crossbar "[Radio0]: Orun Client logout" 1 || fail "the device stayed logged in without its sound server"
sleep 2  # no server answers meanwhile: the device must stay away
[ "$(logins)" -eq 1 ] || fail "the device logged in again without its sound server"
status_lines 000 | tail -1 | grep -qF "status: ERROR: PulseAudio server has stopped" ||
  fail "the row no longer names the loss: $(status_lines 000 | tail -1)"
echo "PulseAudio killed: the row names the loss and the device stays logged out"

# A daemon killed leaves its pipes and socket behind.
rm -f "$data/pulse/native" "$data/pulse/"*.fifo
start_pulseaudio "$data/pulse" "$rate" "$speaker"
await_log "Device 000 status: ERROR: microphone 'Radio Zero Microphone' is not connected" 5 ||
  fail "the row did not name the missing microphone"
[ "$(logins)" -eq 1 ] || fail "the device logged in without its microphone"
echo "PulseAudio back without the microphone: the row names it and the device stays logged out"

# The microphone plugged in, as start_pulseaudio loads it.
pactl load-module module-pipe-source "$(pipe_source_arguments "$data/pulse" "$rate" radio0_mic "Radio Zero Microphone")" \
  >/dev/null || fail "the microphone could not be plugged in"
pulse_devices_real_time
await_crossbar "[Radio0]: Orun Client login" 2 || fail "the device did not log in again within 10 s"
for _ in $(seq 1 50); do
  status_lines 000 | tail -1 | grep -qF "status: Connected" && break
  sleep 0.1
done
status_lines 000 | tail -1 | grep -qF "status: Connected" || fail "the row did not come back to Connected"
echo "the microphone plugged in: the device logged in by itself"

start_tone_bob 20000
bob "talk on 10010"
expect_bob '^talk on 10010: sent$'
timeout 5 cat "$data/pulse/radio0_speaker.fifo" >"$data/played.raw" &
cat_pid=$!
bob "send 3500"
wait "$cat_pid" || true
sox -t raw -r "$rate" -e signed-integer -b 16 -c 1 "$data/played.raw" "$data/played.wav" ||
  fail "sox could not read the speaker's recording"
"$wav_check" tone "$data/played.wav" 1000 1500 || fail "bob's tone did not reach the device's speaker"
echo "bob's tone reaches the device's speaker again"

# The device's input level (15 % unless set) scales its own samples: the
# microphone it captures from keeps its volume for every other program.
[ -n "$(pactl list short source-outputs)" ] || fail "the device does not capture from its microphone"
volume="$(pactl get-source-volume radio0_mic)"
grep -qF " 100% " <<<"$volume" || fail "the device changed its microphone's volume: $volume"
echo "the microphone's volume is left as it was"

bob "quit"
exec 6>&-
wait "$bob_pid" || true
bob_pid=""
stop_portlink
await_crossbar "[Radio0]: Orun Client logout" 2 || fail "the device was not logged out"
stop_crossbar
[ "$exit_code" -eq 0 ] || fail "crossbar exit code $exit_code after SIGINT"
echo "PASS"
