#!/usr/bin/env bash
# The real overseer under a virtual display (run by
# tests/support/with_display.sh) against the real crossbar: logged in as the
# master administrator, "Client Configuration" in the main window opens the
# client list, "Add" the client edit dialog; both are photographed into
# system-output. A client typed there and ended with OK reaches crossbar's
# saved configuration; a click on the four-wire row makes it current, and
# "Edit" opens it, its new talk/listen name saved in its own section. The
# first desk clicked, its options (a box ticked), audio settings (echo
# cancellation) and selector assignments (a label assigned talk only, given
# a hot key in the hot key window; a count of selectors per row of 0
# refused, then corrected by what is typed once the message is closed) each
# end with OK, all saved in the desk's section; each window, opened again, closes with Escape. Escape then
# closes the list and the main window's Escape logs out.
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
  echo "--- crossbar stdout"; cat "$out"
  echo "--- overseer stderr"; cat "$data/stderr.txt" 2>/dev/null || true
  exit 1
}

# The id of a window titled $1 (a regular expression) once it is there, within 3 s.
appears() {
  local id=""
  for _ in $(seq 1 30); do
    id="$(xdotool search --name "$1" 2>/dev/null | head -1 || true)"
    [ -n "$id" ] && { echo "$id"; return 0; }
    sleep 0.1
  done
  return 1
}

port="$(free_port)"
audio_port="$(free_port)"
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
DESCRIPTION = "Front desk"
[wire]
LABEL_ID = 10002
LABEL_CATEGORY = ORUN_CLIENT
LABEL_INDEX = 1
LABEL_TYPE = PTX_FOUR_WIRE_INTERFACE
SELECTOR_NAME = "Wire"
SELECTOR_NAME_LISTEN_ONLY = "Wire Listen"
LOGIN_NAME = "wire"
LOGIN_PASSWORD = "second"
[EOF]
CONFIG
start_crossbar

"$overseer" /ip_address 127.0.0.1 /ip_port "$port" /login_name admin /login_password masterpw \
  2>"$data/stderr.txt" &
desk_pid=$!
press_login "Orun Overseer Login"
await_crossbar "[admin]: Administrator login" 1 || fail "crossbar did not log the administrator's login"
main="$(window "^Orun Overseer\$")" || fail "no main window titled \"Orun Overseer\""
open_from_main_window "$main" "^Orun Client Configuration\$"
list="$opened"
sleep 1
photograph "$list" overseer-client-list.png

# With no client current, only the list and "Add" take the focus.
focus "$list"
edit=""
for _ in $(seq 1 4); do
  xdotool key space
  edit="$(appears "^Orun Client Configuration Add/Edit\$")" && break
  xdotool key Tab
done
[ -n "$edit" ] || fail "no client edit window after Add"
sleep 1
photograph "$edit" overseer-client-edit.png
# From the type list: description, login name, (a box), password, (a box), talk/listen name; Return is OK.
focus "$edit"
xdotool key Tab type "Typed at the console"
xdotool key Tab type "typed user"
xdotool key Tab Tab type "typedpw"
xdotool key Tab Tab type "Typed Desk"
photograph "$edit" overseer-client-edit-typed.png
xdotool key Return
gone "^Orun Client Configuration Add/Edit\$" || fail "the edit window stayed open after OK"
# The server's answer brings a third row (saved below).
drawn "$list" 10 101 28 10 || fail "the added client was never listed"
photograph "$list" overseer-client-list-added.png

# A click on the four-wire row (the third) makes it current: "Edit" opens
# it, its talk/listen name typed anew and OK (saved below).
click "$list" 100 106
edit="$(click_opening "$list" -55 146 "^Orun Client Configuration Add/Edit\$")" || fail "\"Edit\" opened no edit window"
focus "$edit"
xdotool key Tab Tab Tab Tab Tab Tab ctrl+a type "Wire Two"
photograph "$edit" overseer-client-edit-wire.png
xdotool key Return
gone "^Orun Client Configuration Add/Edit\$" || fail "the edit window stayed open after OK"

# The first desk clicked current, "Options ...", "Audio Settings ..." and
# "Selector Assignments ..." open its records: one control toggled and OK
# (saved below); opened again, Escape closes each.
click "$list" 100 60
# Opens the record window titled $2 with the button at $1 (x, on the
# list's bottom line), as $record.
open_record() {
  record="$(click_opening "$list" "$1" 457 "^Orun Client Configuration $2\$")" || fail "no \"$2\" window"
}
# Escape closes the record window titled $1, opened again by the button at $2.
escape_record() {
  open_record "$2" "$1"
  keys "$record" Escape
  gone "^Orun Client Configuration $1\$" || fail "Escape left the \"$1\" window open"
}

open_record 398 Options
drawn "$record" 448 108 68 18 || fail "the options never showed their record's defaults"
click "$record" 25 116  # "Hide disabled selectors"
photograph "$record" overseer-client-options.png
click "$record" -145 -26  # "OK"
gone "^Orun Client Configuration Options\$" || fail "\"OK\" left the options window open"
escape_record Options 398

