#!/usr/bin/env bash
# The real overseer's modeless windows take the mouse and the keyboard beside
# its main window (run by tests/support/with_display.sh against the real
# crossbar, driven through XTest only): each live view (Client Statistics,
# SIP Registrations, Activity Log, Debug Log with its filter windows,
# Command Files) opens from the main window's buttons, takes a click or a
# key that changes what it shows (in Client Statistics a row chosen with the
# arrow keys is the one "Reset Statistics" resets), closes with a click on its own "Close"
# button and, opened again, with Escape; the filter typed into the Debug
# Log's filter windows reaches crossbar, and so does "Reset Statistics". The
# Connection Status report's "Save" writes the file typed into the file
# chooser. The main window still answers at the end, a view still open
# ("Exit" logs out and ends the program). A picture of each view after its
# input is kept in the test output.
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
  echo "--- crossbar stdout"; tail -n 60 "$out"
  echo "--- crossbar stderr"; tail -n 60 "$data/crossbar-err.txt" 2>/dev/null || true
  echo "--- overseer stderr"; cat "$data/stderr.txt" 2>/dev/null || true
  exit 1
}

port="$(free_port)"
audio_port="$(free_port)"
mkdir -p "$data/crossbar"
{
  cat <<CONFIG
[FILE_INFORMATION]
FILE_VERSION = 5
[SYSTEM_SETTINGS]
IP_PORT_FOR_PRIMARY_SERVER_DATA = $port
IP_PORT_FOR_PRIMARY_SERVER_AUDIO = $audio_port
SYSTEM_ADMINISTRATOR_LOGIN_NAME = "admin"
SYSTEM_ADMINISTRATOR_LOGIN_PASSWORD = "masterpw"
CONFIG
  # Two unused desks, desk1 and desk2 ("Desk One", "Desk Two").
  names=(One Two)
  for n in 1 2; do
    printf '[desk%s]\nLABEL_ID = 1000%s\nLABEL_CATEGORY = ORUN_CLIENT\nLABEL_INDEX = %s\n' "$n" "$n" $((n - 1))
    printf 'LABEL_TYPE = DSK_DESKTOP_PANEL\nSELECTOR_NAME = "Desk %s"\nLOGIN_NAME = "desk%s"\n' "${names[n - 1]}" "$n"
    printf 'LOGIN_PASSWORD = "pw%s"\n' "$n"
  done
  echo "[EOF]"
} >"$data/crossbar/SystemConfiguration.txt"
start_crossbar
# A command file due in an hour: the Command Files view lists it.
commands="$XDG_DATA_HOME/orun/overseer/Command Files"
mkdir -p "$commands"
printf 'DESCRIPTION: Evening listen\r\nTIME_RELATIVE: 1:0:0\r\nBLOCKED_LISTEN: SET desk1 x desk1\r\n' >"$commands/evening.txt"

"$overseer" /ip_address 127.0.0.1 /ip_port "$port" /login_name admin /login_password masterpw /debug \
  2>"$data/stderr.txt" &
desk_pid=$!
press_login "Orun Overseer Login"
await_crossbar "[admin]: Administrator login" 1 || fail "crossbar did not log the administrator's login"
main="$(shown "^Orun Overseer\$")" || fail "no main window"

# Opens view $1 (its title) with a click on the main window's button $2 of
# "System Information", counted from the bottom ("Command Files" 0), and
# sets view to its id.
open_view() {
  view="$(click_opening "$main" -95 $((-24 - 38 * $2)) "^$1\$")" || fail "the main window's button $2 opened no \"$1\""
  focus "$view"
}
# Closes view $1 (button $2) with a click on its "Close" button, the last
# of its bottom row, then opens it again and closes it with Escape.
close_both_ways() {
  click "$view" -45 -22
  hidden "^$1\$" || fail "a click on \"Close\" left \"$1\" open"
  open_view "$1" "$2"
  keys "$view" Escape
  hidden "^$1\$" || fail "Escape left \"$1\" open"
}
# Waits up to 10 s for crossbar's debug log to hold $1.
await_crossbar_debug() {
  for _ in $(seq 1 100); do
    cat "$data/crossbar/Debug Logs/"* 2>/dev/null | iconv -f UTF-16 -t UTF-8 | grep -qF "$1" && return 0
    sleep 0.1
  done
  return 1
}

# Debug Log: "Filter" (the bottom row's first button) opens the filter list
# with crossbar's one word; "Add" there opens the word's window, where "All"
# is typed as the subcategory; its OK adds the word (DETAIL for everything)
# and the list's OK sends both to crossbar, which stores them.
open_view "Orun Debug Log" 1
click "$view" 30 -22
filters="$(shown "^Orun Debug Filter Configuration\$")" || fail "\"Filter\" opened no filter window"
photograph "$filters" filter-before.png
click "$filters" 141 -22  # "Add"
word="$(shown "^Orun Debug Filter Configuraton Add/Edit\$")" || fail "\"Add\" opened no filter word window"
click "$word" 260 135  # the subcategory
keys "$word" ctrl+a
xdotool type --delay 30 "All"
photograph "$word" overseer-debug-filter-word.png
keys "$word" Return
hidden "^Orun Debug Filter Configuraton Add/Edit\$" || fail "OK left the filter word window open"
photograph "$filters" overseer-debug-filter.png
pictures_differ filter-before.png overseer-debug-filter.png || fail "the added word is not listed"
click "$filters" -140 -22  # "OK"
hidden "^Orun Debug Filter Configuration\$" || fail "OK left the filter window open"
for _ in $(seq 1 100); do
  [ "$(head -c 4 "$data/crossbar/DebugFilter.bin" | od -An -tu4 | tr -d ' ')" = 2 ] && break
  sleep 0.1
