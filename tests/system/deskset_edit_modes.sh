#!/usr/bin/env bash
# The real deskset's edit modes against the real crossbar under a virtual
# display (tests/support/with_display.sh), driven with xdotool through the panel report:
# - relocation: alice's key 15, then her first selector and her third: the
#   first lands second, crossbar logs the new assignments, keeps them in its
#   saved configuration and gives them back at her next login;
# - party-line editing: key 13, then her party line One: the key of Gate
#   (a Portlink device, an orun-station online, listening to One) shows it
#   a member; a click on Gate, then One again: crossbar takes Gate out of
#   One and keeps that in its saved configuration; "Selector Volume -" of
#   Two's selector menu gives it a lower gain, which crossbar keeps;
# - selector assignment: key 14 opens the assignment dialog; a label chosen
#   there with "Talk Only" becomes her last selector, and crossbar keeps it;
#   Escape closes the dialog again, its mode ends and the panel answers.
#   A screenshot of the dialog after the choice is kept in the test output.
set -euo pipefail
source "$(dirname "$0")/common.sh"
source "$(dirname "$0")/deskset_common.sh"
crossbar="$1"
deskset="$2"
station="$3"
screen_shot="$4"
output="$5"
data="$(mktemp -d "${TMPDIR:-/tmp}/orun-system-XXXXXX")"
pid=""
desk_pid=""
gate_pid=""
trap 'for p in $desk_pid $gate_pid $pid; do kill -KILL "$p" 2>/dev/null || true; done; rm -rf "$data"' EXIT
out="$data/stdout.txt"
panel_environment "$data"
saved="$data/crossbar/SystemConfiguration.txt"
mkdir -p "$output"