open_record 272 "Audio Settings"
drawn "$record" 619 88 68 18 || fail "the audio settings never showed their record's defaults"
click "$record" 713 275  # "Echo Cancellation"
photograph "$record" overseer-client-audio-settings.png
click "$record" -145 -26  # "OK"
gone "^Orun Client Configuration Audio Settings\$" || fail "\"OK\" left the audio settings open"
escape_record "Audio Settings" 272

# The typed desk (the first label) assigned talk only, then its row given
# Ctrl+Shift and the key list's last key ("Launch App 2", 183) in the hot
# key window, which Escape closes when opened again; OK.
open_record 100 "Selector Assignments"
assignments="$record"
drawn "$assignments" 934 643 60 16 || fail "the selector assignments never showed their selectors per row"
click "$assignments" 90 111  # the first label
click "$assignments" 644 107  # "Talk Only"
click "$assignments" 800 111  # its assigned row
hot_key="$(click_opening "$assignments" 644 575 "^Selector Hot Key\$")" || fail "\"Hot Key\" opened no hot key window"
click "$hot_key" 78 39  # "Control"
click "$hot_key" 160 39  # "Shift"
click "$hot_key" 120 74  # the key list
keys "$hot_key" End Return
photograph "$hot_key" overseer-selector-hot-key.png
click "$hot_key" 196 124  # "OK"
gone "^Selector Hot Key\$" || fail "\"OK\" left the hot key window open"
hot_key="$(click_opening "$assignments" 644 575 "^Selector Hot Key\$")" || fail "\"Hot Key\" opened no hot key window again"
keys "$hot_key" Escape
gone "^Selector Hot Key\$" || fail "Escape left the hot key window open"
photograph "$assignments" overseer-selector-assignments.png
# A count of selectors per row of 0 is refused by OK; once the message is
# closed, the count's field has the focus with its text selected: the 7
# typed next (after a click on the window's background, which moves no
# focus inside it) replaces it, and OK takes it.
click "$assignments" 960 651  # the count
keys "$assignments" ctrl+a 0
click "$assignments" 650 -24  # "OK"
for _ in $(seq 1 50); do
  [ "$(xdotool search --onlyvisible --name "^Orun Client Configuration Selector Assignments\$" | wc -l)" -ge 2 ] && break
  sleep 0.1
done
refusal="$(xdotool search --onlyvisible --name "^Orun Client Configuration Selector Assignments\$" | grep -vx "$assignments" | head -1)"
[ -n "$refusal" ] || fail "a count of 0 raised no message"
photograph "$refusal" overseer-selectors-per-row-refused.png
keys "$refusal" Return
for _ in $(seq 1 50); do xdotool search --onlyvisible --name "^Orun Client Configuration Selector Assignments\$" | grep -qvx "$assignments" || break; sleep 0.1; done
click "$assignments" 560 651  # background left of the count's label
xdotool type --delay 30 7
photograph "$assignments" overseer-selectors-per-row-corrected.png
click "$assignments" 650 -24  # "OK"
gone "^Orun Client Configuration Selector Assignments\$" || fail "\"OK\" left the selector assignments open"
escape_record "Selector Assignments" 100

# Crossbar saves edits 10 s after the last: each in its client's section.
# The section of crossbar's saved file holding login name $1, one line.
saved_section() {
  iconv -f UTF-16LE -t UTF-8 "$data/crossbar/SystemConfiguration.txt" 2>/dev/null | tr -d '\r' |
    awk -v login="^[ \t]*LOGIN_NAME[ \t]*=[ \t]*\"$1\"" '/^\[/ { if (found) print section; section = ""; found = 0 }
      { section = section $0 " " } $0 ~ login { found = 1 } END { if (found) print section }'
}
saved=(typed_user 'SELECTOR_NAME[[:space:]]*=[[:space:]]*"Typed Desk"'
  typed_user 'LOGIN_PASSWORD[[:space:]]*=[[:space:]]*"typedpw"'
  typed_user 'DESCRIPTION[[:space:]]*=[[:space:]]*"Typed at the console"'
  wire 'SELECTOR_NAME[[:space:]]*=[[:space:]]*"Wire Two"'
  desk1 'HIDE_DISABLED_SELECTORS[[:space:]]*=[[:space:]]*ON'
  desk1 'AUDIO_ECHO_CANCELLATION[[:space:]]*=[[:space:]]*ON'
  desk1 'SELECTOR_TALK[[:space:]]*=[[:space:]]*typed_user,[[:space:]]*HOT_KEY=0x6b7'
  desk1 'SELECTORS_PER_ROW[[:space:]]*=[[:space:]]*7')
all_saved() {
  for ((i = 0; i < ${#saved[@]}; i += 2)); do
    saved_section "${saved[i]}" | grep -qE "${saved[i + 1]}" || { missing="${saved[i]}: ${saved[i + 1]}"; return 1; }
  done
}
for _ in $(seq 1 200); do all_saved && break; sleep 0.1; done
all_saved || fail "crossbar's saved file lacks $missing: $(saved_section "${missing%%:*}")"

focus "$list"
xdotool key Escape
gone "^Orun Client Configuration\$" || fail "the client list stayed open after Escape"
focus "$main"
xdotool key Escape
await_crossbar "[admin]: Administrator logout" 1 || fail "crossbar did not log the logout"
set +e
wait "$desk_pid"
code=$?
set -e
desk_pid=""
[ "$code" = 0 ] || fail "overseer ended with $code"
echo "PASS"
