#!/usr/bin/env bash
# Portlink on a studio machine: a private `jackd -d dummy` at 48 kHz with two
# capture and two playback ports, no PulseAudio server at all, a real
# Crossbar, and bob, a panel (orun-station on UDP audio at 16 kHz).
# - portlink starts before jackd: its JACK device stays away from Crossbar
#   and its row says why; once jackd runs it logs in by itself;
# - a device whose stored UserName is 21 characters long is kept, and its row
#   says why it cannot log in;
# - bob's tone reaches the JACK output port, and a tone fed into the device's
#   JACK input port reaches bob;
# - jackd killed under the logged-in device: the row shows the loss; jackd
#   started again: the row is "Connected" again and audio flows both ways,
#   the device having kept its login;
# - SIGTERM: the device logs out, and the long-named device is still stored.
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
jack_pid=""
tone_pid=""
trap 'kill -KILL $portlink_pid $jack_pid $tone_pid 2>/dev/null || true; end_audio_test' EXIT

fail() {
  echo "FAIL: $*"
  for f in stdout.txt crossbar-err.txt portlink-err.txt bob.txt bob-err.txt jackd.txt jack_rec.txt tone.txt; do
    echo "--- $f"; tail -n 40 "$data/$f" 2>/dev/null || true
  done
  echo "--- portlink debug log"; debug_log | tail -n 80
  exit 1
}

# No sound server: none of the user's, none by autospawn.
export PULSE_SERVER="unix:$data/no-pulseaudio"
take_jackd_slot
start_jackd() {
  jackd --no-realtime -t 10000 -n "$JACK_DEFAULT_SERVER" -d dummy -r 48000 -p 256 -C 2 -P 2 >>"$data/jackd.txt" 2>&1 &
  jack_pid=$!
  timeout 20 jack_wait -w -t 20 >/dev/null 2>&1 || fail "jackd did not start"
}

port="$(free_port)"
audio_port="$(free_port)"
mkdir -p "$data/crossbar"
{
  speech_road_settings "$port" "$audio_port" 16000 0  # PCM at 16 kHz
  # A steady tone is what voice detection takes for background noise, at
  # times from its first beat on: the device sends all it captures.
  echo "SILENCE_SUPPRESSION_TIME_IN_MS = 0"
  alice_and_bob_panels
  radio_label 0
  echo "[EOF]"
} >"$data/crossbar/SystemConfiguration.txt"
start_crossbar

long_name="studio-radio-number-1"  # 21 characters
{
  portlink_profile "$port"
  jack_device_key 0 radio0
  portlink_device_key 1 "$long_name" "JACK (ASIO)"
} >"$ORUN_SYSTEM_DIR/registry.txt"
portlink_passwords 0 r0 1 r1

"$portlink" /debug 2>"$data/portlink-err.txt" &
portlink_pid=$!
await_log "Device 000 status: ERROR: JACK server '$JACK_DEFAULT_SERVER' is not running" 15 ||
  fail "the JACK device's row did not say that its server is missing"
await_log "Device 001 status: $(printf 'ERROR: Login name longer than 20 characters')" 5 ||
  fail "the long-named device's row did not say why it cannot log in"
sleep 2  # the device must not reach Crossbar meanwhile
grep -qF "[Radio0]: Orun Client login" "$out" && fail "the device logged in without its JACK server"
echo "without jackd the device stays away from Crossbar and its row says why"

start_jackd
for _ in $(seq 1 100); do
  grep -qF "[Radio0]: Orun Client login" "$out" && break
  sleep 0.1
done
grep -qF "[Radio0]: Orun Client login" "$out" || fail "the device did not log in within 10 s of jackd's start"
await_log "Device 000 status: Connected" 5 || fail "the row did not say Connected"
echo "jackd started: the device logged in by itself"

start_tone_bob 30000
bob "listen on 10010"
expect_bob '^listen on 10010: sent$'
bob "talk on 10010"
expect_bob '^talk on 10010: sent$'

