#!/usr/bin/env bash
# The real crossbar started with a display (tests/support/with_display.sh),
# as an administrator starts it, driven through XTest: its window "Orun
# Crossbar" shows the start-up lines; Help/About (its menu opened by a
# click) shows the modeless About box beside it, whose OK hides it while
# the window goes on taking input; File/Exit asks "Are you sure you want to
# quit?": No keeps the server serving, Yes stops it and ends the program
# with status 0. Pictures of the window, the About box and the question are
# kept in the test output.
set -euo pipefail
source "$(dirname "$0")/common.sh"
source "$(dirname "$0")/../support/xtest_windows.sh"
crossbar="$1"
screen_shot="$2"
output="$3"
data="$(mktemp -d "${TMPDIR:-/tmp}/orun-system-XXXXXX")"
pid=""
desk_pid=""
trap '[ -n "$pid" ] && kill -KILL "$pid" 2>/dev/null; rm -rf "$data"' EXIT
out="$data/stdout.txt"
mkdir -p "$output"

fail() {
  echo "FAIL: $*"
  echo "--- windows"; window_titles
  echo "--- crossbar stdout"; tail -n 40 "$out" 2>/dev/null || true
  echo "--- crossbar stderr"; tail -n 40 "$data/stderr.txt" 2>/dev/null || true
  exit 1
}

port="$(free_port)"
mkdir -p "$data/crossbar"
cat >"$data/crossbar/SystemConfiguration.txt" <<CONFIG
[FILE_INFORMATION]
FILE_VERSION = 5
[SYSTEM_SETTINGS]
$(quiet_ports)
IP_PORT_FOR_PRIMARY_SERVER_DATA = $port
IP_PORT_FOR_PRIMARY_SERVER_AUDIO = $(free_port)
[EOF]
CONFIG
ORUN_DATA_DIR="$data/crossbar" ORUN_SYSTEM_DIR="$data/registry/system" ORUN_USER_DIR="$data/registry/user" \
  "$crossbar" >"$out" 2>"$data/stderr.txt" &
pid=$!
desk_pid="$pid"  # the windows' waits give up once it ended
main="$(shown "^Orun Crossbar\$")" || fail "no window \"Orun Crossbar\""
for _ in $(seq 1 100); do
  (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null && break
  sleep 0.1
done
(exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null || fail "the data port $port did not open within 10 s"
# Its pane shows the start-up lines: text of many colours, not a plain area.
colours=0
for _ in $(seq 1 50); do
  geometry "$main"
  colours="$("$screen_shot" "$output/crossbar-window.png" "$X" "$Y" "$WIDTH" "$HEIGHT")"
  colours="${colours#colours }"
  [ "$colours" -ge 8 ] && break
  sleep 0.2
done
[ "$colours" -ge 8 ] || fail "the window shows no lines ($colours colours)"

# Opens the menu of the menu bar's title at $1 (its middle's x) and chooses
# its first entry, until a window titled $2 shows that was not shown
# before; prints its id. A menu slow to show on a loaded machine misses
# the keys: Escape closes it and it is opened again, three times at most.
choose_first() {
  local before new
  before="$(xdotool search --onlyvisible --name "$2" 2>/dev/null | sort || true)"
  for _ in 1 2 3; do
    click "$main" "$1" 12
    sleep 0.3
    xdotool key Down Return
    for _ in $(seq 1 30); do
      new="$(comm -13 <(echo "$before") <(xdotool search --onlyvisible --name "$2" 2>/dev/null | sort || true) | head -1)"
      [ -n "$new" ] && { echo "$new"; return 0; }
      sleep 0.1
    done
    xdotool key Escape
  done
  return 1
}

# Help/About: the modeless About box beside the window; its OK hides it.
about="$(choose_first 61 "^About Orun Crossbar\$")" || fail "Help/About showed no About box"
photograph "$about" crossbar-about-box.png
click "$about" 171 -30  # "OK"
hidden "^About Orun Crossbar\$" || fail "OK left the About box shown"

# File/Exit asks first.
question="$(choose_first 18 "^Orun Crossbar\$")" || fail "File/Exit asked nothing"
photograph "$question" crossbar-quit-question.png
# "No" keeps the server serving.
click "$question" 67 -18
for _ in $(seq 1 100); do
  [ "$(xdotool search --onlyvisible --name "^Orun Crossbar\$" 2>/dev/null | wc -l)" -eq 1 ] && break
  sleep 0.1
done
[ "$(xdotool search --onlyvisible --name "^Orun Crossbar\$" 2>/dev/null | wc -l)" -eq 1 ] || fail "\"No\" left the question shown"
sleep 0.5
kill -0 "$pid" 2>/dev/null || fail "crossbar ended after \"No\""
(exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null || fail "the data port closed after \"No\""
# "Yes" stops the server and ends the program.
question="$(choose_first 18 "^Orun Crossbar\$")" || fail "File/Exit asked nothing the second time"
click "$question" 201 -18
wait_crossbar_end "10 s after \"Yes\""
[ "$exit_code" -eq 0 ] || fail "crossbar ended with $exit_code after \"Yes\""
(exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null && fail "the data port still answers after \"Yes\""
echo "PASS: the window showed its lines, Help/About its box beside it, and File/Exit asked: No kept it serving, Yes ended it"
