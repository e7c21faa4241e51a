#!/usr/bin/env bash
# A Portlink device's stored settings are changed by the user alone (the
# real portlink under a virtual display, driven through XTest only, with a
# private PulseAudio whose cards are not the device's):
# - the device's stored UserName is 21 characters long and its microphone
#   and speaker are unplugged; at start-up it stays in the list and its row
#   says why it cannot log in;
# - "Edit" opens its configuration window, "Apply" closes it, "Edit" again
#   and Escape: its key and its password are as they were;
# - "Add" and Escape, no login name typed, leave nothing: no second row,
#   no key for the new device, the first device still selected for "Edit";
# - started again, portlink keeps the device as it was.
# Pictures of the device list (its row's cause whole) and of the
# configuration window are kept in the test output.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
source "$(dirname "${BASH_SOURCE[0]}")/deskset_common.sh"
portlink="$1"
screen_shot="$2"
output="$3"
start_audio_test
mkdir -p "$output"

fail() {
  echo "FAIL: $*"
  echo "--- windows"; window_titles
  echo "--- portlink-err.txt"; tail -n 40 "$data/portlink-err.txt" 2>/dev/null || true
  for root in "$ORUN_SYSTEM_DIR" "$ORUN_USER_DIR"; do echo "--- $root"; cat "$root/registry.txt" 2>/dev/null || true; done
  echo "--- portlink debug log"; debug_log | tail -n 40
  exit 1
}

start_pulseaudio "$data/pulse" 16000 "source:radio0_mic:Radio Zero Microphone" "sink:radio0_speaker:Radio Zero Speaker"
long_name="studio-radio-number-1"  # 21 characters
{
  portlink_profile "$(free_port)"  # no server: nothing here needs one
  portlink_device_key 0 "$long_name" "Desk Microphone" '"AudioOutputDevice"="Desk Speaker"' \
    '"AudioInputChannel"=dword:00000002' '"AudioOutputChannel"=dword:00000001'
} >"$ORUN_SYSTEM_DIR/registry.txt"
portlink_passwords 0 r0
# The device's key in the machine-wide root and its password in the per-user
# one, without the blank lines the file has between its keys.
device_settings() {
  local root
  for root in "$ORUN_SYSTEM_DIR" "$ORUN_USER_DIR"; do
    awk '/^\[/ { inside = ($0 == "[Software\\Pelliton\\Portlink\\Default\\000]") } inside && NF' "$root/registry.txt"
  done
}
before="$(device_settings)"
grep -qF "\"UserName\"=\"$long_name\"" <<<"$before" || fail "the test's device key is not as written"

start_portlink() {
  "$portlink" /debug 2>>"$data/portlink-err.txt" &
  desk_pid=$!
  portlink_pid=$desk_pid  # for await_log
  main="$(shown "^Orun Portlink\$")" || fail "no device list window"
}
start_portlink
await_log "Device 000 status: ERROR: Login name longer than 20 characters" 15 ||
  fail "the long-named device's row did not say why it cannot log in"
[ "$(device_settings)" = "$before" ] || fail "start-up changed the device: $(device_settings)"
photograph "$main" portlink-device-list.png

# The list's only device is selected: "Edit" opens it. A hidden window is
# destroyed at the list's next refresh, which is when it would write.
edit() {
  opened="$(click_opening "$main" -88 60 "^Orun Device Configuration\$")" || fail "\"Edit\" opened no configuration window"
  focus "$opened"
}
closed() {  # $1: how
  hidden "^Orun Device Configuration\$" || fail "$1 left the configuration window open"
  gone "^Orun Device Configuration\$" || fail "the configuration window closed by $1 was never destroyed"
  [ "$(device_settings)" = "$before" ] || fail "Edit closed by $1 changed the device: $(device_settings)"
}
edit
photograph "$opened" portlink-kept-device.png
click "$opened" -40 -30
closed '"Apply"'
edit
keys "$opened" Escape
closed Escape
echo "Edit with the microphone unplugged and a long user name changes nothing"

# The list's second row, below the only device's (its rows are about 20
# pixels high): one colour while the list has one row.
second_row_colours() {
  geometry "$main"
  "$screen_shot" "$output/portlink-list-second-row.png" $((X + 8)) $((Y + 56)) $((WIDTH - 200)) 18 | cut -d' ' -f2
}
[ "$(second_row_colours)" = 1 ] || fail "the list's second row is not empty before the Add"
opened="$(click_opening "$main" -88 22 "^Orun Device Configuration\$")" || fail "\"Add\" opened no configuration window"
focus "$opened"
grep -qF 'Portlink\Default\001]' "$ORUN_SYSTEM_DIR/registry.txt" || fail "the added device's window wrote no key"
keys "$opened" Escape
hidden "^Orun Device Configuration\$" || fail "Escape left the added device's window open"
for _ in $(seq 1 30); do
  grep -qF 'Portlink\Default\001]' "$ORUN_SYSTEM_DIR" "$ORUN_USER_DIR" -r || break
  sleep 0.1
done
grep -rqF 'Portlink\Default\001]' "$ORUN_SYSTEM_DIR" "$ORUN_USER_DIR" && fail "the cancelled Add left a key"
[ "$(second_row_colours)" = 1 ] || fail "the cancelled Add left a row"
[ "$(device_settings)" = "$before" ] || fail "the cancelled Add changed the first device: $(device_settings)"
edit  # the first device is selected again
keys "$opened" Escape
closed 'Escape after the cancelled Add'
echo "Add cancelled with Escape leaves no row and no key"

long_rows() { status_lines 000 | grep -cF "status: ERROR: Login name longer than 20 characters" || true; }
first_run="$(long_rows)"
stop_program "$desk_pid" portlink
start_portlink
for _ in $(seq 1 150); do
  [ "$(long_rows)" -gt "$first_run" ] && break
  kill -0 "$desk_pid" 2>/dev/null || fail "portlink ended"
  sleep 0.1
done
[ "$(long_rows)" -gt "$first_run" ] || fail "started again, the device's row did not say why it cannot log in"
[ "$(device_settings)" = "$before" ] || fail "started again, portlink changed the device: $(device_settings)"
stop_program "$desk_pid" portlink
desk_pid=""
[ "$(device_settings)" = "$before" ] || fail "SIGTERM changed the device: $(device_settings)"
echo "PASS"
