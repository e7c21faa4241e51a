#!/usr/bin/env bash
# The real overseer under a virtual display (run by
# tests/support/with_display.sh) against the real crossbar: logged in as the
# master administrator, "Client Configuration" in the main window opens the
# client list, "Add" the client edit dialog; both are photographed into
# system-output. A client typed there and ended with OK reaches crossbar's
# saved configuration; a click on the four-wire row makes it current, and
# "Edit" opens it, its new talk/listen name saved in its own section; Escape
# then closes the windows and the main window's Escape logs out.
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
for _ in $(seq 1 200); do
  grep -q '"typed_user"' <(iconv -f UTF-16LE -t UTF-8 "$data/crossbar/SystemConfiguration.txt" 2>/dev/null) && break
  sleep 0.1
done
saved="$(iconv -f UTF-16LE -t UTF-8 "$data/crossbar/SystemConfiguration.txt" 2>/dev/null || true)"
for text in '"typed_user"' '"typedpw"' '"Typed Desk"' '"Typed at the console"'; do
  grep -qF "$text" <<<"$saved" || fail "the saved configuration lacks $text"
done
photograph "$list" overseer-client-list-added.png

# A click on the four-wire row (the third) makes it current: "Edit" opens
# it, its talk/listen name typed anew and OK saved in its own section.
click "$list" 100 106
edit="$(click_opening "$list" -55 146 "^Orun Client Configuration Add/Edit\$")" || fail "\"Edit\" opened no edit window"
focus "$edit"
xdotool key Tab Tab Tab Tab Tab Tab ctrl+a type "Wire Two"
photograph "$edit" overseer-client-edit-wire.png
xdotool key Return
gone "^Orun Client Configuration Add/Edit\$" || fail "the edit window stayed open after OK"
# The section of crossbar's saved file holding login name $1, one line.
saved_section() {
  iconv -f UTF-16LE -t UTF-8 "$data/crossbar/SystemConfiguration.txt" 2>/dev/null | tr -d '\r' |
    awk -v login="^[ \t]*LOGIN_NAME[ \t]*=[ \t]*\"$1\"" '/^\[/ { if (found) print section; section = ""; found = 0 }
      { section = section $0 " " } $0 ~ login { found = 1 } END { if (found) print section }'
}
for _ in $(seq 1 200); do
  saved_section wire | grep -qE 'SELECTOR_NAME[[:space:]]*=[[:space:]]*"Wire Two"' && break
  sleep 0.1
done
saved_section wire | grep -qE 'SELECTOR_NAME[[:space:]]*=[[:space:]]*"Wire Two"' ||
  fail "the four-wire client was not saved as \"Wire Two\": $(iconv -f UTF-16LE -t UTF-8 "$data/crossbar/SystemConfiguration.txt" | grep -n -i wire)"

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
