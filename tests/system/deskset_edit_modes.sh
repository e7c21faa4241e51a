#!/usr/bin/env bash
# The real deskset's edit modes against the real crossbar under a virtual
# display (tests/support/with_display.sh), driven with xdotool through the panel report:
# - relocation: alice's key 15, then her first selector and her third: the
#   first lands second, crossbar logs the new assignments, keeps them in its
#   saved configuration and gives them back at her next login;
# - selector assignment: key 14 opens the assignment dialog; a label chosen
#   there with "Talk Only" becomes her last selector, and crossbar keeps it.
set -euo pipefail
source "$(dirname "$0")/common.sh"
source "$(dirname "$0")/deskset_common.sh"
crossbar="$1"
deskset="$2"
data="$(mktemp -d "${TMPDIR:-/tmp}/orun-system-XXXXXX")"
pid=""
desk_pid=""
trap 'for p in $desk_pid $pid; do kill -KILL "$p" 2>/dev/null || true; done; rm -rf "$data"' EXIT
out="$data/stdout.txt"
panel_environment "$data"
saved="$data/crossbar/SystemConfiguration.txt"

fail() {
  echo "FAIL: $*"
  echo "--- windows"; window_titles
  echo "--- panel report"; cat "$ORUN_TEST_PANEL_REPORT" 2>/dev/null || true
  echo "--- saved configuration"; iconv -f UTF-16 -t UTF-8 "$saved" 2>/dev/null || cat "$saved" 2>/dev/null || true
  echo "--- crossbar stdout"; cat "$out"
  echo "--- deskset stderr"; cat "$data/stderr.txt" 2>/dev/null || true
  exit 1
}
# Logs alice in from the command line and waits for her panel's report.
login_alice() {
  rm -f "$ORUN_TEST_PANEL_REPORT"
  "$deskset" /ip_address 127.0.0.1 /ip_port "$port" /login_name alice /login_password a 2>"$data/stderr.txt" &
  desk_pid=$!
  press_login
  panel="$(window "^Orun Deskset\$")" || fail "no panel after the login"
}
# The legends of selectors 25.. in the report, joined by commas.
legends() {
  grep -E '^(2[5-9]|3[0-9]) ' "$ORUN_TEST_PANEL_REPORT" 2>/dev/null | sed 's/.*" *\(.*[^ ]\) *"$/\1/' | paste -sd, -
}
await_legends() {
  for _ in $(seq 1 100); do
    [ "$(legends)" = "$1" ] && return 0
    sleep 0.1
  done
  return 1
}
# Alice's saved selectors, in order, joined by commas (the file is UTF-16).
saved_selectors() {
  iconv -f UTF-16 -t UTF-8 "$saved" | tr -d '\r' |
    awk '/^\[/{section=$0} section=="[alice]" && /^SELECTOR_(TALK|LISTEN)/{print $3}' | paste -sd, -
}

port="$(free_port)"
audio_port="$(free_port)"
mkdir -p "$data/crossbar"
cat >"$saved" <<CONFIG
[FILE_INFORMATION]
FILE_VERSION = 5
[SYSTEM_SETTINGS]
$(quiet_ports)
IP_PORT_FOR_PRIMARY_SERVER_DATA = $port
IP_PORT_FOR_PRIMARY_SERVER_AUDIO = $audio_port
[alice]
LABEL_ID = 10001
LABEL_CATEGORY = ORUN_CLIENT
LABEL_INDEX = 0
LABEL_TYPE = DSK_DESKTOP_PANEL
SELECTOR_NAME = "Alice"
LOGIN_NAME = "alice"
LOGIN_PASSWORD = "a"
SELECTOR_ASSIGNMENT_BUTTON = ON
SELECTOR_RELOCATION_BUTTON = ON
SELECTOR_LISTEN = one
SELECTOR_LISTEN = two
SELECTOR_LISTEN = three
[bob]
LABEL_ID = 10002
LABEL_CATEGORY = ORUN_CLIENT
LABEL_INDEX = 1
LABEL_TYPE = DSK_DESKTOP_PANEL
SELECTOR_NAME = "Bob"
LOGIN_NAME = "bob"
LOGIN_PASSWORD = "b"
[one]
LABEL_ID = 10011
LABEL_CATEGORY = ORUN_PARTY_LINE
LABEL_INDEX = 0
SELECTOR_NAME = "One"
[two]
LABEL_ID = 10012
LABEL_CATEGORY = ORUN_PARTY_LINE
LABEL_INDEX = 1
SELECTOR_NAME = "Two"
[three]
LABEL_ID = 10013
LABEL_CATEGORY = ORUN_PARTY_LINE
LABEL_INDEX = 2
SELECTOR_NAME = "Three"
[EOF]
CONFIG
start_crossbar

# Relocation: One onto Three lands second.
login_alice
await_crossbar "[Alice]: Orun Client login ..." 1 || fail "crossbar did not log alice's login"
await_legends "One,Two,Three" || fail "alice's selectors are not One, Two, Three"
[ -n "$(report_line 15)" ] || fail "no relocation key (15)"
click_key 15
click_key 25
click_key 27
await_crossbar "Selector Assignments updated" 1 || fail "crossbar did not log new selector assignments"
await_legends "Two,One,Three" || fail "the panel does not show Two, One, Three after the move"
click_key 15
stop_deskset
stop_crossbar
[ "$(saved_selectors)" = "_pl.1_,_pl.0_,_pl.2_" ] || fail "crossbar saved alice's selectors as $(saved_selectors)"

start_crossbar
login_alice
await_legends "Two,One,Three" || fail "the new order did not come back at the next login"

# Selector assignment: the dialog's first label of the first category
# (Deskset: Bob) added with "Talk Only". The label list's round trip (2016,
# 2017) shows nowhere outside the dialog: a try that adds nothing leaves
# the mode (which closes the dialog) and starts again with a fresh dialog.
[ -n "$(report_line 14)" ] || fail "no selector assignment key (14)"
assigned=0
for _ in 1 2 3; do
  click_key 14
  dialog="$(window "^Selector Assignment\$")" || fail "key 14 opened no assignment dialog"
  focus "$dialog"
  sleep 1
  xdotool key --window "$dialog" Tab Tab Down
  sleep 0.3
  xdotool key --window "$dialog" Tab Return
  for _ in $(seq 1 30); do
    [ "$(grep -cF "Selector Assignments updated" "$out")" -ge 2 ] && { assigned=1; break; }
    sleep 0.1
  done
  [ "$assigned" -eq 1 ] && break
  click_key 14
  gone "^Selector Assignment\$" || fail "leaving assignment mode left the dialog open"
done
await_crossbar "Selector Assignments updated" 2 || fail "crossbar did not log the assignment"
await_legends "Two,One,Three,Bob" || fail "Bob is not alice's new last selector"
stop_deskset
stop_crossbar
[ "$(saved_selectors)" = "_pl.1_,_pl.0_,_pl.2_,bob" ] || fail "crossbar saved alice's selectors as $(saved_selectors)"
echo "a relocation and an assignment made on the real panel reached crossbar, survived its save and came back"
