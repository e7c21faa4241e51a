#!/usr/bin/env bash
# Drives the real deskset's configuration dialog with xdotool under a virtual
# display (run by xvfb-run). A profile without a server opens the dialog at
# once; a typed address with port 99999 is refused with its message and the
# dialog stays; port 4321 and OK store both in the profile's registry.txt
# and the login dialog follows. Its "Configure..." opens the dialog again,
# and a new address and port reach the profile. SIGTERM then ends deskset.
set -euo pipefail
deskset="$1"
data="$(mktemp -d "${TMPDIR:-/tmp}/orun-system-XXXXXX")"
pid=""
trap 'kill -KILL "$pid" 2>/dev/null || true; rm -rf "$data"' EXIT
export XDG_DATA_HOME="$data/xdg" XDG_CONFIG_HOME="$data/config" XDG_RUNTIME_DIR="$data/run"
export ORUN_SYSTEM_DIR="$data/system" ORUN_USER_DIR="$data/user"
mkdir -p "$XDG_RUNTIME_DIR"

fail() { echo "FAIL: $*"; echo "--- windows"; xwininfo -root -tree | grep -o '"[^"]*"' | sort -u; echo "--- stderr"; cat "$data/stderr.txt"; exit 1; }

# The id of the window titled $1, within 10 s.
window() {
  local id=""
  for _ in $(seq 1 100); do
    id="$(xdotool search --name "$1" 2>/dev/null | head -1 || true)"
    [ -n "$id" ] && { echo "$id"; return 0; }
    kill -0 "$pid" 2>/dev/null || return 1
    sleep 0.1
  done
  return 1
}
gone() {
  for _ in $(seq 1 100); do
    xdotool search --name "$1" >/dev/null 2>&1 || return 0
    sleep 0.1
  done
  return 1
}
stored() { grep -rqsF "$1" "$ORUN_SYSTEM_DIR" "$ORUN_USER_DIR"; }
# Waits up to 10 s for the profile to hold $1.
await_stored() {
  for _ in $(seq 1 100); do
    stored "$1" && return 0
    sleep 0.1
  done
  return 1
}
focus() { xdotool windowfocus --sync "$1" 2>/dev/null || xdotool windowfocus "$1"; sleep 0.3; }

"$deskset" /profile Studio 2>"$data/stderr.txt" &
pid=$!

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

kill -TERM "$pid"
for _ in $(seq 1 100); do
  kill -0 "$pid" 2>/dev/null || break
  sleep 0.1
done
kill -0 "$pid" 2>/dev/null && fail "deskset still runs 10 s after SIGTERM"
exit_code=0
wait "$pid" || exit_code=$?
pid=""
[ "$exit_code" -eq 0 ] || fail "exit code $exit_code"
echo "the configuration dialog stored what was typed and refused port 99999"
