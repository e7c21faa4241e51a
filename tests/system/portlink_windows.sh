#!/usr/bin/env bash
# The real portlink's windows take the mouse and the keyboard beside its
# device list (run by tests/support/with_display.sh against the real
# crossbar and a private PulseAudio daemon, driven through XTest only):
# - "Add" opens the device configuration window, where the login name and
#   password are typed and the microphone and speaker chosen from their
#   lists; each is in registry.txt at once; Escape closes the window, "Edit"
#   opens it again and "Apply" closes it;
# - "Configure..." with the server's address emptied warns, once closed,
#   that it is missing; opened again, it takes a typed server address and
#   data port (a port of 0 refused, the correction typed after the warning
#   replacing it), a port in hexadecimal stored as its number, and "Apply"
#   closes it; Escape closes it too;
# - a click on the device's row deselects it, so the all devices' "LOGIN /
#   LOGOUT" logs it in; a second click selects it again, for "Login
#   Automatically", which is stored;
# - "Statistics..." shows the device's statistics window, closed with its
#   "Close" button and, opened again, with Escape; "About..." closes with
#   "OK" and with Escape;
# - the device list still answers: Escape leaves it open, "LOGIN / LOGOUT"
#   logs the device out;
# - started again (with /debug, which writes its log on a fresh
#   installation), portlink logs the device in by itself with what was typed,
#   the server's address and port included; SIGTERM ends it with its About
#   box open.
# A picture of each window after its input is kept in the test output.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
source "$(dirname "${BASH_SOURCE[0]}")/deskset_common.sh"
crossbar="$1"
portlink="$2"
screen_shot="$3"
output="$4"
start_audio_test
mkdir -p "$output"

fail() {
  echo "FAIL: $*"
  echo "--- windows"; window_titles
  for f in stdout.txt crossbar-err.txt portlink-err.txt; do
    echo "--- $f"; tail -n 40 "$data/$f" 2>/dev/null || true
  done
  for root in "$ORUN_SYSTEM_DIR" "$ORUN_USER_DIR"; do echo "--- $root"; cat "$root/registry.txt" 2>/dev/null || true; done
  exit 1
}

start_pulseaudio "$data/pulse" 16000 "source:radio0_mic:Radio Zero Microphone" "sink:radio0_speaker:Radio Zero Speaker"
port="$(free_port)"
audio_port="$(free_port)"
mkdir -p "$data/crossbar"
{
  speech_road_settings "$port" "$audio_port" 16000 0
  cat <<DEVICE
[radio0]
LABEL_ID = 10010
LABEL_CATEGORY = ORUN_CLIENT
LABEL_INDEX = 2
LABEL_TYPE = PTX_FOUR_WIRE_INTERFACE
SELECTOR_NAME = "Radio0"
LOGIN_NAME = "radio0"
LOGIN_PASSWORD = "r0"
DEVICE
  echo "[EOF]"
} >"$data/crossbar/SystemConfiguration.txt"
start_crossbar
cat >"$ORUN_SYSTEM_DIR/registry.txt" <<PROFILE
[Software\\Pelliton\\Portlink\\Default]
"ServerIPAddress"="127.0.0.1"
"ClientIPAddress"="127.0.0.1"
PROFILE
system_stored() { grep -qF "$1" "$ORUN_SYSTEM_DIR/registry.txt"; }

start_portlink() {  # options
  "$portlink" "$@" 2>>"$data/portlink-err.txt" &
  desk_pid=$!
  main="$(shown "^Orun Portlink\$")" || fail "no device list window"
}
# The device list's buttons, from its right edge: the column's middle.
button() { click "$main" -88 "$1"; }
add=22 edit=60 login=156 statistics=220 login_all=279 configure=-62 about=-24
# Clicks button $1 and sets opened to the window titled $2 it opens.
open_window() {
  opened="$(click_opening "$main" -88 "$1" "^$2\$")" || fail "the device list's button at $1 opened no \"$2\""
  focus "$opened"
}

start_portlink
open_window "$add" "Orun Device Configuration"
xdotool type --delay 30 radio0
keys "$opened" Tab
xdotool type --delay 30 r0
keys "$opened" Tab space End Return  # the input list's last entry
click "$opened" 310 254  # the output list
keys "$opened" End Return
photograph "$opened" portlink-device-configuration.png
system_stored '"UserName"="radio0"' || fail "the typed login name is not stored"
system_stored '"AudioInputDevice"="Radio Zero Microphone"' || fail "the chosen microphone is not stored"
system_stored '"AudioOutputDevice"="Radio Zero Speaker"' || fail "the chosen speaker is not stored"
grep -qF '"Password"="r0"' "$ORUN_USER_DIR/registry.txt" || fail "the password is not in the per-user root"
system_stored '"Password"' && fail "the password reached the machine-wide root"
keys "$opened" Escape
hidden "^Orun Device Configuration\$" || fail "Escape left the configuration window open"
open_window "$edit" "Orun Device Configuration"
sleep 0.5
photograph "$opened" portlink-device-configuration-edit.png  # opened a second time: whole as the first
click "$opened" -40 -30  # "Apply"
hidden "^Orun Device Configuration\$" || fail "\"Apply\" left the configuration window open"

