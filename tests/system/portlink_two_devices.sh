#!/usr/bin/env bash
# Two devices of one Portlink on a real Crossbar, under a virtual display:
# the registry root prepared here holds the server's address and devices 000
# and 001 with automatic login, each on pipe devices of one private
# PulseAudio daemon (found by description).
# - both devices log in within 15 s (crossbar's log), and a third, 002, on
#   the ports of a private `jackd -d dummy`;
# - bob, an orun-station, talks to 000: speech fed into his microphone
#   reaches 000's speaker (delay and similarity are printed) and none of it
#   001's; then to 002: a second JACK client (jack_rec) records his speech
#   from the port of ours that feeds the server's playback port;
# - SIGTERM ends portlink with both devices logged out (crossbar's log).
set -euo pipefail
source "$(dirname "$0")/common.sh"
source "$(dirname "$0")/deskset_common.sh"
crossbar="$1"
portlink="$2"
station="$3"
speech_check="$4"
start_audio_test
portlink_pid=""
jack_pid=""
trap 'kill -KILL $portlink_pid $jack_pid 2>/dev/null || true; end_audio_test' EXIT

rate=16000
lead_ms=500
min_similarity=0.7
max_delay_ms=500
max_other_similarity=0.3

fail() {
  echo "FAIL: $*"
  for f in stdout.txt crossbar-err.txt portlink-err.txt bob.txt bob-err.txt jackd.txt jack_rec.txt; do
    echo "--- $f"; tail -n 60 "$data/$f" 2>/dev/null || true
  done
  echo "--- pulseaudio"; tail -20 "$data/pulse/daemon.log" 2>/dev/null || true
  exit 1
}

make_speech "$data/speech.raw" "$rate"
start_pulseaudio "$data/pulse" "$rate" "source:bob_mic:Bob Microphone" "sink:bob_speaker:Bob Speaker" \
  "source:radio0_mic:Radio Zero Microphone" "sink:radio0_speaker:Radio Zero Speaker" \
  "source:radio1_mic:Radio One Microphone" "sink:radio1_speaker:Radio One Speaker"

port="$(free_port)"
audio_port="$(free_port)"
mkdir -p "$data/crossbar"
{
  speech_road_settings "$port" "$audio_port" "$rate" 0  # PCM
  alice_and_bob_panels
  for device in 0 1 2; do radio_label "$device"; done
  echo "[EOF]"
} >"$data/crossbar/SystemConfiguration.txt"
start_crossbar

# Portlink's settings: the machine-wide root, the passwords in the per-user one.
mkdir -p "$ORUN_USER_DIR"
{
  portlink_profile "$port"
  for device in 0 1; do
    names=(Zero One)
    cat <<DEVICE
[Software\\Pelliton\\Portlink\\Default\\00$device]
"UserName"="radio$device"
"AutomaticLogin"=dword:00000001
"AudioInputDevice"="Radio ${names[$device]} Microphone"
"AudioOutputDevice"="DirectSound: Radio ${names[$device]} Speaker"
DEVICE
  done
  jack_device_key 2 radio2
} >"$ORUN_SYSTEM_DIR/registry.txt"
for device in 0 1 2; do
  printf '[Software\\Pelliton\\Portlink\\Default\\00%d]\n"Password"="r%d"\n' "$device" "$device"
done >"$ORUN_USER_DIR/registry.txt"

take_jackd_slot
jackd --no-realtime -t 10000 -n "$JACK_DEFAULT_SERVER" -d dummy -r "$rate" -p 320 >"$data/jackd.txt" 2>&1 &
jack_pid=$!
timeout 20 jack_wait -w -t 20 >/dev/null 2>&1 || fail "jackd did not start: $(cat "$data/jackd.txt")"

"$portlink" 2>"$data/portlink-err.txt" &
portlink_pid=$!
for device in 0 1 2; do
  for _ in $(seq 1 150); do
    grep -qF "[Radio$device]: Orun Client login" "$out" && break
    kill -0 "$portlink_pid" 2>/dev/null || fail "portlink ended"
    sleep 0.1
  done
  grep -qF "[Radio$device]: Orun Client login" "$out" || fail "device 00$device did not log in within 15 s"
