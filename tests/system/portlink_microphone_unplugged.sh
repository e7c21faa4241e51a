#!/usr/bin/env bash
# A Portlink sound-card device whose microphone is unplugged while it
# streams, with a real Crossbar and bob, a panel (orun-station on UDP audio
# at 16 kHz) listening to it, on a private PulseAudio daemon that holds two
# microphones, each always talking: the device's ("Radio Zero Microphone",
# 440 Hz) and another radio's ("Radio Two Microphone", 880 Hz), the
# machine's default source.
# - the device logs in and bob hears its microphone;
# - the microphone's module unloaded: the row names the card, the device
#   logs out of Crossbar and stays out;
# - the module loaded again: the device logs in by itself and bob hears it;
# - at no time does bob hear the other microphone (the server must not move
#   the device's capture to its default source).
# The rows are read from portlink's debug log (/debug).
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
start_pulseaudio "$data/pulse" "$rate" "tone:radio0_mic:Radio Zero Microphone:440" \
  "tone:radio2_mic:Radio Two Microphone:880" "sink:radio0_speaker:Radio Zero Speaker"
pactl set-default-source radio2_mic

port="$(free_port)"
audio_port="$(free_port)"
mkdir -p "$data/crossbar"
{
  speech_road_settings "$port" "$audio_port" "$rate" 0  # PCM
  # A steady tone is what voice detection takes for background noise: the
  # device sends all it captures.
  echo "SILENCE_SUPPRESSION_TIME_IN_MS = 0"
  alice_and_bob_panels
  radio_label 0
  echo "[EOF]"
} >"$data/crossbar/SystemConfiguration.txt"
start_crossbar


start_radio0_portlink "$port"

start_tone_bob 40000
bob "listen on 10010"
expect_bob '^listen on 10010: sent$'
# What bob hears from now on, saved at $1.
heard() {
  bob "save $1"
  expect_bob "^saved: .* to $1\$" 5
}
heard "$data/heard-before.wav"
sleep 3
heard "$data/heard-plugged.wav"
"$wav_check" tone "$data/heard-plugged.wav" 440 500 || fail "bob did not hear the device's microphone"
echo "the device logged in and bob hears its microphone"

module="$(pactl list short modules | awk '/source_name=radio0_mic /{ print $1 }')"
[ -n "$module" ] || fail "no module of the device's microphone: $(pactl list short modules)"
pactl unload-module "$module"
await_log "Device 000 status: ERROR: microphone 'Radio Zero Microphone' is not connected" 5 ||
  fail "the row did not name the unplugged microphone: $(status_lines 000 | tail -1)"
await_crossbar "[Radio0]: Orun Client logout" 1 || fail "the device stayed logged in without its microphone"
logins() { grep -cF "[Radio0]: Orun Client login" "$out" || true; }
sleep 3  # longer than a check of the host and a login: the device must stay away while its microphone is out
[ "$(logins)" -eq 1 ] || fail "the device logged in $(($(logins) - 1)) times without its microphone"
echo "the microphone unplugged: the row names it and the device logs out"

pactl load-module module-remap-source "$(tone_source_arguments radio0_mic "Radio Zero Microphone")" >/dev/null ||
  fail "the microphone could not be plugged in again"
await_crossbar "[Radio0]: Orun Client login" 2 || fail "the device did not log in again within 10 s"
for _ in $(seq 1 50); do
  status_lines 000 | tail -1 | grep -qF "status: Connected" && break
  sleep 0.1
done
status_lines 000 | tail -1 | grep -qF "status: Connected" || fail "the row did not come back to Connected"
sleep 3
[ "$(logins)" -eq 2 ] || fail "the device logged in $(logins) times, not once more, once its microphone was back"
heard "$data/heard-replugged.wav"
"$wav_check" tone "$data/heard-replugged.wav" 440 500 >/dev/null ||
  fail "bob did not hear the device's microphone once it was back"
echo "the microphone plugged in again: the device logged in by itself and bob hears it"

for f in heard-plugged heard-replugged; do
  if "$wav_check" tone "$data/$f.wav" 880 100 >/dev/null; then
    fail "bob heard the other radio's microphone on the device's label ($f)"
  fi
done
echo "bob never heard the other radio's microphone"

bob "quit"
exec 6>&-
wait "$bob_pid" || true
bob_pid=""
stop_portlink
await_crossbar "[Radio0]: Orun Client logout" 2 || fail "the device was not logged out"
stop_crossbar
[ "$exit_code" -eq 0 ] || fail "crossbar exit code $exit_code after SIGINT"
echo "PASS"
