#!/usr/bin/env bash
# Drives the real deskset's configuration dialog with xdotool under a virtual
# display (tests/support/with_display.sh). A profile without a server opens the dialog at
# once; Escape warns that no server is set and the login dialog (always on
# top) follows; a click on its LOGIN opens the dialog again, where a click
# unticks "Always On Top" (stored at once); a typed address with port 99999
# is refused with its message and the dialog stays, the port edit focused;
# port 4321 typed and OK store both in the profile's registry.txt and the
# login dialog follows. Its
# "Configure..." opens the dialog again, and a new address and port reach
# the profile. SIGTERM ends deskset; started again, its login dialog is no
# longer on top, and "Configure..." then "Cancel" leaves it as it was;
# opened again, SIGTERM ends deskset with the dialog open.
set -euo pipefail
source "$(dirname "$0")/deskset_common.sh"
deskset="$1"
data="$(mktemp -d "${TMPDIR:-/tmp}/orun-system-XXXXXX")"
desk_pid=""
trap 'kill -KILL "$desk_pid" 2>/dev/null || true; rm -rf "$data"' EXIT
export XDG_DATA_HOME="$data/xdg" XDG_CONFIG_HOME="$data/config" XDG_RUNTIME_DIR="$data/run"
export ORUN_SYSTEM_DIR="$data/system" ORUN_USER_DIR="$data/user"
mkdir -p "$XDG_RUNTIME_DIR"

fail() { echo "FAIL: $*"; echo "--- windows"; window_titles; echo "--- stderr"; cat "$data/stderr.txt"; exit 1; }

"$deskset" /profile Studio 2>"$data/stderr.txt" &
desk_pid=$!

# Whether window $1 asks to stay above the others.
on_top() { xprop -id "$1" _NET_WM_STATE | grep -q _NET_WM_STATE_ABOVE; }
# The login dialog's LOGIN and "Configure..." buttons.
login_x=133 configure_x=237 buttons_y=102

# No server yet: the dialog comes first; Escape warns and gives way to the
# login dialog, whose LOGIN brings the dialog back.
title="Orun Deskset Configuration - Studio"
dialog="$(window "$title")" || fail "no configuration dialog for a profile without a server"
keys "$dialog" Escape
message="$(window "Deskset ERROR")" || fail "Escape without a server gave no warning"
keys "$message" Return
gone "Deskset ERROR" || fail "the warning did not close"
login="$(window "^Orun Login - Studio\$")" || fail "no login dialog after the warning"
on_top "$login" || fail "the login dialog is not on top by default"
dialog="$(click_opening "$login" "$login_x" "$buttons_y" "^$title\$")" || fail "LOGIN without a server did not open the configuration dialog"
# Its first control is the Deskset address list; Tab reaches the Crossbar
# address, then the port. "Always On Top", unticked by a click, is stored at
# once; OK refuses the port.
focus "$dialog"
xdotool key Tab; xdotool type "10.1.2.3"; xdotool key Tab; xdotool type "99999"
click "$dialog" 311 227
await_stored '"AlwaysOnTop"=dword:00000000' || fail "the unticked \"Always On Top\" is not in the profile"
click "$dialog" -140 -24
message="$(window "Deskset ERROR")" || fail "port 99999 was not refused with a message"
stored '"ServerIPAddress"="10.1.2.3"' && fail "a refused OK stored the address"
focus "$message"; xdotool key Return
gone "Deskset ERROR" || fail "the message did not close"
dialog="$(shown "^$title\$")" || fail "the dialog closed after the refusal"
# The refused port has the focus, its text selected: 4321 typed replaces it,
# and Return presses OK.
focus "$dialog"
xdotool type "4321"; xdotool key Return
await_stored '"DataIpPort"=dword:000010e1' || fail "port 4321 did not reach the profile"
stored '"ServerIPAddress"="10.1.2.3"' || fail "the address did not reach the profile"
{ find "$ORUN_SYSTEM_DIR" "$ORUN_USER_DIR" -name registry.txt 2>/dev/null || true; } | grep -q . || fail "no registry.txt"

# The login dialog's "Configure...", clicked.
login="$(window "Orun Login - Studio")" || fail "no login dialog after the configuration"
dialog="$(click_opening "$login" "$configure_x" "$buttons_y" "^$title\$")" || fail "Configure... did not open the configuration dialog"
focus "$dialog"
xdotool key Tab ctrl+a; xdotool type "127.0.0.1"; xdotool key Tab ctrl+a; xdotool type "5555"; xdotool key Return
await_stored '"DataIpPort"=dword:000015b3' || fail "port 5555 did not reach the profile"
stored '"ServerIPAddress"="127.0.0.1"' || fail "the new address did not reach the profile"
gone "$title" || fail "the dialog stayed after OK"
stop_deskset

# Started again: the login dialog is no longer on top; "Configure..." and
# the dialog's "Cancel" change nothing.
"$deskset" /profile Studio 2>"$data/stderr.txt" &
desk_pid=$!
login="$(window "^Orun Login - Studio\$")" || fail "no login dialog at the second start"
on_top "$login" && fail "the login dialog is on top after \"Always On Top\" was unticked"
# "Configure...": name, password, LOGIN, then the button.
keys "$login" Tab Tab Tab space
dialog="$(shown "^$title\$")" || fail "Configure... opened nothing at the second start"
geometry "$dialog"
click "$dialog" -50 -24
hidden "^$title\$" || fail "Cancel left the configuration dialog open"
xdotool search --onlyvisible --name "Deskset ERROR" >/dev/null && fail "Cancel with a server warned"
stored '"DataIpPort"=dword:000015b3' || fail "Cancel changed the stored port"
# SIGTERM ends deskset with the dialog open over the login dialog.
click_opening "$login" "$configure_x" "$buttons_y" "^$title\$" >/dev/null || fail "Configure... opened nothing the second time"
stop_deskset
echo "the configuration dialog warned on Escape, stored what was typed and clicked, refused port 99999, and a restart kept the login dialog off the top"
