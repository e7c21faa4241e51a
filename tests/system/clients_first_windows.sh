#!/usr/bin/env bash
# Portlink, Overseer and Deskset started on empty profiles, as a new user
# starts them, under the window manager of tests/support/with_display.sh
# (openbox, or ORUN_WINDOW_MANAGER's; its frame comes outside each window),
# driven through XTest only:
# - Portlink's first window, its network settings, is whole: the Crossbar
#   address field, found from the window's bottom edge, takes a click and
#   the address typed there, Tab the port; Return, typed in the port's
#   field, stores both and closes it, as "Apply" does; its device list then
#   has the client area its layout asks (560x380) and "About..." at its
#   bottom opens the About box;
# - Overseer's first window, "Overseer Configuration", takes the address and
#   port the same way and Return applies it; its login window comes, and
#   when "Configure..." has opened the window again and "Apply" at its
#   bottom has closed it, the login window has the focus back (a window
#   left without it is drawn with every button looking disabled);
# - Deskset's first window, its configuration dialog, is whole before any
#   key is typed: the Crossbar address and port typed are stored by "OK" at
#   its bottom, which closes it for the login dialog;
# - started again, each program's stored window comes back at the same
#   place with the same client area: nothing drifts by the frame's size.
# A picture of each first window is kept in the test output.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/deskset_common.sh"
portlink="$1"
deskset="$2"
overseer="$3"
screen_shot="$4"
output="$5"
data="$(mktemp -d "${TMPDIR:-/tmp}/orun-system-XXXXXX")"
desk_pid=""
trap 'kill -KILL "$desk_pid" 2>/dev/null || true; rm -rf "$data"' EXIT
mkdir -p "$output"

fail() {
  echo "FAIL: $*"
  echo "--- windows"; window_titles
  for f in "$data"/*-err.txt; do echo "--- $f"; tail -n 20 "$f" 2>/dev/null || true; done
  for root in "$data"/*/system "$data"/*/user; do echo "--- $root"; cat "$root/registry.txt" 2>/dev/null || true; done
  exit 1
}

# Starts program $1 (portlink, overseer or deskset) on the empty profile of its own
# folder; desk_pid is its process.
start() {
  panel_environment "$data/$1"
  "${!1}" 2>>"$data/$1-err.txt" &
  desk_pid=$!
}
# The client area of window $1 on the screen, as "X Y WIDTH HEIGHT".
placed() { geometry "$1"; echo "$X $Y $WIDTH $HEIGHT"; }

start portlink
dialog="$(shown "^Orun Portlink Configuration\$")" || fail "portlink's first start showed no network settings"
sleep 0.5
photograph "$dialog" first-start-portlink.png 8
click "$dialog" 200 -68  # the Crossbar address field, from the bottom edge
keys "$dialog" ctrl+a
xdotool type --delay 30 127.0.0.1
keys "$dialog" Tab ctrl+a
xdotool type --delay 30 4321
xdotool key Return
hidden "^Orun Portlink Configuration\$" || fail "Return left portlink's network settings open"
stored '"ServerIPAddress"="127.0.0.1"' || fail "the Crossbar address typed in portlink's first window is not stored"
stored '"DataIpPort"=dword:000010e1' || fail "the port typed in portlink's first window is not stored"
main="$(shown "^Orun Portlink\$")" || fail "no device list after portlink's network settings"
sleep 0.5
first="$(placed "$main")"
[ "${first#* * }" = "560 380" ] || fail "portlink's device list has the client area ${first#* * }, not 560 380"
opened="$(click_opening "$main" -88 -24 "^About Orun Portlink\$")" || fail "\"About...\" at the device list's bottom opened nothing"
keys "$opened" Escape
hidden "^About Orun Portlink\$" || fail "Escape left the About box open"
stop_program "$desk_pid" portlink
start portlink
main="$(shown "^Orun Portlink\$")" || fail "portlink started again showed no device list"
sleep 0.5
again="$(placed "$main")"
[ "$again" = "$first" ] || fail "portlink's device list was at $first (x y width height), started again at $again"
stop_program "$desk_pid" portlink

start overseer
dialog="$(shown "^Overseer Configuration\$")" || fail "overseer's first start showed no network settings"
sleep 0.5
photograph "$dialog" first-start-overseer.png 8
keys "$dialog" Tab ctrl+a
xdotool type --delay 30 127.0.0.1
keys "$dialog" Tab ctrl+a
xdotool type --delay 30 4321
xdotool key Return
hidden "^Overseer Configuration\$" || fail "Return left overseer's network settings open"
stored '"ServerIPAddress"="127.0.0.1"' || fail "the Crossbar address typed in overseer's first window is not stored"
stored '"DataIpPort"=dword:000010e1' || fail "the port typed in overseer's first window is not stored"
login="$(shown "^Orun Overseer Login\$")" || fail "no login window after overseer's network settings"
sleep 0.5
photograph "$login" overseer-login.png 8
opened="$(click_opening "$login" 210 122 "^Overseer Configuration\$")" || fail "\"Configure...\" opened nothing"
click "$opened" -40 -26  # "Apply"
hidden "^Overseer Configuration\$" || fail "\"Apply\" left overseer's network settings open"
focused "$login" || fail "the login window did not get the focus back when its dialog closed"
photograph "$login" overseer-login-after-dialog.png 8
stop_program "$desk_pid" overseer

start deskset
dialog="$(shown "^Orun Deskset Configuration\$")" || fail "deskset's first start showed no configuration dialog"
sleep 0.5
photograph "$dialog" first-start-deskset.png 8
# Its first control is the Deskset address list; Tab reaches the Crossbar
# address, then the port. OK is the bottom row's.
keys "$dialog" Tab
xdotool type --delay 30 127.0.0.1
keys "$dialog" Tab
xdotool type --delay 30 4321
click "$dialog" -140 -24  # "OK"
hidden "^Orun Deskset Configuration\$" || fail "\"OK\" left deskset's configuration dialog open"
await_stored '"ServerIPAddress"="127.0.0.1"' || fail "the Crossbar address typed in deskset's first window is not stored"
stored '"DataIpPort"=dword:000010e1' || fail "the port typed in deskset's first window is not stored"
login="$(shown "^Orun Login\$")" || fail "no login dialog after deskset's configuration"
sleep 0.5
first="$(placed "$login")"
stop_deskset
start deskset
login="$(shown "^Orun Login\$")" || fail "deskset started again showed no login dialog"
sleep 0.5
again="$(placed "$login")"
[ "$again" = "$first" ] || fail "deskset's login dialog was at $first (x y width height), started again at $again"
stop_deskset
echo "PASS: the first windows of portlink, overseer and deskset took their address and port under ${ORUN_WINDOW_MANAGER:-openbox};" \
  "their stored windows came back unchanged"
