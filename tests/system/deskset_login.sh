#!/usr/bin/env bash
# The real deskset logs in to the real crossbar under a virtual display (run
# by tests/support/with_display.sh), driven with xdotool:
# - from its command line (server, name and password imposed): LOGIN logs
#   alice in (crossbar logs it), the panel shows, and SIGTERM logs out
#   (crossbar logs it) and ends deskset with 0;
# - a profile without a server: the configuration dialog stores the running
#   crossbar's address and port, and the next login goes there; a wrong
#   password first: the login dialog stays and its error text (also in the
#   debug log) says why, no panel; a click on LOGIN then logs in;
# - a panel computer (/qx20) without a server: the configuration dialog's
#   on-screen keyboard types the address, the login dialog's types the name
#   and password, and LOGIN logs in (screenshots kept in the test output);
# - domain login: the profile's UseDomainAuthentication, the test's own
#   slapd (EXTERNAL over its ldapi:// socket, LDAPCONF): the running user's
#   account logs in to a label with USE_DOMAIN_AUTHENTICATION.
set -euo pipefail
source "$(dirname "$0")/common.sh"
source "$(dirname "$0")/deskset_common.sh"
crossbar="$1"
deskset="$2"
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
  echo "--- crossbar stderr"; cat "$data/crossbar-err.txt"
  echo "--- deskset stderr"; cat "$data/stderr.txt" 2>/dev/null || true
  echo "--- deskset debug log"; deskset_log
  echo "--- slapd"; cat "$data/slapd.log" 2>/dev/null || true
  exit 1
}
start_deskset() {
  "$deskset" "$@" 2>"$data/stderr.txt" &
  desk_pid=$!
}
# LOGIN on the login dialog titled $1 (the default button).
logged_in() { window "^Orun Deskset - $1\$" >/dev/null || fail "no panel after the login ($2)"; }

port="$(free_port)"
audio_port="$(free_port)"
account="$(id -un)"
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
  cat <<CONFIG
[domain]
LABEL_ID = 10003
LABEL_CATEGORY = ORUN_CLIENT
LABEL_INDEX = 2
LABEL_TYPE = DSK_DESKTOP_PANEL
SELECTOR_NAME = "Domain Desk"
LOGIN_NAME = "$account"
USE_DOMAIN_AUTHENTICATION = ON
[EOF]
CONFIG
} >"$data/crossbar/SystemConfiguration.txt"

start_crossbar

# From the command line.
start_deskset /ip_address 127.0.0.1 /ip_port "$port" /login_name alice /login_password a /profile Studio
press_login "Orun Login - Studio"
logged_in Studio "command line"
await_crossbar "[Alice]: Orun Client login ..." 1 || fail "crossbar did not log alice's login"
stop_deskset
await_crossbar "[Alice]: Orun Client logout" 1 || fail "crossbar did not log alice's logout after SIGTERM"

# No server yet: the configuration dialog's address and port are where the
# next login goes. A wrong password typed first is refused: the dialog
# stays with the server's reason (also in the debug log) and no panel opens.
start_deskset /profile Office /debug
dialog="$(window "^Orun Deskset Configuration - Office\$")" || fail "no configuration dialog for a profile without a server"
focus "$dialog"
xdotool key Tab ctrl+a; xdotool type "127.0.0.1"; xdotool key Tab ctrl+a; xdotool type "$port"; xdotool key Return
gone "^Orun Deskset Configuration - Office\$" || fail "the configuration dialog stayed after OK"
login="$(window "^Orun Login - Office\$")" || fail "no login dialog after the configuration"
focus "$login"
xdotool type "alice"; xdotool key Tab; xdotool type "wrong"; xdotool key Return
refused="Provided login name and/or password is invalid!"
await_deskset_log "$refused" 1 || fail "no \"$refused\" for a wrong password"
xdotool search --name "^Orun Login - Office\$" >/dev/null || fail "the login dialog closed after a refused login"
xdotool search --name "^Orun Deskset - Office\$" >/dev/null && fail "a refused login opened the panel"
# The focus stays in the password edit; then a click on LOGIN.
xdotool key ctrl+a; xdotool type "a"
click "$login" 133 102
logged_in Office "after the configuration"
await_crossbar "[Alice]: Orun Client login ..." 2 || fail "crossbar did not log the login of the configured profile"
stop_deskset
await_crossbar "[Alice]: Orun Client logout" 2 || fail "crossbar did not log the second logout"

