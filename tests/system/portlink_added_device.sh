#!/usr/bin/env bash
# A device added through Portlink's windows logs in: the gui test program
# adds it through the device list's "Add" and its configuration window (login
# name and password typed, a microphone and a speaker of a private PulseAudio
# daemon chosen by description, automatic login ticked) into the registry
# roots prepared here with the server's address; then the real portlink,
# started with those roots, logs the device in to crossbar within 15 s and
# keeps it logged in until SIGTERM logs it out.
set -euo pipefail
source "$(dirname "$0")/common.sh"
source "$(dirname "$0")/deskset_common.sh"
crossbar="$1"
portlink="$2"
guitests="$3"
start_audio_test
portlink_pid=""
trap 'kill -KILL $portlink_pid 2>/dev/null || true; end_audio_test' EXIT

rate=16000
fail() {
  echo "FAIL: $*"
  for f in stdout.txt crossbar-err.txt portlink-err.txt add-device.txt; do
    echo "--- $f"; tail -n 60 "$data/$f" 2>/dev/null || true
  done
  exit 1
}

start_pulseaudio "$data/pulse" "$rate" "source:radio0_mic:Radio Zero Microphone" "sink:radio0_speaker:Radio Zero Speaker"
port="$(free_port)"
audio_port="$(free_port)"
mkdir -p "$data/crossbar"
{
  speech_road_settings "$port" "$audio_port" "$rate" 0
  radio_label 0
  echo "[EOF]"
} >"$data/crossbar/SystemConfiguration.txt"
start_crossbar

portlink_profile "$port" >"$ORUN_SYSTEM_DIR/registry.txt"
ORUN_TEST_ADD_DEVICE="radio0|r0|Radio Zero Microphone|Radio Zero Speaker" ORUN_GUI_OUTPUT_DIR="$data" \
  "$guitests" --gtest_also_run_disabled_tests --gtest_filter='PortlinkAddDevice.*' >"$data/add-device.txt" 2>&1 ||
  fail "the device could not be added through the windows"
grep -qF '"AudioInputDevice"="Radio Zero Microphone"' "$ORUN_SYSTEM_DIR/registry.txt" || fail "the input device was not written"
grep -qF '"Password"="r0"' "$ORUN_USER_DIR/registry.txt" || fail "the password is not in the per-user root"
grep -qF '"Password"' "$ORUN_SYSTEM_DIR/registry.txt" && fail "the password reached the machine-wide root"
echo "the device was added through its configuration window"

"$portlink" 2>"$data/portlink-err.txt" &
portlink_pid=$!
for _ in $(seq 1 150); do
  grep -qF "[Radio0]: Orun Client login" "$out" && break
  kill -0 "$portlink_pid" 2>/dev/null || fail "portlink ended"
  sleep 0.1
done
grep -qF "[Radio0]: Orun Client login" "$out" || fail "the added device did not log in within 15 s"
echo "the added device logged in"
sleep 1  # a device whose audio could not start is logged out again at once
grep -qF "[Radio0]: Orun Client logout" "$out" && fail "the added device was logged out before SIGTERM"
stop_portlink
await_crossbar "[Radio0]: Orun Client logout" 1 || fail "the device was not logged out"
stop_crossbar
[ "$exit_code" -eq 0 ] || fail "crossbar exit code $exit_code after SIGINT"
echo "PASS"
