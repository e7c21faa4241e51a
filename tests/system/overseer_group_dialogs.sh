#!/usr/bin/env bash
# The real overseer's group and remote label windows under a virtual display
# (run by tests/support/with_display.sh) against the real crossbar with RTS
# trunking, driven with the keyboard: "Group Configuration" opens the group
# list, a party line's row opens its edit dialog (with its colour block),
# "Group Membership ..." shows its members as the server answers them, and
# "Remote Configuration" lists the RTS and Delec labels with their system
# names. Each window's screenshot is kept in system-output; Escape closes
# each, and the group list under a closed dialog, or the client list under
# its selector assignments, has the focus again (under xfwm4 too, which
# gives it to the main window). A dialog left open when
# crossbar stops closes by itself. The resizable windows' places are kept in
# the profile.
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
mkdir -p "$XDG_RUNTIME_DIR" "$output" "$data/crossbar"

fail() {
  echo "FAIL: $*"
  echo "--- windows"; window_titles
  echo "--- crossbar stdout"; cat "$out"
  echo "--- overseer stderr"; cat "$data/stderr.txt" 2>/dev/null || true
  exit 1
}

# Keeps a screenshot of the window titled "Orun <title>" and gives its id.
shoot() {  # title file
  local id
  id="$(window "^Orun $1\$")" || fail "no window \"Orun $1\""
  sleep 0.5  # drawn
  photograph "$id" "$2"
  focus "$id"
}

port="$(free_port)"
audio_port="$(free_port)"
cat >"$data/crossbar/SystemConfiguration.txt" <<CONFIG
[FILE_INFORMATION]
FILE_VERSION = 5
[SYSTEM_SETTINGS]
$(quiet_ports)
IP_PORT_FOR_PRIMARY_SERVER_DATA = $port
IP_PORT_FOR_PRIMARY_SERVER_AUDIO = $audio_port
SYSTEM_ADMINISTRATOR_LOGIN_NAME = "admin"
SYSTEM_ADMINISTRATOR_LOGIN_PASSWORD = "masterpw"
IP_ADDRESS_OF_INTERFACE_FOR_TELEX_TRUNK_MASTER = 127.0.0.1
IP_ADDRESS_FOR_TELEX_TRUNK_MASTER = 127.0.0.1
IP_PORT_FOR_TELEX_TRUNK_MASTER_DATA = 9
[desk1]
LABEL_ID = 10001
LABEL_CATEGORY = ORUN_CLIENT
LABEL_INDEX = 0
LABEL_TYPE = DSK_DESKTOP_PANEL
SELECTOR_NAME = "Desk One"
[wire]
LABEL_ID = 10002
LABEL_CATEGORY = ORUN_CLIENT
LABEL_INDEX = 1
LABEL_TYPE = PTX_FOUR_WIRE_INTERFACE
SELECTOR_NAME = "Wire"
SELECTOR_NAME_LISTEN_ONLY = "Wire Ear"
SELECTOR_TALK = _pl.0_
[phone]
LABEL_ID = 10003
LABEL_CATEGORY = ORUN_CLIENT
LABEL_INDEX = 2
LABEL_TYPE = SIP_TELEPHONE_ADAPTER
SELECTOR_NAME = "Phone"
SELECTOR = _pl.0_
[_pl.0_]
LABEL_ID = 10010
LABEL_CATEGORY = ORUN_PARTY_LINE
LABEL_INDEX = 0
DESCRIPTION = "Studio conference"
SELECTOR_NAME = "Studio PL"
SELECTOR_TEXT_FOREGROUND_COLOR = 0x00FFFFFF
SELECTOR_TEXT_BACKGROUND_COLOR = 0x00800000
[_group.0_]
LABEL_ID = 10020
LABEL_CATEGORY = ORUN_FIXED_GROUP
LABEL_INDEX = 0
SELECTOR_NAME = "All Desks"
MEMBER = desk1
[~RTS Main~]
SYSTEM_TYPE = TELEX
SYSTEM_INDEX = 0
SYSTEM_NAME = "RTS Main"
[~Delec Box~]
SYSTEM_TYPE = DELEC
SYSTEM_INDEX = 1
SYSTEM_NAME = "Delec Box"
[port5]
LABEL_ID = 10030
SYSTEM_TYPE = TELEX
SYSTEM_INDEX = 0
LABEL_CATEGORY = TELEX_PORT
LABEL_INDEX = 5
EXTERNAL_NAME_LONG = "PORT5"
EXTERNAL_NAME_SHORT = "P5"
LATCH_DISABLE = ON
[channel]
LABEL_ID = 10040
SYSTEM_TYPE = DELEC
SYSTEM_INDEX = 1
LABEL_CATEGORY = DELEC_CHANNEL_3
LABEL_INDEX = 7
EXTERNAL_NAME_LONG = "DLC7"
[EOF]
CONFIG
start_crossbar