# A panel computer (/qx20) without a server: the configuration dialog fills
# the screen, and its keyboard, shown while an edit has the focus, types
# the address; the port is typed on the real keyboard, OK clicked. The
# login dialog's keyboard types alice's name and password, and a click on
# LOGIN logs her in. Keys by their places on the 1280x1024 screen.
declare -A dialog_key=([1]="341 343" [2]="400 343" [7]="700 343" [0]="880 343" [.]="851 498")
declare -A login_key=([a]="340 886" [l]="820 886" [i]="700 835" [c]="490 938" [e]="400 835")
# SIGTERM ends it while its configuration dialog is open before the login.
start_deskset /qx20 /profile Panel
window "^Orun Deskset Configuration - Panel\$" >/dev/null || fail "no configuration dialog on a panel computer"
stop_deskset
start_deskset /qx20 /profile Panel
dialog="$(window "^Orun Deskset Configuration - Panel\$")" || fail "no configuration dialog on a panel computer without a server"
keys "$dialog" Tab
for key in 1 2 7 . 0 . 0 . 1; do click "$dialog" ${dialog_key[$key]}; done
photograph "$dialog" deskset-configuration-touch.png 50
keys "$dialog" Tab ctrl+a; xdotool type "$port"
click "$dialog" 1140 610
await_stored '"ServerIPAddress"="127.0.0.1"' || fail "the address typed on the dialog's keyboard did not reach the profile"
login="$(window "^Orun Login - Panel\$")" || fail "no login dialog on the panel computer"
sleep 0.5
for key in a l i c e; do click "$login" ${login_key[$key]}; done
click "$login" 741 69
click "$login" ${login_key[a]}
photograph "$login" deskset-login-touch.png 50
click "$login" 549 117
logged_in Panel "the touch keyboard"
await_crossbar "[Alice]: Orun Client login ..." 3 || fail "crossbar did not log the login typed on the touch keyboard"
stop_deskset
await_crossbar "[Alice]: Orun Client logout" 3 || fail "crossbar did not log the panel computer's logout"

# Domain login against the test's own directory server.
start_slapd
# The Office profile, now with domain authentication.
registry="$(grep -rlF '"ServerIPAddress"="127.0.0.1"' "$ORUN_SYSTEM_DIR" "$ORUN_USER_DIR" | head -1)"
[ -n "$registry" ] || fail "no registry file holds the configured address"
{ grep -rlF '"UseDomainAuthentication"' "$ORUN_SYSTEM_DIR" "$ORUN_USER_DIR" || true; } | xargs -r sed -i '/^"UseDomainAuthentication"=/d'
sed -i 's/^"ServerIPAddress"="127.0.0.1"$/&\n"UseDomainAuthentication"=dword:00000001/' "$registry"
start_deskset /profile Office /debug
press_login "Orun Login - Office"
logged_in Office "domain login"
await_crossbar "[Domain Desk]: Orun Client login ..." 1 || fail "crossbar did not log the domain login of $account"
stop_deskset
await_crossbar "[Domain Desk]: Orun Client logout" 1 || fail "crossbar did not log the domain logout"
kill -TERM "$slapd_pid"
wait "$slapd_pid" 2>/dev/null || true
slapd_pid=""

stop_crossbar
[ "$exit_code" -eq 0 ] || fail "crossbar exit code $exit_code after SIGINT"
echo "deskset logged in from its command line, after its configuration dialog and by domain login; a wrong password was refused"