done
[ "$(head -c 4 "$data/crossbar/DebugFilter.bin" | od -An -tu4 | tr -d ' ')" = 2 ] ||
  fail "crossbar did not store the filter of two words"
photograph "$view" overseer-debug-log.png
close_both_ways "Orun Debug Log" 1

# Client Statistics: "Show Unused Clients" (the bottom row's first control)
# brings the unused desk1 into the list; "Reset Statistics" for all, asked
# and answered, reaches crossbar (its debug log, now with every detail).
open_view "Orun Client Statistics" 5
sleep 1.5
photograph "$view" statistics-before.png
click "$view" 14 -22
sleep 2  # the next refresh shows the change
photograph "$view" overseer-client-statistics.png
pictures_differ statistics-before.png overseer-client-statistics.png || fail "ticking \"Show Unused Clients\" changed nothing"
keys "$view" Tab Tab Tab Tab Tab space
question="$(shown "^Orun Client Statistics Reset\$")" || fail "\"Reset Statistics\" asked nothing"
keys "$question" Return
await_crossbar_debug "[admin]: Processing ADMIN_CLIENT_STATISTICS_RESET" || fail "crossbar got no statistics reset"
# A row chosen with the keyboard is the one the refreshes keep and "Reset
# Statistics" resets: a click selects the first row (desk1), Down moves to
# the second (desk2); two refreshes later "Reset Statistics" resets desk2
# alone, without a question.
click "$view" 80 40  # desk1's row
xdotool key Down
sleep 2.5
photograph "$view" overseer-client-statistics-keyboard.png
click "$view" -165 -22  # "Reset Statistics"
await_crossbar_debug "[admin]: Processing ADMIN_CLIENT_STATISTICS_RESET for desk2" ||
  fail "\"Reset Statistics\" did not reset desk2, the row chosen with the keyboard"
window_titles | grep -q "Client Statistics Reset" && fail "a reset of the chosen row asked the question for all"
cat "$data/crossbar/Debug Logs/"* | iconv -f UTF-16 -t UTF-8 | grep -qF "ADMIN_CLIENT_STATISTICS_RESET for desk1" &&
  fail "the clicked row, desk1, was reset instead of the one chosen with the keyboard"
# The column legend: its abbreviations and their meanings in two aligned columns.
legend="$(click_opening "$view" -314 -22 "^Client Statistics Legend\$")" || fail "\"Column Legend...\" showed no legend"
photograph "$legend" overseer-client-statistics-legend.png
keys "$legend" Return
hidden "^Client Statistics Legend\$" || fail "Return left the legend open"
close_both_ways "Orun Client Statistics" 5

# SIP Registrations: its check box (the bottom row's first control) toggles.
open_view "Orun SIP Registrations" 4
photograph "$view" sip-before.png
click "$view" 14 -22
photograph "$view" overseer-sip-registrations.png
pictures_differ sip-before.png overseer-sip-registrations.png || fail "the SIP Registrations check box did not toggle"
close_both_ways "Orun SIP Registrations" 4

# Activity Log: a click into the log and Ctrl+A select its lines.
open_view "Orun Activity Log" 3
sleep 1.5  # the log's lines arrive
photograph "$view" activity-before.png
click "$view" 100 60
keys "$view" ctrl+a
photograph "$view" overseer-activity-log.png
pictures_differ activity-before.png overseer-activity-log.png || fail "the Activity Log took neither the click nor the keys"
close_both_ways "Orun Activity Log" 3

# Command Files: a click selects the listed file.
open_view "Orun Command Files" 0
photograph "$view" commands-before.png
click "$view" 60 60
photograph "$view" overseer-command-files.png
pictures_differ commands-before.png overseer-command-files.png || fail "a click on the listed command file changed nothing"
close_both_ways "Orun Command Files" 0
rm -f "$output"/*-before.png
# Reports (modal): "Connection Status" shows the report; its "Save" opens
# the toolkit's file chooser, without an assertion, and saves where typed.
open_view "Orun Reports" 2
keys "$view" Tab Tab space
report="$(shown "^Orun Connection Status Report\$")" || fail "no Connection Status report"
click "$report" 139 -22  # "Save"
chooser="$(shown "^Save\$")" || fail "\"Save\" opened no file chooser: $(window_titles | tr '\n' ' ')"
keys "$chooser" ctrl+a
xdotool type --delay 20 "$data/saved-status"
keys "$chooser" Return
hidden "^Save\$" || fail "the file chooser stayed open"
for _ in $(seq 1 50); do [ -s "$data/saved-status.txt" ] && break; sleep 0.1; done
iconv -f UTF-16 -t UTF-8 "$data/saved-status.txt" 2>/dev/null | grep -q "CONNECTION STATUS REPORT" ||
  fail "the saved report is not in $data/saved-status.txt"
window_titles | grep -qi "assert" && fail "a toolkit assertion showed: $(window_titles | tr '\n' ' ')"
keys "$report" Escape
hidden "^Orun Connection Status Report\$" || fail "Escape left the report open"
keys "$view" Escape
hidden "^Orun Reports\$" || fail "Escape left the Reports window open"

# The main window still answers, a view open beside it: Escape is "Exit",
# which logs out and ends, the view going with it.
open_view "Orun SIP Registrations" 4
keys "$main" Escape
await_crossbar "[admin]: Administrator logout" 1 || fail "the main window's Exit did not log out"
code=0
wait "$desk_pid" || code=$?
desk_pid=""
[ "$code" = 0 ] || fail "overseer ended with $code"
echo "PASS"