done
echo "the three devices logged in"

start_bob_on_devices
echo "talk on 10010" >&6
expect_bob '^talk on 10010: sent$'
# 001's speaker is recorded meanwhile: it must carry none of the speech.
timeout 25 cat "$data/pulse/radio1_speaker.fifo" >"$data/radio1-heard.raw" &
radio1_pid=$!
timeout 20 "$speech_check" run "$rate" 5000 "$lead_ms" "$data/speech.raw" "$data/pulse/bob_mic.fifo" \
  "$data/pulse/radio0_speaker.fifo" "$data/radio0-heard.raw" || fail "the speech could not be fed or recorded"
figures="$("$speech_check" compare "$rate" "$data/radio0-heard.raw" "$data/speech.raw" "$lead_ms" \
  "$min_similarity" "$max_delay_ms")" || fail "device 000 did not hear bob well enough ($figures)"
echo "device 000 heard bob with $figures"
kill "$radio1_pid" 2>/dev/null || true
wait "$radio1_pid" 2>/dev/null || true
[ -s "$data/radio1-heard.raw" ] || fail "nothing was recorded from device 001's speaker"
others="$("$speech_check" absent "$rate" "$data/radio1-heard.raw" "$data/speech.raw" "$max_other_similarity")" ||
  fail "device 001 heard bob's speech too ($others)"
echo "device 001's speaker: $others"
echo "talk off 10010" >&6
expect_bob '^talk off 10010: sent$'

# 002 plays on the JACK server: a second JACK client records the port of
# ours that feeds its playback port while bob talks to it.
echo "talk on 10012" >&6
expect_bob '^talk on 10012: sent$'
ours="$(jack_lsp -c system:playback_1 | sed -n '2s/^[[:space:]]*//p')"
[ -n "$ours" ] || fail "no port of portlink feeds system:playback_1"
jack_rec -f "$data/radio2.wav" -d 9 -b 16 "$ours" >"$data/jack_rec.txt" 2>&1 &
rec_pid=$!
# The feed starts once the recorder is connected, so the recording holds the lead's silence.
for _ in $(seq 1 100); do
  [ -n "$(jack_lsp -c "$ours" | sed -n '2p')" ] && break
  sleep 0.05
done
[ -n "$(jack_lsp -c "$ours" | sed -n '2p')" ] || fail "jack_rec did not connect to $ours: $(cat "$data/jack_rec.txt")"
timeout 20 "$speech_check" run "$rate" 5000 "$lead_ms" "$data/speech.raw" "$data/pulse/bob_mic.fifo" ||
  fail "the speech could not be fed"
wait "$rec_pid" || fail "jack_rec failed: $(cat "$data/jack_rec.txt")"
sox "$data/radio2.wav" -t raw -e signed-integer -b 16 -c 1 -r "$rate" "$data/radio2-heard.raw" ||
  fail "the JACK recording could not be converted"
# The recording starts before the feed, and on a busy machine the feed's
# own start lags this script's: a wider delay bound, and a recording long
# enough to hold the speech after it.
figures="$("$speech_check" compare "$rate" "$data/radio2-heard.raw" "$data/speech.raw" "$lead_ms" \
  "$min_similarity" 2500)" || fail "device 002 did not play bob's speech on its JACK port ($figures)"
echo "device 002 played bob on its JACK port with $figures"
echo "talk off 10012" >&6
echo quit >&6 || true
exec 6>&-
wait "$bob_pid" || true
bob_pid=""

# A device whose audio could not start would have been logged out again.
for device in 0 1 2; do
  grep -qF "[Radio$device]: Orun Client logout" "$out" && fail "device 00$device was logged out before SIGTERM"
done
stop_portlink
for device in 0 1 2; do
  await_crossbar "[Radio$device]: Orun Client logout" 1 || fail "device 00$device was not logged out"
done
echo "the three devices logged out"
kill -TERM "$jack_pid" 2>/dev/null || true
wait "$jack_pid" 2>/dev/null || true
jack_pid=""
stop_crossbar
[ "$exit_code" -eq 0 ] || fail "crossbar exit code $exit_code after SIGINT"
echo "PASS"
