#!/usr/bin/env bash
# Starts the real deskset under a virtual display (tests/support/with_display.sh) with a
# command line that imposes the server and the credentials, waits for its
# login dialog to appear, checks what the start wrote (profile, data folder,
# debug log, no password in it), then sends SIGTERM, which closes the
# dialog as its close box does: exit code 0; so too with a warning box open.
# Before that, a display that cannot be reached gives a clear message and a
# failure, not a crash.
set -euo pipefail
source "$(dirname "$0")/deskset_common.sh"
deskset="$1"
data="$(mktemp -d "${TMPDIR:-/tmp}/orun-system-XXXXXX")"
desk_pid=""
trap 'kill -KILL "$desk_pid" 2>/dev/null || true; rm -rf "$data"' EXIT
export XDG_DATA_HOME="$data/xdg" XDG_CONFIG_HOME="$data/config" XDG_RUNTIME_DIR="$data/run"
export ORUN_SYSTEM_DIR="$data/system" ORUN_USER_DIR="$data/user"
mkdir -p "$XDG_RUNTIME_DIR"

fail() { echo "FAIL: $*"; echo "--- stderr"; cat "$data/stderr.txt"; exit 1; }

status=0
DISPLAY=:65000 "$deskset" 2>"$data/stderr.txt" || status=$?
[ "$status" -eq 1 ] || fail "without a display deskset ended with status $status"
grep -q "^Deskset: no display can be opened" "$data/stderr.txt" || fail "no message for the missing display"

"$deskset" /IP_ADDRESS 127.0.0.1 /ip_port 4321 /login_name alice /login_password s3cr3t-pw /Debug /profile Studio \
  2>"$data/stderr.txt" &
desk_pid=$!

title='"Orun Login - Studio"'
for _ in $(seq 1 100); do
  grep -qF "$title" <(xwininfo -root -tree 2>/dev/null) && break
  kill -0 "$desk_pid" 2>/dev/null || fail "deskset ended before its login dialog appeared"
  sleep 0.1
done
grep -qF "$title" <(xwininfo -root -tree) || fail "no login dialog within 10 s"

grep -rqs "alice" "$ORUN_SYSTEM_DIR" "$ORUN_USER_DIR" || fail "the login name did not reach the profile"
grep -rqs "\"DataIpPort\"=dword:000010e1" "$ORUN_SYSTEM_DIR" "$ORUN_USER_DIR" || fail "the port (4321) did not reach the profile"
ls "$XDG_DATA_HOME"/orun/deskset/Debug_Log_*.txt >/dev/null 2>&1 || fail "no debug log in the data folder"
for log in "$XDG_DATA_HOME"/orun/deskset/Debug_Log_*.txt; do
  grep -q "s3cr3t-pw" <(iconv -f UTF-16LE -t UTF-8 "$log") && fail "the password reached the debug log"
done

stop_deskset

# A profile without a server: Escape in the configuration dialog warns in a
# message box, and SIGTERM ends deskset with it open.
"$deskset" /profile Bare 2>"$data/stderr.txt" &
desk_pid=$!
dialog="$(window "^Orun Deskset Configuration - Bare\$")" || fail "no configuration dialog for a profile without a server"
keys "$dialog" Escape
window "^Deskset ERROR\$" >/dev/null || fail "Escape without a server gave no warning"
stop_deskset
echo "deskset showed its login dialog and ended on SIGTERM, and so with its warning box open"
