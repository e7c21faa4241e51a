#!/usr/bin/env bash
# One talker on defaults is heard at one level everywhere and nothing clips,
# under a virtual display: crossbar with every gain at its default (only its
# ports set), bob an orun-station (microphone level 15 %), alice on the real
# deskset (master volume as a fresh profile has it) and radio0 a sound-card
# device of the real portlink (input level 15 %), all on pipe devices of one
# private PulseAudio daemon.
# - bob talks to alice and to radio0 while speech peaking near full scale
#   is fed into his microphone; alice's headset and radio0's card are
#   recorded: their levels lie within 3 dB, and neither holds a sample at
#   full scale;
# - crossbar's mixer clipped no sample: its next activity report after the
#   speech says 0 samples clipped.
set -euo pipefail
source "$(dirname "$0")/common.sh"
source "$(dirname "$0")/deskset_common.sh"
crossbar="$1"
deskset="$2"
portlink="$3"
station="$4"
speech_check="$5"
start_audio_test
portlink_pid=""
trap 'kill -KILL $portlink_pid 2>/dev/null || true; end_audio_test' EXIT

rate=16000
lead_ms=500
max_spread_db=3

fail() {
  echo "FAIL: $*"
  for f in stdout.txt stderr.txt portlink-err.txt bob.txt bob-err.txt; do
    echo "--- $f"; tail -n 40 "$data/$f" 2>/dev/null || true
  done
  echo "--- pulseaudio"; tail -20 "$data/pulse/daemon.log" 2>/dev/null || true
  exit 1
}

make_speech "$data/speech.raw" "$rate"
start_pulseaudio "$data/pulse" "$rate" "source:bob_mic:Bob Microphone" "sink:bob_speaker:Bob Speaker" \
  "source:alice_mic:Alice Microphone" "sink:alice_speaker:Alice Speaker" \
  "source:radio0_mic:Radio Zero Microphone" "sink:radio0_speaker:Radio Zero Speaker"

port="$(free_port)"
audio_port="$(free_port)"
mkdir -p "$data/crossbar"
{
  printf '%s\n' "[FILE_INFORMATION]" "FILE_VERSION = 5" "[SYSTEM_SETTINGS]"
  quiet_ports
  printf '%s\n' "IP_PORT_FOR_PRIMARY_SERVER_DATA = $port" "IP_PORT_FOR_PRIMARY_SERVER_AUDIO = $audio_port"
  alice_and_bob_panels
  radio_label 0
  echo "[EOF]"
} >"$data/crossbar/SystemConfiguration.txt"
start_crossbar

# Devices only: every level as a fresh installation has it.
{
  portlink_profile "$port"
  portlink_device_key 0 radio0 "Radio Zero Microphone" '"AudioOutputDevice"="Radio Zero Speaker"'
  alice_headset_key
} >"$ORUN_SYSTEM_DIR/registry.txt"
portlink_passwords 0 r0
"$portlink" 2>"$data/portlink-err.txt" &
portlink_pid=$!
"$deskset" /profile Alice /ip_address 127.0.0.1 /ip_port "$port" /login_name alice /login_password a 2>"$data/stderr.txt" &
desk_pid=$!
press_login "Orun Login - Alice"
for who in Alice Radio0; do
  for _ in $(seq 1 600); do
    grep -qF "[$who]: Orun Client login" "$out" && break
    sleep 0.1
  done
  grep -qF "[$who]: Orun Client login" "$out" || fail "$who did not log in within 60 s"
done

start_bob_on_devices
bob "talk on 10001"
expect_bob '^talk on 10001: sent$'
bob "talk on 10010"
expect_bob '^talk on 10010: sent$'
timeout 20 "$speech_check" run "$rate" 5000 "$lead_ms" "$data/speech.raw" "$data/pulse/bob_mic.fifo" \
  "$data/pulse/alice_speaker.fifo" "$data/alice-heard.raw" "$data/pulse/radio0_speaker.fifo" "$data/radio0-heard.raw" ||
  fail "the speech could not be fed or recorded"
reports="$(grep -cF "Audio mixer: " "$out" || true)"
echo "bob's microphone: $("$speech_check" levels "$rate" 0 "$data/speech.raw" | sed -n 1p)"
figures="$("$speech_check" levels "$rate" "$max_spread_db" "$data/alice-heard.raw" "$data/radio0-heard.raw")" ||
  fail "alice's headset and radio0's card did not hear bob at one level without clipping:
$figures"
echo "$figures"

# The report comes every 10 s while the stations' keep-alives go on.
for _ in $(seq 1 200); do
  [ "$(grep -cF "Audio mixer: " "$out" || true)" -gt "$reports" ] && break
  sleep 0.1
done
last="$(grep -F "Audio mixer: " "$out" | tail -1)"
[ "$(grep -cF "Audio mixer: " "$out" || true)" -gt "$reports" ] || fail "no mixer report within 20 s after the speech"
[[ "$last" == *", 0 samples clipped" ]] || fail "crossbar's mixer clipped: $last"
echo "crossbar's mixer clipped nothing: ${last#* - }"

echo quit >&6 || true
exec 6>&-
wait "$bob_pid" || true
bob_pid=""
stop_portlink
stop_deskset
stop_crossbar
[ "$exit_code" -eq 0 ] || fail "crossbar exit code $exit_code after SIGINT"
echo "PASS"
