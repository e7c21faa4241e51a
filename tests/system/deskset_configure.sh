#!/usr/bin/env bash
# Drives the real deskset's configuration dialog with xdotool under a virtual
# display (tests/support/with_display.sh). A profile without a server opens the dialog at
# once; a typed address with port 99999 is refused with its message and the
# dialog stays; port 4321 and OK store both in the profile's registry.txt
# and the login dialog follows. Its "Configure..." opens the dialog again,
# and a new address and port reach the profile. SIGTERM then ends deskset.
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

# No server yet: the dialog comes first. Its first control is the Deskset
# address list; Tab reaches the Crossbar address, then the port.
title="Orun Deskset Configuration - Studio"
dialog="$(window "$title")" || fail "no configuration dialog for a profile without a server"
focus "$dialog"
xdotool key Tab; xdotool type "10.1.2.3"; xdotool key Tab; xdotool type "99999"; xdotool key Return
message="$(window "Deskset ERROR")" || fail "port 99999 was not refused with a message"
stored '"ServerIPAddress"="10.1.2.3"' && fail "a refused OK stored the address"
focus "$message"; xdotool key Return
gone "Deskset ERROR" || fail "the message did not close"
xdotool search --name "$title" >/dev/null || fail "the dialog closed after the refusal"
focus "$dialog"
xdotool key ctrl+a; xdotool type "4321"; xdotool key Return
await_stored '"DataIpPort"=dword:000010e1' || fail "port 4321 did not reach the profile"
stored '"ServerIPAddress"="10.1.2.3"' || fail "the address did not reach the profile"
{ find "$ORUN_SYSTEM_DIR" "$ORUN_USER_DIR" -name registry.txt 2>/dev/null || true; } | grep -q . || fail "no registry.txt"

# The login dialog's "Configure...": name, password, LOGIN, then the button.
login="$(window "Orun Login - Studio")" || fail "no login dialog after the configuration"
focus "$login"
xdotool key Tab Tab Tab space
dialog="$(window "$title")" || fail "Configure... did not open the configuration dialog"
focus "$dialog"
xdotool key Tab ctrl+a; xdotool type "127.0.0.1"; xdotool key Tab ctrl+a; xdotool type "5555"; xdotool key Return
await_stored '"DataIpPort"=dword:000015b3' || fail "port 5555 did not reach the profile"
stored '"ServerIPAddress"="127.0.0.1"' || fail "the new address did not reach the profile"
gone "$title" || fail "the dialog stayed after OK"

stop_deskset
echo "the configuration dialog stored what was typed and refused port 99999"
