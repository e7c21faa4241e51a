#!/usr/bin/env bash
# A call both ways through a Portlink telephone device on the simulated
# voice board (its library folder on LD_LIBRARY_PATH, steered with
# orun-boardsim), against a real Crossbar, under a virtual display:
# - the device (channel dxxxB1C1, automatic login, automatic answer after
#   two rings) logs in;
# - calls ring in with a number, the board's hook events made late or not
#   (orun-boardsim hookdelay), so the answer falls anywhere between the
#   device's 100 ms line checks: the device answers each (dx_sethook),
#   Crossbar shows the caller and, at the answer, the line's name again;
#   bob's listen then names the line;
# - bob, an orun-station on a private PulseAudio daemon, listens and talks
#   to the device: his speech reaches what the board plays to the line,
#   and speech fed into the line (8-bit, 8 kHz) reaches his speaker
#   (delays and similarities printed);
# - the caller hangs up (loop current off): the line goes on-hook.
set -euo pipefail
source "$(dirname "$0")/common.sh"
source "$(dirname "$0")/deskset_common.sh"
crossbar="$1"
portlink="$2"
station="$3"
speech_check="$4"
boardsim="$5"
board_folder="$6"
start_audio_test
portlink_pid=""
trap 'kill -KILL $portlink_pid 2>/dev/null || true; end_audio_test' EXIT

rate=16000
lead_ms=500
min_similarity=0.6
max_delay_ms=1000

fail() {
  echo "FAIL: $*"
  for f in stdout.txt crossbar-err.txt portlink-err.txt bob.txt bob-err.txt; do
    echo "--- $f"; tail -n 60 "$data/$f" 2>/dev/null || true
  done
  echo "--- board"; "$boardsim" dump 2>&1 | tail -40 || true
  exit 1
}

make_speech "$data/speech.raw" "$rate"
# The line's side: the lead's silence, then the speech, as 8-bit unsigned samples at 8 kHz.
sox -t raw -e signed-integer -b 16 -c 1 -r "$rate" "$data/speech.raw" -t raw -e unsigned-integer -b 8 -c 1 -r 8000 \
  "$data/line-speech.raw" || fail "sox did not convert the speech for the line"
{ head -c $((8000 * lead_ms / 1000)) /dev/zero | tr '\0' '\200'; cat "$data/line-speech.raw"; } >"$data/line.raw"
# Only the lead's silence for bob's microphone while the line speaks.
head -c $((rate * 2 * lead_ms / 1000)) /dev/zero >"$data/silence.raw"

start_pulseaudio "$data/pulse" "$rate" "source:bob_mic:Bob Microphone" "sink:bob_speaker:Bob Speaker"
port="$(free_port)"
audio_port="$(free_port)"
mkdir -p "$data/crossbar"
{
  speech_road_settings "$port" "$audio_port" "$rate" 0  # PCM
  alice_and_bob_panels
  cat <<DEVICE
[phone0]
LABEL_ID = 10010
LABEL_CATEGORY = ORUN_CLIENT
LABEL_INDEX = 2
LABEL_TYPE = PTX_TELEPHONE_INTERFACE
SELECTOR_NAME = "Phone0"
LOGIN_NAME = "phone0"
LOGIN_PASSWORD = "p0"
AUTO_ANSWER_RING_COUNT = 2
DEVICE
  echo "[EOF]"
} >"$data/crossbar/SystemConfiguration.txt"
# Crossbar's session traces (trace category 14: the caller IDs) on standard error.
printf '\x01\x00\x00\x00\xff\xff\x0e\x5c' >"$data/crossbar/DebugFilter.bin"
ORUN_HEADLESS=1 ORUN_DEBUG_OUTPUT=1 ORUN_DATA_DIR="$data/crossbar" ORUN_SYSTEM_DIR="$data/crossbar-registry/system" \
  ORUN_USER_DIR="$data/crossbar-registry/user" "$crossbar" >"$out" 2>"$trace" &
pid=$!
wait_crossbar_ready

{
  portlink_profile "$port"
  portlink_device_key 0 phone0 "Dialogic Telephone Interface" '"AudioInputConnector"="dxxxB1C1"'
} >"$ORUN_SYSTEM_DIR/registry.txt"
portlink_passwords 0 p0

export ORUN_BOARDSIM_BOARDS=1 ORUN_BOARDSIM_SOCKET="$data/board.sock"
LD_LIBRARY_PATH="$board_folder" "$portlink" 2>"$data/portlink-err.txt" &
portlink_pid=$!
for _ in $(seq 1 150); do
  grep -qF "[Phone0]: Orun Client login" "$out" && break
  kill -0 "$portlink_pid" 2>/dev/null || fail "portlink ended"
  sleep 0.1
done
grep -qF "[Phone0]: Orun Client login" "$out" || fail "the telephone device did not log in within 15 s"
echo "the telephone device logged in"

start_bob_on_devices
off_hook() { "$boardsim" dump | grep -cE "dx_sethook\([0-9]+, $1," || true; }
# The device opens its line once its audio has started, after the login.
for _ in $(seq 1 100); do
  grep -qF "dx_open(dxxxB1C1" <("$boardsim" dump) && break
  sleep 0.1