"$overseer" /ip_address 127.0.0.1 /ip_port "$port" /login_name admin /login_password masterpw 2>"$data/stderr.txt" &
desk_pid=$!
press_login "Orun Overseer Login"
await_crossbar "[admin]: Administrator login" 1 || fail "crossbar did not log the administrator's login"
main="$(window "^Orun Overseer\$")" || fail "no main window"
focus "$main"

open_from_main_window "$main" "^Orun Group Configuration\$"
shoot "Group Configuration" overseer-group-list.png
xdotool key Home  # the first row: the party line
sleep 0.3
shoot "Group Configuration" overseer-group-list.png
xdotool key Return  # as a double click: Edit
shoot "Group Configuration Add/Edit" overseer-group-edit.png
xdotool key Escape
gone "^Orun Group Configuration Add/Edit$" || fail "the edit dialog stayed open"
list="$(window "^Orun Group Configuration\$")"
focused "$list" || fail "the group list did not get the focus back when its edit dialog closed"
xdotool key Tab Tab Tab Tab space  # Add, Edit, Delete, "Group Membership ..."
shoot "Group Configuration Membership" overseer-group-membership.png
xdotool key Escape
gone "^Orun Group Configuration Membership$" || fail "the membership dialog stayed open"
focused "$list" || fail "the group list did not get the focus back when its membership dialog closed"
xdotool key Escape
gone "^Orun Group Configuration$" || fail "the group list stayed open"

# A dialog made over the main window but opened from the client list: the
# list, not the main window, has the focus again once it closes.
open_from_main_window "$main" "^Orun Client Configuration\$"
clients="$opened"
focus "$clients"
click "$clients" 60 60  # the first client's row
click_opening "$clients" 100 -24 "^Orun Client Configuration Selector Assignments\$" >/dev/null ||
  fail "\"Selector Assignments ...\" opened nothing"
xdotool key Escape
gone "^Orun Client Configuration Selector Assignments\$" || fail "the selector assignments stayed open"
focused "$clients" || fail "the client list did not get the focus back when its selector assignments closed"
xdotool key Escape
gone "^Orun Client Configuration\$" || fail "the client list stayed open"

open_from_main_window "$main" "^Orun Remote Configuration\$"
shoot "Remote Configuration" overseer-remote-list.png
xdotool key Escape
gone "^Orun Remote Configuration\$" || fail "the remote list stayed open"

# Logged out under an open dialog: it closes by itself, sending nothing,
# and the login window comes back.
focus "$main"
xdotool key space  # "Remote Configuration" again: the focus came back to it
window "^Orun Remote Configuration\$" >/dev/null || fail "the remote list did not open again"
kill -TERM "$pid"
wait "$pid" || true
pid=""
gone "^Orun Remote Configuration\$" || fail "the remote list stayed open after the link ended"
window "^Orun Overseer Login\$" >/dev/null || fail "no login window after the link ended"
kill -TERM "$desk_pid"
wait "$desk_pid" || true
desk_pid=""
# The resizable windows' places are kept under their names.
for name in GroupConfiguration GroupMembership RemoteConfiguration; do
  stored "${name}WindowPositionLeft" || fail "no place kept for $name"
done
echo "PASS"
