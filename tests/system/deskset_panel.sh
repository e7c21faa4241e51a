#!/usr/bin/env bash
# The real deskset's main panel against the real crossbar under a virtual
# display (tests/support/with_display.sh), driven with xdotool:
# - it logs in from its command line; the panel's title is "Orun Deskset",
#   its panel report (ORUN_TEST_PANEL_REPORT) holds the function keys a
#   desktop shows, and a screenshot (kept in the test output) shows them
#   drawn there, alice's selector key for bob among them, each key of the
#   report whole inside the panel's client area (no window manager's frame
#   taken from it); the key S shows the status line, the window grows by 16
#   pixels and the profile keeps it; "Status Window" of the window menu
#   (key 8's right button, photographed) hides it again; the key B compacts the panel and,
#   again, expands it with its statistics key clickable; the close key
#   ends the program and crossbar logs the logout;
# - started again, twice, the panel comes back at the same place and size
#   under the window manager (openbox, or ORUN_WINDOW_MANAGER's); stopping
#   crossbar brings the login dialog back;
# - with "/ipc_enable" no Deskset window is ever visible, and at its end the
#   program that started it receives (3, 0), then (1, 1), and
#   Configuration.txt in the data folder is gone.
set -euo pipefail
source "$(dirname "$0")/common.sh"
source "$(dirname "$0")/deskset_common.sh"
crossbar="$1"
deskset="$2"
screen_shot="$3"
ipc_listen="$4"
output="$5"
data="$(mktemp -d "${TMPDIR:-/tmp}/orun-system-XXXXXX")"
pid=""
desk_pid=""
listen_pid=""
trap 'for p in $desk_pid $listen_pid $pid; do kill -KILL "$p" 2>/dev/null || true; done; rm -rf "$data"' EXIT
out="$data/stdout.txt"
panel_environment "$data"
mkdir -p "$output"

fail() {
  echo "FAIL: $*"
  echo "--- windows"; window_titles
  echo "--- panel report"; cat "$ORUN_TEST_PANEL_REPORT" 2>/dev/null || true
  echo "--- crossbar stdout"; cat "$out"
  echo "--- deskset stderr"; cat "$data/stderr.txt" 2>/dev/null || true
  exit 1
}
start_deskset() {
  "$deskset" /ip_address 127.0.0.1 /ip_port "$port" /login_name alice /login_password a "$@" 2>"$data/stderr.txt" &
  desk_pid=$!
}

port="$(free_port)"
audio_port="$(free_port)"
mkdir -p "$data/crossbar"
{
  cat <<CONFIG
[FILE_INFORMATION]
FILE_VERSION = 5
[SYSTEM_SETTINGS]
$(quiet_ports)
IP_PORT_FOR_PRIMARY_SERVER_DATA = $port
IP_PORT_FOR_PRIMARY_SERVER_AUDIO = $audio_port
CONFIG
  alice_and_bob_panels
  echo "[EOF]"
} >"$data/crossbar/SystemConfiguration.txt"
start_crossbar

# The panel, its keys, its status line and its close key.
start_deskset
press_login
panel="$(window "^Orun Deskset\$")" || fail "no panel titled \"Orun Deskset\" after the login"
await_crossbar "[Alice]: Orun Client login ..." 1 || fail "crossbar did not log alice's login"
# A desktop shows minimise, maximise, close, microphone, configuration, statistics, logout and volume.
await_report_keys 0 1 2 3 5 7 9 10 || fail "the panel report lacks a desktop's function keys"
sleep 0.5
photograph "$panel" deskset-panel.png
for k in 2 9 10; do
  read -r _ left top right bottom _ <<<"$(report_line "$k")"
  colours="$("$screen_shot" "$data/key-$k.png" $((X + left)) $((Y + top)) $((right - left)) $((bottom - top)))"
  [ "${colours#colours }" -ge 8 ] || fail "key $k is not drawn where the report puts it ($colours)"
done
# Alice's selector key for bob has its row: a frame taken from the client
# area leaves the row a strip with no key in it.
for _ in $(seq 1 50); do [ -n "$(legend_key Bob)" ] && break; sleep 0.1; done
[ -n "$(legend_key Bob)" ] || fail "the panel of ${WIDTH}x$HEIGHT shows no selector key for bob"
outside="$(awk -v w="$WIDTH" -v h="$HEIGHT" '$2 < 0 || $3 < 0 || $4 > w || $5 > h { print $1 }' "$ORUN_TEST_PANEL_REPORT")"
[ -z "$outside" ] || fail "keys $(echo $outside) lie outside the panel's client area of ${WIDTH}x$HEIGHT"
height_before="$HEIGHT"
focus "$panel"
xdotool key s
for _ in $(seq 1 50); do
  geometry "$panel"
  [ "$HEIGHT" -ne "$height_before" ] && break
  sleep 0.1
