#!/usr/bin/env bash
# The real overseer's settings windows under a virtual display (run by
# tests/support/with_display.sh) against the real crossbar: the data port
# changed in "System Settings" and the restart question answered Yes;
# crossbar restarts on the new port, the console logs in again there by
# itself (crossbar logs it) and its profile holds the new DataIpPort.
# Screenshots of the system settings window in its three layouts (no
# trunking, RTS trunk master, Delec cards) and of the user interface
# settings window are kept in system-output. SIGTERM ends overseer with
# its modal system settings open.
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
trap 'for p in $desk_pid $pid; do kill -KILL "$p" 2>/dev/null || true; done; rm -rf "$data"' EXIT
out="$data/stdout.txt"
export XDG_DATA_HOME="$data/xdg" XDG_CONFIG_HOME="$data/config" XDG_RUNTIME_DIR="$data/run"
export ORUN_SYSTEM_DIR="$data/system" ORUN_USER_DIR="$data/user"
mkdir -p "$XDG_RUNTIME_DIR" "$output"

fail() {
  echo "FAIL: $*"
  echo "--- windows"; window_titles
  echo "--- crossbar stdout"; tail -n 80 "$out"
  echo "--- overseer stderr"; cat "$data/stderr.txt" 2>/dev/null || true
  exit 1
}

port="$(free_port)"
audio_port="$(free_port)"
write_config() {  # extra system settings lines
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
$1
[EOF]
CONFIG
}

# Opens the window titled $1 from the main window's buttons ($2: the key to the next).
open_from_main() {
  local main
  main="$(window "^Orun Overseer\$")" || fail "no main window"
  open_from_main_window "$main" "$1" "${2:-Tab}"
}


# Logs overseer in (pressing LOGIN unless $3 says the profile logs in
# automatically), photographs the system settings window as $1 and leaves
# it with Escape.
layout_shot() {
  "$overseer" /ip_address 127.0.0.1 /ip_port "$port" /login_name admin /login_password masterpw 2>"$data/stderr.txt" &
  desk_pid=$!
  [ -n "${3:-}" ] || press_login "Orun Overseer Login"
  await_crossbar "[admin]: Administrator login" "$2" || fail "no login for $1"
  open_from_main "^Orun System Settings\$"
  photograph_titled "^Orun System Settings\$" "$1"
  xdotool key Escape
  gone "^Orun System Settings\$" || fail "the system settings window stayed"
}

# The layouts with trunking: a crossbar naming an RTS trunk master, then one naming a Delec card.
write_config "IP_ADDRESS_FOR_TELEX_TRUNK_MASTER = 127.0.0.1"
start_crossbar
layout_shot overseer-system-settings-rts.png 1
kill -TERM "$desk_pid"; wait "$desk_pid" || true; desk_pid=""
stop_crossbar
write_config "IP_ADDRESS_FOR_DELEC_ORATIS_1 = 127.0.0.1"
: >"$out"
start_crossbar
layout_shot overseer-system-settings-delec.png 1
# SIGTERM ends overseer with its modal system settings open.
open_from_main "^Orun System Settings\$"
stop_program "$desk_pid" overseer
desk_pid=""
stop_crossbar

# No trunking, with automatic login (which logs in again after the restart
# below): the user interface settings window, then the data port round trip.
registry="$(grep -rlF '"ServerIPAddress"="127.0.0.1"' "$ORUN_SYSTEM_DIR" "$ORUN_USER_DIR" | head -1)"
[ -n "$registry" ] || fail "no registry file holds the server's address"
sed -i 's/^"ServerIPAddress"="127.0.0.1"$/&\n"AutomaticLogin"=dword:00000001/' "$registry"
write_config ""
: >"$out"
start_crossbar
layout_shot overseer-system-settings.png 1 automatic
open_from_main "^Orun User Interface Settings\$"
photograph_titled "^Orun User Interface Settings\$" overseer-user-interface-settings.png
xdotool key Escape
gone "^Orun User Interface Settings\$" || fail "the user interface settings window stayed"

# Administrator logins in crossbar's activity log files (UTF-16: read through iconv).
activity_logins() {
  cat "$data/crossbar/Activity Logs/"* 2>/dev/null | iconv -f UTF-16 -t UTF-8 | grep -cF "[admin]: Administrator login" || true
}
logins_before="$(activity_logins)"
new_port="$(free_port)"
open_from_main "^Orun System Settings\$" shift+Tab
settings="$(window "^Orun System Settings\$")" || fail "no system settings window"
focus "$settings"
# Login name, password, address, NAT address, then the data port.
for _ in 1 2 3 4; do xdotool key Tab; done
xdotool key ctrl+a
xdotool type "$new_port"
xdotool key Return
question="$(window "^System Restart Confirmation\$")" || fail "no restart question"
focus "$question"
xdotool key Return
gone "^Orun System Settings\$" || fail "the system settings window stayed after Yes"
for _ in $(seq 1 100); do port_in_use "$new_port" && break; sleep 0.1; done
port_in_use "$new_port" || fail "crossbar does not listen on the new port $new_port"
await_crossbar "[admin]: Administrator login" 2 || fail "the console did not log in again by itself"
for _ in $(seq 1 100); do [ "$(activity_logins)" -gt "$logins_before" ] && break; sleep 0.1; done
[ "$(activity_logins)" -gt "$logins_before" ] || fail "the activity log shows no login after the restart"
printf -v dword '%08x' "$new_port"
await_stored "\"DataIpPort\"=dword:$dword" || fail "the profile does not hold DataIpPort $new_port"
main="$(window "^Orun Overseer\$")" || fail "no main window after the restart"
focus "$main"
xdotool key Escape
await_crossbar "[admin]: Administrator logout" 2 || fail "crossbar did not log the logout"
wait "$desk_pid" || fail "overseer ended with an error"
desk_pid=""
echo "PASS"