# The port of ours that feeds a physical port, and the one a physical port feeds.
our_port() { jack_lsp -c "$1" | sed -n '2s/^[[:space:]]*//p'; }
# bob's tone to the device: recorded from the port that feeds system:playback_1.
check_playback() {
  local ours
  ours="$(our_port system:playback_1)"
  [ -n "$ours" ] || fail "no port of portlink feeds system:playback_1"
  jack_rec -f "$data/played-$1.wav" -d 3 -b 16 "$ours" >"$data/jack_rec.txt" 2>&1 &
  local rec_pid=$!
  bob "send 3500"
  wait "$rec_pid" || fail "jack_rec failed"
  sox "$data/played-$1.wav" -c 1 -b 16 -e signed-integer "$data/played-$1-16.wav" || fail "sox could not read the recording"
  "$wav_check" tone "$data/played-$1-16.wav" 1000 1500 || fail "bob's tone did not reach the JACK output port ($1)"
}
# A tone fed into the device's JACK input port: bob hears it.
check_capture() {
  local ours
  ours="$(our_port system:capture_1)"
  [ -n "$ours" ] || fail "system:capture_1 feeds no port of portlink"
  jack_metro -n tone -f 600 -b 60 -D 990 -a 1 -d 1 -A 0.5 >"$data/tone.txt" 2>&1 &
  tone_pid=$!
  for _ in $(seq 1 50); do jack_connect tone:60_bpm "$ours" 2>/dev/null && break; sleep 0.1; done
  # A window in which the test server missed its cycles (JACK's xruns: it is
  # not real-time, and the machine may be busy) proves nothing: it is heard
  # again, up to three windows.
  local window xruns heard=""
  for window in 1 2 3; do
    xruns="$(grep -c XRun "$data/jackd.txt" || true)"
    bob "save $data/heard-before-$1-$window.wav"
    sleep 3
    bob "save $data/heard-$1-$window.wav"
    expect_bob "^saved: .* to $data/heard-$1-$window.wav$" 5
    if "$wav_check" tone "$data/heard-$1-$window.wav" 600 1500; then heard=yes; break; fi
    [ "$(grep -c XRun "$data/jackd.txt" || true)" -gt "$xruns" ] || break
    echo "the JACK server missed cycles in window $window: heard again"
  done
  kill "$tone_pid" 2>/dev/null || true
  wait "$tone_pid" 2>/dev/null || true
  tone_pid=""
  [ -n "$heard" ] || fail "the tone into the JACK input port did not reach bob ($1)"
}
check_playback first
check_capture first
echo "audio flows both ways between bob and the JACK ports"

kill -KILL "$jack_pid"
wait "$jack_pid" 2>/dev/null || true
jack_pid=""
await_log "Device 000 status: ERROR: JACK server '$JACK_DEFAULT_SERVER' has stopped" 5 ||
  fail "the row did not show the lost JACK server"
echo "jackd killed: the row shows the loss"
start_jackd
for _ in $(seq 1 50); do
  status_lines 000 | tail -1 | grep -qF "status: Connected" && break
  sleep 0.1
done
status_lines 000 | tail -1 | grep -qF "status: Connected" || fail "the row did not come back to Connected"
# Its ports come back with the server: the device kept its login meanwhile.
grep -qF "[Radio0]: Orun Client logout" "$out" && fail "the device logged out while jackd was away"
check_playback again
check_capture again
echo "jackd started again: the row says Connected and audio flows both ways"

bob "quit"
exec 6>&-
wait "$bob_pid" || true
bob_pid=""
stop_portlink
await_crossbar "[Radio0]: Orun Client logout" 1 || fail "the device was not logged out"
grep -qF "\"UserName\"=\"$long_name\"" "$ORUN_SYSTEM_DIR/registry.txt" || fail "the long-named device was deleted"
grep -qF '"Password"="r1"' "$ORUN_USER_DIR/registry.txt" || fail "the long-named device's password was deleted"
echo "the long-named device is kept"
kill -TERM "$jack_pid" 2>/dev/null || true
wait "$jack_pid" 2>/dev/null || true
jack_pid=""
stop_crossbar
[ "$exit_code" -eq 0 ] || fail "crossbar exit code $exit_code after SIGINT"
echo "PASS"
