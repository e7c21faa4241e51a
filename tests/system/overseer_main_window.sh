#!/usr/bin/env bash
# The real overseer under a virtual display (run by
# tests/support/with_display.sh) against the real crossbar: given the server
# and the login on its command line, LOGIN logs the master administrator in
# (crossbar logs it), the main window shows the live status (a screenshot is
# kept in system-output), and Escape ("Exit") logs out (crossbar logs it) and
# ends overseer with 0; "/DebugLog" left its debug log file. The profile then holds the login, the password only
# in the per-user root. Then domain login against the test's own slapd
# (EXTERNAL over its ldapi:// socket): the running user's account logs in to
# its client label, which has USE_DOMAIN_AUTHENTICATION and privileges; the
# login window reopens where it was stored and the main window, stored off
# every screen, opens centred.
set -euo pipefail
source "$(dirname "$0")/common.sh"
source "$(dirname "$0")/deskset_common.sh"
crossbar="$1"
overseer="$2"
screen_shot="$3"
output="$4"
data="$(mktemp -d "${TMPDIR:-/tmp}/orun-system-XXXXXX")"
pid=""
desk_pid=""
slapd_pid=""
trap 'for p in $desk_pid $slapd_pid $pid; do kill -KILL "$p" 2>/dev/null || true; done; rm -rf "$data"' EXIT
out="$data/stdout.txt"
export XDG_DATA_HOME="$data/xdg" XDG_CONFIG_HOME="$data/config" XDG_RUNTIME_DIR="$data/run"
export ORUN_SYSTEM_DIR="$data/system" ORUN_USER_DIR="$data/user"
mkdir -p "$XDG_RUNTIME_DIR" "$output"

fail() {
  echo "FAIL: $*"
  echo "--- windows"; window_titles
  echo "--- crossbar stdout"; cat "$out"
  echo "--- overseer stderr"; cat "$data/stderr.txt" 2>/dev/null || true
  echo "--- slapd"; cat "$data/slapd.log" 2>/dev/null || true
  exit 1
}

port="$(free_port)"
audio_port="$(free_port)"
account="$(id -un)"
mkdir -p "$data/crossbar"
cat >"$data/crossbar/SystemConfiguration.txt" <<CONFIG
[FILE_INFORMATION]
FILE_VERSION = 5
[SYSTEM_SETTINGS]
$(quiet_ports)
IP_PORT_FOR_PRIMARY_SERVER_DATA = $port
IP_PORT_FOR_PRIMARY_SERVER_AUDIO = $audio_port
SYSTEM_ADMINISTRATOR_LOGIN_NAME = "admin"
SYSTEM_ADMINISTRATOR_LOGIN_PASSWORD = "masterpw"
[desk1]
LABEL_ID = 10001
LABEL_CATEGORY = ORUN_CLIENT
LABEL_INDEX = 0
LABEL_TYPE = DSK_DESKTOP_PANEL
SELECTOR_NAME = "Desk One"
LOGIN_NAME = "desk1"
LOGIN_PASSWORD = "first"
[domain]
LABEL_ID = 10002
LABEL_CATEGORY = ORUN_CLIENT
LABEL_INDEX = 1
LABEL_TYPE = DSK_DESKTOP_PANEL
SELECTOR_NAME = "Domain Admin"
LOGIN_NAME = "$account"
LOGIN_PASSWORD = "unused"
USE_DOMAIN_AUTHENTICATION = ON
OVERSEER_PRIVILEGES = STANDARD_PRIVILEGES
[EOF]
CONFIG
start_crossbar

"$overseer" /ip_address 127.0.0.1 /ip_port "$port" /login_name admin /login_password masterpw /DebugLog \
  2>"$data/stderr.txt" &
desk_pid=$!
press_login "Orun Overseer Login"
await_crossbar "[admin]: Administrator login" 1 || fail "crossbar did not log the administrator's login"
main="$(window "^Orun Overseer\$")" || fail "no main window titled \"Orun Overseer\""
sleep 2.5  # two status polls: the panel shows live figures
photograph "$main" overseer-main.png

focus "$main"
xdotool key Escape
await_crossbar "[admin]: Administrator logout" 1 || fail "crossbar did not log the logout"
set +e
wait "$desk_pid"
code=$?
set -e
desk_pid=""
[ "$code" = 0 ] || fail "overseer ended with $code"
ls "$XDG_DATA_HOME"/orun/overseer/Debug_Log_*.txt >/dev/null 2>&1 || fail "no debug log file after /DebugLog"
grep -rq 'masterpw' "$ORUN_SYSTEM_DIR" && fail "the password reached the machine-wide root"
grep -rq 'masterpw' "$ORUN_USER_DIR" || fail "the password is not in the per-user root"

# Domain login: the profile kept from the first run, now with domain authentication.
start_slapd
registry="$(grep -rlF '"ServerIPAddress"="127.0.0.1"' "$ORUN_SYSTEM_DIR" "$ORUN_USER_DIR" | head -1)"
[ -n "$registry" ] || fail "no registry file holds the server's address"
# Stored positions too: the login window's where it was left (40, 60), the
# main window's beyond every screen, so it opens centred.
sed -i '/WindowPosition/d' "$registry"
sed -i 's/^"ServerIPAddress"="127.0.0.1"$/&\n"UseDomainAuthentication"=dword:00000001\n"LoginWindowPositionLeft"=dword:00000028\n"LoginWindowPositionTop"=dword:0000003c\n"MainWindowPositionLeft"=dword:00002710\n"MainWindowPositionTop"=dword:00000064/' "$registry"
near() { [ $(($1 - $2)) -le 40 ] && [ $(($2 - $1)) -le 40 ]; }
"$overseer" 2>"$data/stderr.txt" &
desk_pid=$!
login="$(window "^Orun Overseer Login\$")" || fail "no login window for the domain login"
geometry "$login"
near "$X" 40 && near "$Y" 60 || fail "the login window is at $X,$Y, not where it was stored (40,60)"
press_login "Orun Overseer Login"
await_crossbar "[$account]: Administrator login" 1 || fail "crossbar did not log the domain login of $account"
main="$(window "^Orun Overseer\$")" || fail "no main window after the domain login"
geometry "$main"
read -r screen_width screen_height < <(xdotool getdisplaygeometry)
near "$X" $(((screen_width - WIDTH) / 2)) && near "$Y" $(((screen_height - HEIGHT) / 2)) ||
  fail "the main window stored off the screen is at $X,$Y, not centred on the ${screen_width}x$screen_height screen"
focus "$main"
xdotool key Escape
await_crossbar "[$account]: Administrator logout" 1 || fail "crossbar did not log the domain logout"
set +e
wait "$desk_pid"
code=$?
set -e
desk_pid=""
[ "$code" = 0 ] || fail "overseer ended with $code after the domain login"
echo "PASS"