done
grep -qF "dx_open(dxxxB1C1" <("$boardsim" dump) || fail "the device did not open its line"
# Waits up to 10 s for the line to have gone on-hook $1 times.
await_on_hook() {
  for _ in $(seq 1 100); do
    [ "$(off_hook 0)" -ge "$1" ] && break
    sleep 0.1
  done
  [ "$(off_hook 0)" -ge "$1" ] || fail "the line did not go on-hook when the caller hung up"
}
# Call $1 of the run rings in with the board's hook events $2 ms late: the
# device answers it, Crossbar shows the caller and then, at the answer, the
# line's name; bob listens to the line, which has its name.
answer_call() {
  local call="$1" reply
  "$boardsim" hookdelay dxxxB1C1 "$2" >/dev/null || fail "the board would not delay its hook events"
  reply="$("$boardsim" ring dxxxB1C1 5551234 2>&1)" || fail "the board would not ring: $reply"
  for _ in $(seq 1 100); do
    [ "$(off_hook 1)" -ge "$call" ] && break
    sleep 0.1
  done
  [ "$(off_hook 1)" -ge "$call" ] || fail "the device did not answer call $call"
  await_crossbar "]: Set Caller ID ... Name: '', Phone #: '5551234'" "$call" "$trace" ||
    fail "crossbar did not show the caller of call $call"
  await_crossbar "[Phone0]: Clear Caller ID" "$call" "$trace" ||
    fail "the answered line's label did not get its name back (call $call)"
  echo "listen on 10010" >&6
  await_crossbar "[Bob]: Listen activated for " "$call" ||
    fail "bob's listen to the line was not activated (call $call)"
  [ "$(grep -cF "[Bob]: Listen activated for Phone0" "$out")" -eq "$call" ] ||
    fail "the answered line's label lost its name: $(grep -F "[Bob]: Listen activated" "$out" || true)"
  echo "call $call (hook events $2 ms late) answered: the line's label has its name"
}
answer_call 1 0
echo "listen off 10010" >&6
await_crossbar "[Bob]: Listen deactivated for Phone0" 1 || fail "bob's listen to the line did not end"
"$boardsim" loopoff dxxxB1C1 >/dev/null || fail "the board would not drop the loop current"
await_on_hook 1
# What the board plays to the line is recorded from the next answer on.
"$boardsim" record dxxxB1C1 "$data/played.raw" >/dev/null || fail "the board would not record"
answer_call 2 250
echo "talk on 10010" >&6
expect_bob '^talk on 10010: sent$'

# Bob to the line: the recording from the moment his feed starts (it grows
# in real time, 8,000 bytes a second).
[ -s "$data/played.raw" ] || fail "the board plays nothing to the line"
played_before="$(stat -c %s "$data/played.raw")"
timeout 20 "$speech_check" run "$rate" 5000 "$lead_ms" "$data/speech.raw" "$data/pulse/bob_mic.fifo" ||
  fail "the speech could not be fed"
tail -c +$((played_before + 1)) "$data/played.raw" >"$data/played-now.raw"
sox -t raw -e unsigned-integer -b 8 -c 1 -r 8000 "$data/played-now.raw" -t raw -e signed-integer -b 16 -c 1 -r "$rate" \
  "$data/played16.raw" || fail "the line's recording could not be converted"
figures="$("$speech_check" compare "$rate" "$data/played16.raw" "$data/speech.raw" "$lead_ms" "$min_similarity" \
  "$max_delay_ms")" || fail "bob's speech did not reach the line well enough ($figures)"
echo "the line heard bob with $figures"

# The line to bob: fed into the line once bob's speaker is being recorded
# (a feed started first would make a fast path look early).
timeout 20 "$speech_check" run "$rate" 6000 0 "$data/silence.raw" "$data/pulse/bob_mic.fifo" \
  "$data/pulse/bob_speaker.fifo" "$data/bob-heard.raw" &
record_pid=$!
sleep 0.2
"$boardsim" feed dxxxB1C1 "$data/line.raw" >/dev/null || fail "the board would not feed the line"
wait "$record_pid" || fail "bob's speaker could not be recorded"
figures="$("$speech_check" compare "$rate" "$data/bob-heard.raw" "$data/speech.raw" "$lead_ms" "$min_similarity" \
  "$max_delay_ms")" || fail "the line's speech did not reach bob well enough ($figures)"
echo "bob heard the line with $figures"

"$boardsim" loopoff dxxxB1C1 >/dev/null || fail "the board would not drop the loop current"
await_on_hook 2
echo "the line was hung up"
echo quit >&6 || true
exec 6>&-
wait "$bob_pid" || true
bob_pid=""
kill -TERM "$portlink_pid"
wait "$portlink_pid" || fail "portlink exit code $? after SIGTERM"
portlink_pid=""
stop_crossbar
[ "$exit_code" -eq 0 ] || fail "crossbar exit code $exit_code after SIGINT"
echo "PASS"