done
[ "$HEIGHT" -eq $((height_before + 16)) ] || fail "the key S made the panel $HEIGHT high, not $((height_before + 16))"
photograph "$panel" deskset-panel-status-line.png
await_stored '"DisplayStatusWindow"=dword:00000001' || fail "the shown status line is not stored in the profile"
# The window menu (the right button on key 8), its "Status Window" chosen
# with the keyboard (Up from the top reaches "About ..." first): the status
# line goes, and the profile keeps that.
open_key_menu 8
photograph "$menu" deskset-window-menu.png 20
xdotool key Up Up Return
for _ in $(seq 1 50); do
  geometry "$panel"
  [ "$HEIGHT" -eq "$height_before" ] && break
  sleep 0.1
done
[ "$HEIGHT" -eq "$height_before" ] || fail "\"Status Window\" left the panel $HEIGHT high, not $height_before"
await_stored '"DisplayStatusWindow"=dword:00000000' || fail "the hidden status line is not stored in the profile"
# The key B compacts the panel to its selectors (the report loses the
# function keys) and expands it again: the statistics key is back and takes
# a click.
keys "$panel" b
for _ in $(seq 1 50); do [ -z "$(report_line 7)" ] && break; sleep 0.1; done
[ -z "$(report_line 7)" ] || fail "the key B left the function keys shown"
photograph "$panel" deskset-panel-compact.png
keys "$panel" b
await_report_keys 7 || fail "the expanded panel's report lacks the statistics key"
key_middle 7
dialog="$(click_opening "$panel" "$key_x" "$key_y" "Deskset Statistics\$")" || fail "the expanded panel's statistics key opened nothing"
keys "$dialog" Escape
hidden "Deskset Statistics\$" || fail "Escape left the statistics window open"
geometry "$panel"
placed="$X $Y $WIDTH $HEIGHT"
read -r _ left top right bottom _ <<<"$(report_line 2)"
xdotool mousemove --sync $((X + (left + right) / 2)) $((Y + (top + bottom) / 2)) click 1
for _ in $(seq 1 100); do
  kill -0 "$desk_pid" 2>/dev/null || break
  sleep 0.1
done
kill -0 "$desk_pid" 2>/dev/null && fail "deskset still runs 10 s after its close key"
code=0
wait "$desk_pid" || code=$?
desk_pid=""
[ "$code" -eq 0 ] || fail "deskset exit code $code after its close key"
await_crossbar "[Alice]: Orun Client logout" 1 || fail "crossbar did not log the logout after the close key"

# A lost server: the panel gives way to the login dialog. Before, the panel
# comes back where it was and as large, the window manager's frame outside
# it as when it was stored.
for start in second third; do
  [ "$start" = third ] && stop_deskset
  start_deskset
  press_login
  panel="$(window "^Orun Deskset\$")" || fail "no panel after the $start login"
  await_report_keys 0 1 2 || fail "the $start panel's report lacks its keys"
  sleep 0.5
  geometry "$panel"
  [ "$X $Y $WIDTH $HEIGHT" = "$placed" ] ||
    fail "the panel was at $placed (x y width height), at the $start start at $X $Y $WIDTH $HEIGHT"
done
stop_crossbar
gone "^Orun Deskset\$" || fail "the panel stayed after crossbar stopped"
window "^Orun Login\$" >/dev/null || fail "no login dialog after crossbar stopped"
stop_deskset

# Hidden, for the program that started it.
start_crossbar
socket="$XDG_RUNTIME_DIR/orun/ORUN_Deskset_IPC_Message"
mkdir -p "$(dirname "$socket")"
"$ipc_listen" "$socket" 2 60 >"$data/ipc.txt" &
listen_pid=$!
for _ in $(seq 1 50); do grep -q ready "$data/ipc.txt" && break; sleep 0.1; done
configuration="$XDG_DATA_HOME/orun/deskset/Configuration.txt"
start_deskset /ipc_enable
press_login
await_crossbar "[Alice]: Orun Client login ..." 3 || fail "crossbar did not log the hidden panel's login"
touch "$configuration"
for _ in $(seq 1 20); do
  xdotool search --onlyvisible --name "^Orun Deskset" >/dev/null 2>&1 && fail "a Deskset window became visible with /ipc_enable"
  sleep 0.1
done
stop_deskset
await_crossbar "[Alice]: Orun Client logout" 2 || fail "crossbar did not log the hidden panel's logout"
wait "$listen_pid" || fail "the starting program did not receive two messages: $(cat "$data/ipc.txt")"
listen_pid=""
[ "$(tail -n 2 "$data/ipc.txt" | tr '\n' ,)" = "3 0,1 1," ] || fail "messages $(cat "$data/ipc.txt"), not 3 0 then 1 1"
[ -e "$configuration" ] && fail "Configuration.txt is still in the data folder"

stop_crossbar
echo "the panel showed its keys (screenshot in $output), toggled its status line, closed, gave way to the login dialog when crossbar stopped, and stayed hidden with /ipc_enable"