fail() {
  echo "FAIL: $*"
  echo "--- windows"; window_titles
  echo "--- panel report"; cat "$ORUN_TEST_PANEL_REPORT" 2>/dev/null || true
  echo "--- saved configuration"; iconv -f UTF-16 -t UTF-8 "$saved" 2>/dev/null || cat "$saved" 2>/dev/null || true
  echo "--- crossbar stdout"; cat "$out"
  echo "--- deskset stderr"; cat "$data/stderr.txt" 2>/dev/null || true
  echo "--- deskset debug log"; deskset_log | tail -n 40
  echo "--- gate"; cat "$data/gate.txt" 2>/dev/null || true
  exit 1
}
# Logs alice in from the command line and waits for her panel's report.
login_alice() {
  rm -f "$ORUN_TEST_PANEL_REPORT"
  "$deskset" /ip_address 127.0.0.1 /ip_port "$port" /login_name alice /login_password a /debug 2>"$data/stderr.txt" &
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
# The saved values of the keys matching $1 in the section of ${2:-alice},
# in order, joined by semicolons (the file is UTF-16).
saved_values() {
  iconv -f UTF-16 -t UTF-8 "$saved" | tr -d '\r' |
    awk -v key="^$1" -v name="[${2:-alice}]" '/^\[/{section=$0} section==name && $0 ~ key {print substr($0, index($0, "=") + 2)}' |
    paste -sd';' -
}
# The saved selectors of ${1:-alice}, in order, joined by commas.
saved_selectors() { saved_values 'SELECTOR_(TALK|LISTEN)' "${1:-alice}" | tr ';' ,; }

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
PARTY_LINE_ASSIGNMENT_BUTTON = ON
SELECTOR_LISTEN = one
SELECTOR_LISTEN = two
SELECTOR_LISTEN = three
SELECTOR_LISTEN = gate
[bob]
LABEL_ID = 10002
LABEL_CATEGORY = ORUN_CLIENT
LABEL_INDEX = 1
LABEL_TYPE = DSK_DESKTOP_PANEL
SELECTOR_NAME = "Bob"
LOGIN_NAME = "bob"
LOGIN_PASSWORD = "b"
[gate]
LABEL_ID = 10003
LABEL_CATEGORY = ORUN_CLIENT
LABEL_INDEX = 2
LABEL_TYPE = PTX_FOUR_WIRE_INTERFACE
SELECTOR_NAME = "Gate"
LOGIN_NAME = "gate"
LOGIN_PASSWORD = "g"
SELECTOR_LISTEN = one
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
await_legends "One,Two,Three,Gate" || fail "alice's selectors are not One, Two, Three, Gate"
[ -n "$(report_line 15)" ] || fail "no relocation key (15)"
click_key 15
click_key 25
click_key 27
await_crossbar "Selector Assignments updated" 1 || fail "crossbar did not log new selector assignments"
await_legends "Two,One,Three,Gate" || fail "the panel does not show Two, One, Three, Gate after the move"
click_key 15
stop_deskset
stop_crossbar
[ "$(saved_selectors)" = "_pl.1_,_pl.0_,_pl.2_,gate" ] || fail "crossbar saved alice's selectors as $(saved_selectors)"
[ "$(saved_selectors gate)" = "_pl.0_" ] || fail "crossbar saved gate's selectors as \"$(saved_selectors gate)\", not One"

start_crossbar
# Gate, a Portlink device, online from its first status report: its key
# takes presses.
mkfifo "$data/gate.in"
"$station" --port "$port" --name gate --password g --client-type 50 --stay --timeout-ms 20000 \
  <"$data/gate.in" >"$data/gate.txt" 2>&1 &
gate_pid=$!
exec 7>"$data/gate.in"
echo status >&7
login_alice
await_legends "Two,One,Three,Gate" || fail "the new order did not come back at the next login"
for _ in $(seq 1 100); do
  state="$(report_line 28 | awk '{print $8}')"
  [ -n "$state" ] && [ $((0x${state#*/} & 8)) -eq 0 ] && break
  sleep 0.1
done
[ $((0x${state#*/} & 8)) -eq 0 ] || fail "Gate's key stays inactive ($state)"

# Party-line editing: One's members come from crossbar, and Gate's key
# takes One's colours as a member; a click takes Gate out, One again sends
# the new membership.
[ -n "$(report_line 13)" ] || fail "no party-line key (13)"
photograph_key 28 deskset-gate-before.png
click_key 13
click_key 26
for _ in $(seq 1 100); do
  photograph_key 28 deskset-gate-member.png
  pictures_differ deskset-gate-before.png deskset-gate-member.png && break
  sleep 0.1
done
pictures_differ deskset-gate-before.png deskset-gate-member.png || fail "Gate's key did not show it a member of One"
click_key 28
click_key 26

# The selector menu (the right button on Two), its second item "Selector
# Volume -" clicked: crossbar keeps a lower gain for Two. (Its "+" is
# refused at the system's default gain step.)
open_key_menu 25
click "$menu" 60 41

# Selector assignment: the dialog's second label of the first category
# (Deskset: Bob) added with "Talk Only" at the first try, as soon as the
# dialog shows.
[ -n "$(report_line 14)" ] || fail "no selector assignment key (14)"
updates=$(($(grep -cF "Selector Assignments updated" "$out") + 1))
click_key 14
dialog="$(shown "^Selector Assignment\$")" || fail "key 14 opened no assignment dialog"
keys "$dialog" Tab Tab Down Tab Return
await_crossbar "Selector Assignments updated" "$updates" || fail "crossbar did not log the assignment"
await_legends "Two,One,Three,Gate,Bob" || fail "Bob is not alice's new last selector"
photograph "$dialog" deskset-selector-assignment.png 20
keys "$dialog" Escape
hidden "^Selector Assignment\$" || fail "Escape left the assignment dialog open"
click_key 14
dialog="$(shown "^Selector Assignment\$")" || fail "key 14 after Escape opened no assignment dialog: the mode did not end"
keys "$dialog" Escape
stop_deskset
exec 7>&-
kill -TERM "$gate_pid"
wait "$gate_pid" 2>/dev/null || true
gate_pid=""
stop_crossbar
[ "$(saved_selectors)" = "_pl.1_,_pl.0_,_pl.2_,gate,bob" ] || fail "crossbar saved alice's selectors as $(saved_selectors)"
[ -z "$(saved_selectors gate)" ] || fail "crossbar saved gate's selectors as \"$(saved_selectors gate)\" after it left One"
[ "$(saved_values SELECTOR_VOLUME_GAIN)" = "_pl.1_, -1" ] || fail "crossbar saved alice's gains as \"$(saved_values SELECTOR_VOLUME_GAIN)\", not Two's -1"
echo "a relocation, a party line's member taken out, a selector's lower gain and an assignment made on the real panel reached crossbar, survived its save and came back"
