# Finding and driving a real program's windows on the test's own virtual
# display (tests/support/with_display.sh) as a user does: windows by their
# titles (xdotool search, xwininfo), keys and mouse clicks through XTest
# (xdotool), never toolkit events. Sourced, not run. The sourcing test sets
# desk_pid to the program it started (a window never comes once it ended),
# defines fail(), and for photographs sets screen_shot (tests/system's
# screen_shot program) and output (the folder the pictures are kept in).

# The titles of the display's windows, for failure messages; none is no
# failure of its own (the tests run under set -e and pipefail).
window_titles() {
  xwininfo -root -tree | grep -o '"[^"]*"' | sort -u || true
}

# The id of the window whose title matches $1 (a regular expression),
# within 10 s (${window_tenths} tenths of a second when set); fails when
# the program ends first. ${2:-} "--onlyvisible": only a shown one.
window() {
  local id=""
  for _ in $(seq 1 "${window_tenths:-100}"); do
    id="$(xdotool search ${2:-} --name "$1" 2>/dev/null | head -1 || true)"
    [ -n "$id" ] && { echo "$id"; return 0; }
    kill -0 "$desk_pid" 2>/dev/null || return 1
    sleep 0.1
  done
  return 1
}
# Waits up to 10 s until no window's title matches $1 (${2:-}
# "--onlyvisible": until none is shown).
gone() {
  for _ in $(seq 1 100); do
    xdotool search ${2:-} --name "$1" >/dev/null 2>&1 || return 0
    sleep 0.1
  done
  return 1
}
# The shown window titled $1, and whether it is hidden within 10 s.
shown() { window "$1" --onlyvisible; }
hidden() { gone "$1" --onlyvisible; }
# Gives window $1 the focus. Under the window manager a window found by its
# title may not be viewable yet (the manager maps it once framed), and the
# X server refuses the focus to a window not viewable.
focus() {
  # A loaded machine may take many seconds to show a window it has made.
  for _ in $(seq 1 300); do
    xwininfo -id "$1" 2>/dev/null | grep -q IsViewable && break
    sleep 0.1
  done
  xdotool windowfocus --sync "$1" 2>/dev/null || xdotool windowfocus "$1"
  sleep 0.3
}

# Whether window $1 has the focus within 5 s.
focused() {
  for _ in $(seq 1 50); do
    [ "$(xdotool getactivewindow 2>/dev/null)" = "$1" ] && return 0
    sleep 0.1
  done
  return 1
}

# Sets X Y WIDTH HEIGHT of window $1: its client area on the screen. Not
# xdotool's getwindowgeometry: under a window manager it adds the frame's
# offset twice.
geometry() {
  local info
  info="$(xwininfo -id "$1")"
  X="$(awk '/Absolute upper-left X:/ { print $4 }' <<<"$info")"
  Y="$(awk '/Absolute upper-left Y:/ { print $4 }' <<<"$info")"
  WIDTH="$(awk '/^ *Width:/ { print $2 }' <<<"$info")"
  HEIGHT="$(awk '/^ *Height:/ { print $2 }' <<<"$info")"
}
# Clicks the left mouse button at $2,$3 inside window $1; a negative
# coordinate counts from the window's right or bottom edge.
click() {
  local x="$2" y="$3"
  geometry "$1"
  [ "$x" -lt 0 ] && x=$((WIDTH + x))
  [ "$y" -lt 0 ] && y=$((HEIGHT + y))
  x=$((X + x)) y=$((Y + y))
  # --sync waits for the pointer to move: one already there (a second click
  # on the same spot) would hold it some 15 s.
  if [ "$(xdotool getmouselocation | cut -d' ' -f1-2)" = "x:$x y:$y" ]; then
    xdotool click 1
  else
    xdotool mousemove --sync "$x" "$y" click 1
  fi
  sleep 0.3
}
# Clicks at $2,$3 in window $1 until the window titled $4 (a regular
# expression) is shown, and prints its id. A button enabled by what the
# program does after a window closes (a selection, a refresh in idle time)
# may still be disabled at the first click on a loaded machine.
click_opening() {
  for _ in 1 2 3 4; do
    click "$1" "$2" "$3" >/dev/null
    window_tenths=25 window "$4" --onlyvisible && return 0
  done
  return 1
}
# Focuses window $1 and presses the keys given after it, one by one.
keys() {
  local id="$1"
  shift
  focus "$id"
  for key in "$@"; do xdotool key "$key"; sleep 0.1; done
}
# Photographs window $1 into $output/$2 with the test's $screen_shot
# program; with $3, fails unless the picture holds that many colours (a
# window drawn, not a plain area).
photograph() {
  local colours screen_width screen_height
  geometry "$1"
  # A window wider than the screen is kept to what the screen shows.
  read -r screen_width screen_height < <(xdotool getdisplaygeometry)
  [ "$X" -lt 0 ] && { WIDTH=$((WIDTH + X)); X=0; }
  [ "$Y" -lt 0 ] && { HEIGHT=$((HEIGHT + Y)); Y=0; }
  [ $((X + WIDTH)) -gt "$screen_width" ] && WIDTH=$((screen_width - X))
  [ $((Y + HEIGHT)) -gt "$screen_height" ] && HEIGHT=$((screen_height - Y))
  colours="$("$screen_shot" "$output/$2" "$X" "$Y" "$WIDTH" "$HEIGHT")" || fail "no screenshot $2"
  [ "${colours#colours }" -ge "${3:-0}" ] || fail "the screenshot $2 holds $colours, fewer than $3"
}
# Focuses the window titled $1 (a regular expression) and photographs it as $2.
photograph_titled() {
  local id
  id="$(window "$1")" || fail "no window \"$1\""
  focus "$id"
  photograph "$id" "$2"
}
# Whether the pictures $output/$1 and $output/$2 differ.
pictures_differ() { ! cmp -s "$output/$1" "$output/$2"; }
# Waits up to 10 s until the part of window $1 at $2,$3, $4 by $5 pixels,
# shows more than one colour: drawn there, as a text a program shows once
# its data has come.
drawn() {
  local shot="$output/.drawn-$$.png" colours
  geometry "$1"
  for _ in $(seq 1 50); do
    colours="$("$screen_shot" "$shot" $((X + $2)) $((Y + $3)) "$4" "$5" 2>/dev/null | cut -d' ' -f2 || true)"
    [ "${colours:-0}" -gt 1 ] && { rm -f "$shot"; return 0; }
    sleep 0.2
  done
  rm -f "$shot"
  return 1
}