# Closed with the server's address emptied, the network settings say it is
# missing.
open_window "$configure" "Orun Portlink Configuration"
click "$opened" 220 86  # the server's address
keys "$opened" ctrl+a BackSpace Tab Escape
warning="$(shown "^Portlink ERROR\$")" || fail "an emptied server address raised no warning"
photograph "$warning" portlink-address-missing.png
hidden "^Orun Portlink Configuration\$" || fail "Escape left the network settings open"
system_stored '"ServerIPAddress"=""' || fail "the emptied server address is not stored"
keys "$warning" Return
hidden "^Portlink ERROR\$" || fail "Return left the warning open"
# Typed again: the address, and a data port in hexadecimal stored as its
# number once left; then crossbar's port, stored by "Apply" (the logins
# below and after the restart reach crossbar through them).
open_window "$configure" "Orun Portlink Configuration"
click "$opened" 220 86
keys "$opened" ctrl+a
xdotool type --delay 30 localhost
# A port of 0 is refused once left; after the warning the port's field
# has the focus, the stored port selected, so 0x4B0 typed next (after a
# click on the window's background, which moves no focus inside it)
# replaces it.
keys "$opened" Tab ctrl+a
xdotool type --delay 30 0
keys "$opened" Tab
warning="$(shown "^Portlink ERROR\$")" || fail "a data port of 0 raised no warning"
keys "$warning" Return
hidden "^Portlink ERROR\$" || fail "Return left the port's warning open"
click "$opened" 12 -14  # the background below the group, left of "Apply"
xdotool type --delay 30 0x4B0
keys "$opened" Tab
for _ in $(seq 1 50); do system_stored '"DataIpPort"=dword:000004b0' && break; sleep 0.1; done
system_stored '"DataIpPort"=dword:000004b0' || fail "the data port typed as 0x4B0 is not stored as 1200"
keys "$opened" shift+Tab ctrl+a
xdotool type --delay 30 "$port"
photograph "$opened" portlink-network-settings.png
click "$opened" -40 -26  # "Apply"
hidden "^Orun Portlink Configuration\$" || fail "\"Apply\" left the network settings open"
system_stored '"ServerIPAddress"="localhost"' || fail "the typed server address is not stored"
system_stored "\"DataIpPort\"=dword:$(printf '%08x' "$port")" || fail "crossbar's data port is not stored"
open_window "$configure" "Orun Portlink Configuration"
keys "$opened" Escape
hidden "^Orun Portlink Configuration\$" || fail "Escape left the network settings open"

# A click on the row deselects the added device: the all devices' "LOGIN /
# LOGOUT", enabled only then, logs it in. A second click selects it again
# for "Login Automatically", enabled only for a selected device.
row() { click "$main" 60 42; }
row
button "$login_all"
await_crossbar "[Radio0]: Orun Client login" 1 || fail "the all devices' \"LOGIN / LOGOUT\" did not log the device in"
row
click "$main" -153 188  # "Login Automatically"
for _ in $(seq 1 50); do system_stored '"AutomaticLogin"=dword:00000001' && break; sleep 0.1; done
system_stored '"AutomaticLogin"=dword:00000001' || fail "\"Login Automatically\" is not stored"
sleep 1  # the list's next refresh enables "Statistics..."

open_window "$statistics" "Orun Portlink Statistics"
sleep 1.5  # a refresh with the device's name
photograph "$opened" portlink-statistics.png
click "$opened" -40 -22  # "Close"
hidden "^Orun Portlink Statistics\$" || fail "\"Close\" left the statistics window open"
# The device's next refresh destroys the hidden window; "Statistics..." on
# a window still there would close it, so the new one is asked for after.
gone "^Orun Portlink Statistics\$" || fail "the hidden statistics window was never destroyed"
open_window "$statistics" "Orun Portlink Statistics"
keys "$opened" Escape
hidden "^Orun Portlink Statistics\$" || fail "Escape left the statistics window open"

open_window "$about" "About Orun Portlink"
photograph "$opened" portlink-about.png
geometry "$opened"
click "$opened" $((WIDTH / 2)) -30  # "OK"
hidden "^About Orun Portlink\$" || fail "\"OK\" left the About box open"
open_window "$about" "About Orun Portlink"
keys "$opened" Escape
hidden "^About Orun Portlink\$" || fail "Escape left the About box open"

# The device list still answers; Escape does not close it.
keys "$main" Escape
sleep 0.5
kill -0 "$desk_pid" 2>/dev/null || fail "Escape ended portlink"
xdotool search --onlyvisible --name "^Orun Portlink\$" >/dev/null 2>&1 || fail "Escape closed the device list"
button "$login"
await_crossbar "[Radio0]: Orun Client logout" 1 || fail "\"LOGIN / LOGOUT\" did not log the device out"
photograph "$main" portlink-device-list.png
stop_deskset

# What was typed and chosen outlives the program: the device logs in by
# itself. /debug writes its log into the data folder it makes.
[ ! -e "$XDG_DATA_HOME/orun/portlink" ] || fail "the test needs a fresh installation without portlink's data folder"
start_portlink /debug
for _ in $(seq 1 150); do  # the automatic login's first try comes after 5 s
  [ "$(grep -cF "[Radio0]: Orun Client login" "$out")" -ge 2 ] && break
  sleep 0.1
done
await_crossbar "[Radio0]: Orun Client login" 2 || fail "started again, portlink did not log the device in within 15 s"
# SIGTERM ends it with its modal About box open.
open_window "$about" "About Orun Portlink"
stop_deskset
await_crossbar "[Radio0]: Orun Client logout" 2 || fail "SIGTERM did not log the device out"
ls "$XDG_DATA_HOME"/orun/portlink/Debug_Log_*.txt >/dev/null 2>&1 || fail "no debug log file after /debug"
echo "PASS"
