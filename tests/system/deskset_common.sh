# Steps shared by the system tests that drive the real deskset under a
# virtual display with xdotool; sourced, not run. Each test defines fail()
# and sets desk_pid to the deskset it started, and out to crossbar's output.
source "$(dirname "${BASH_SOURCE[0]}")/../support/xtest_windows.sh"
source "$(dirname "${BASH_SOURCE[0]}")/time_limit.sh"

# Waits up to 10 s for crossbar's output (or the file $3) to hold $1 $2 times.
await_crossbar() {
  for _ in $(seq 1 100); do
    [ "$(grep -cF "$1" "${3:-$out}")" -ge "$2" ] && return 0
    sleep 0.1
  done
  return 1
}

# Whether deskset's registry profile (both roots) holds the text $1.
stored() { grep -rqsF "$1" "$ORUN_SYSTEM_DIR" "$ORUN_USER_DIR"; }
# Waits up to 10 s for the profile to hold $1.
await_stored() {
  for _ in $(seq 1 100); do
    stored "$1" && return 0
    sleep 0.1
  done
  return 1
}

# Sends SIGTERM to program $2 (process $1) and waits up to 10 s for it to
# end with 0.
stop_program() {
  kill -TERM "$1"
  for _ in $(seq 1 100); do
    kill -0 "$1" 2>/dev/null || break
    sleep 0.1
  done
  kill -0 "$1" 2>/dev/null && fail "$2 still runs 10 s after SIGTERM"
  local code=0
  wait "$1" || code=$?
  [ "$code" -eq 0 ] || fail "$2 exit code $code after SIGTERM"
}

# Sends SIGTERM to deskset and waits up to 10 s for it to end with 0; clears desk_pid.
stop_deskset() {
  stop_program "$desk_pid" deskset
  desk_pid=""
}

# Deskset's debug log (/debug) as text.
deskset_log() {
  local log
  for log in "$XDG_DATA_HOME"/orun/deskset/Debug_Log_*.txt; do
    [ -f "$log" ] && iconv -f UTF-16LE -t UTF-8 "$log"
  done
  return 0
}
# Waits up to 10 s for deskset's debug log to hold the text $1 $2 times.
await_deskset_log() {
  for _ in $(seq 1 100); do
    [ "$(deskset_log | grep -cF -- "$1")" -ge "$2" ] && return 0
    sleep 0.1
  done
  return 1
}

# Presses Return in the login dialog deskset opens (titled $1, default "Orun Login").
press_login() {
  local title="${1:-Orun Login}" login
  login="$(window "^$title\$")" || fail "no login dialog \"$title\""
  focus "$login"
  xdotool key Return
}
# The panel report's (ORUN_TEST_PANEL_REPORT) line of key $1: index left top right bottom ...
report_line() { grep -E "^$1 " "$ORUN_TEST_PANEL_REPORT" 2>/dev/null | head -1; }
# Sets key_x and key_y to the middle of panel key $1 inside the panel, as
# the panel report places it.
key_middle() {
  local left top right bottom
  read -r _ left top right bottom _ <<<"$(report_line "$1")"
  [ -n "$bottom" ] || fail "key $1 is not in the panel report"
  key_x=$(((left + right) / 2)) key_y=$(((top + bottom) / 2))
}
# Photographs key $1 of the panel (window $panel) as $2.
photograph_key() {
  local left top right bottom
  read -r _ left top right bottom _ <<<"$(report_line "$1")"
  [ -n "$bottom" ] || fail "key $1 is not in the panel report"
  geometry "$panel"
  "$screen_shot" "$output/$2" $((X + left)) $((Y + top)) $((right - left)) $((bottom - top)) >/dev/null || fail "no screenshot $2"
}
# Clicks the middle of key $1 of the panel (window $panel) with mouse button ${2:-1}.
click_key() {
  key_middle "$1"
  geometry "$panel"
  xdotool mousemove --sync $((X + key_x)) $((Y + key_y)) click "${2:-1}"
  sleep 0.2
}
# Opens the menu of panel key $1 with the right button and sets menu to
# the menu's window (a new shown window of any class).
open_key_menu() {
  local before
  before="$(xdotool search --onlyvisible --classname . 2>/dev/null | sort || true)"
  click_key "$1" 3
  menu=""
  for _ in $(seq 1 50); do
    menu="$(comm -13 <(echo "$before") <(xdotool search --onlyvisible --classname . 2>/dev/null | sort || true) | head -1)"
    [ -n "$menu" ] && return 0
    sleep 0.1
  done
  fail "the right button on key $1 opened no menu"
}
# The index of the panel key whose first legend holds $1; nothing (and no
# failure, which would end a caller under set -e) while no key does.
legend_key() { { grep -E "\"[^\"]*$1" "$ORUN_TEST_PANEL_REPORT" 2>/dev/null || true; } | head -1 | cut -d' ' -f1; }
# Waits up to 10 s until the report lists every key given.
await_report_keys() {
  for _ in $(seq 1 100); do
    local missing=0
    for k in "$@"; do [ -n "$(report_line "$k")" ] || missing=1; done
    [ "$missing" -eq 0 ] && return 0
    sleep 0.1
  done
  return 1
}
# Starts the test's crossbar headless on $data/crossbar with a registry of its
# own, its output appended to $out and $data/crossbar-err.txt; $pid is its
# process. Returns once it listens.
start_crossbar() {
  ORUN_HEADLESS=1 ORUN_DATA_DIR="$data/crossbar" ORUN_SYSTEM_DIR="$data/crossbar-registry/system" \
    ORUN_USER_DIR="$data/crossbar-registry/user" "$crossbar" >>"$out" 2>>"$data/crossbar-err.txt" &
  pid=$!
  wait_crossbar_ready
}

# A panel's folders and settings inside the test's own data folder $1, so
# nothing of the user running the test is read or written.
panel_environment() {
  export XDG_DATA_HOME="$1/xdg" XDG_CONFIG_HOME="$1/config" XDG_RUNTIME_DIR="$1/run"
  export ORUN_SYSTEM_DIR="$1/system" ORUN_USER_DIR="$1/user"
  export ORUN_TEST_PANEL_REPORT="$1/panel-report.txt"
  mkdir -p "$XDG_RUNTIME_DIR"
}

# The set-up of the tests where audio flows between alice's deskset and bob's
# station: a private data folder for every client's files, removed at the end
# with every process the test started (crossbar $pid, deskset $desk_pid,
# bob's station $bob_pid, the private PulseAudio daemon $pulse_pid; file
# descriptor 6 feeds bob's commands). $out and $trace are crossbar's outputs.
start_audio_test() {
  data="$(mktemp -d "${TMPDIR:-/tmp}/orun-system-XXXXXX")"
  pid="" desk_pid="" bob_pid="" pulse_pid=""
  trap end_audio_test EXIT
  trap '' PIPE
  out="$data/stdout.txt"
  trace="$data/crossbar-err.txt"
  panel_environment "$data"
  mkdir -p "$ORUN_SYSTEM_DIR"
}

end_audio_test() {
  exec 6>&- 2>/dev/null || true
  for p in $desk_pid $bob_pid $pid $pulse_pid; do kill -KILL "$p" 2>/dev/null || true; done
  rm -rf "$data"
}

# Waits up to ${2:-10} s for bob's output ($data/bob.txt) to hold a line
# matching $1; fails (the script's `fail`) when bob ends or time runs out.
expect_bob() {
  local seconds="${2:-10}"
  for _ in $(seq 1 $((seconds * 10))); do
    grep -q -E "$1" "$data/bob.txt" 2>/dev/null && return 0
    kill -0 "$bob_pid" 2>/dev/null || fail "bob ended before \"$1\""
    sleep 0.1
  done
  fail "bob: no line \"$1\" within $seconds s"
}

# Overseer: opens the window titled $2 (an extended regular expression) from
# main window $1's buttons and sets opened to its id. From the button that
# has the focus, each is pressed in turn ($3: the key to the next, Tab unless
# given; shift+Tab walks back, so a window behind the focus is reached
# without pressing "Logout" or "Exit" on the way) until that window shows; a
# window another button opens is closed with Escape (a question answers No).
# Fails after 12 buttons.
open_from_main_window() {
  local main="$1" title="$2" next="${3:-Tab}" before new
  opened=""
  focus "$main"
  for _ in $(seq 1 12); do
    before="$(xdotool search --onlyvisible --name . 2>/dev/null | sort || true)"
    xdotool key space
    for _ in $(seq 1 40); do
      new="$(comm -13 <(echo "$before") <(xdotool search --onlyvisible --name . 2>/dev/null | sort || true) | head -1)"
      if [ -n "$new" ]; then
        if xdotool getwindowname "$new" 2>/dev/null | grep -qE "$title"; then
          opened="$new"
          return 0
        fi
        focus "$new"
        xdotool key Escape
        for _ in $(seq 1 30); do
          xdotool search --onlyvisible --name . 2>/dev/null | grep -qx "$new" || break
          sleep 0.1
        done
        break
      fi
      sleep 0.1
    done
    focus "$main"
    xdotool key "$next"
  done
  fail "no window \"$title\" from the main window's buttons"
}

# Portlink: the label section of four-wire device $1 (radio$1: label 1001$1,
# index $1 + 2, password r$1) for crossbar's configuration file.
radio_label() {
  cat <<DEVICE
[radio$1]
LABEL_ID = 1001$1
LABEL_CATEGORY = ORUN_CLIENT
LABEL_INDEX = $(($1 + 2))
LABEL_TYPE = PTX_FOUR_WIRE_INTERFACE
SELECTOR_NAME = "Radio$1"
LOGIN_NAME = "radio$1"
LOGIN_PASSWORD = "r$1"
DEVICE
}

# Portlink: the head of its registry file: the default profile's key with
# crossbar on 127.0.0.1, data port $1.
portlink_profile() {
  printf '[Software\\Pelliton\\Portlink\\Default]\n"ServerIPAddress"="127.0.0.1"\n"ClientIPAddress"="127.0.0.1"\n'
  printf '"DataIpPort"=dword:%08x\n' "$1"
}

# Portlink: SIGTERM to $portlink_pid; fails unless it ends within 10 s with
# exit code 0.
stop_portlink() {
  stop_program "$portlink_pid" portlink
  portlink_pid=""
}

# Portlink: the registry key of device $1 (automatic login) named $2, its
# audio input device $3; each further argument is one more line of the key.
portlink_device_key() {
  printf '[Software\\Pelliton\\Portlink\\Default\\%03d]\n"UserName"="%s"\n' "$1" "$2"
  printf '"AutomaticLogin"=dword:00000001\n"AudioInputDevice"="%s"\n' "$3"
  shift 3
  [ $# -eq 0 ] || printf '%s\n' "$@"
}

# Portlink: the per-user registry root with the passwords of the devices
# given as pairs: device number, password.
portlink_passwords() {
  mkdir -p "$ORUN_USER_DIR"
  while [ $# -ge 2 ]; do
    printf '[Software\\Pelliton\\Portlink\\Default\\%03d]\n"Password"="%s"\n' "$1" "$2"
    shift 2
  done >"$ORUN_USER_DIR/registry.txt"
}

# Portlink: the registry key of device $1 (automatic login) named $2 on the
# JACK server's first capture and playback ports.
jack_device_key() {
  portlink_device_key "$1" "$2" "JACK (ASIO)" '"AudioInputConnector"="system:capture_1"' \
    '"AudioOutputDevice"="JACK (ASIO)"' '"AudioOutputConnector"="system:playback_1"'
}

# Deskset: the key of alice's profile with her headset on the daemon's
# "Alice Microphone" and "Alice Speaker", no speaker, the rest as a fresh
# profile has it.
alice_headset_key() {
  printf '%s\n' '[Software\Pelliton\Deskset\Alice]' '"AudioInputDevice"="Alice Microphone"' \
    '"AudioInputChannel1"=dword:00000000' '"AudioOutputDevice"="Alice Speaker"' '"AudioOutputChannel1"=dword:00000000' \
    '"AudioOutputDevice2"=""'
}

# Starts bob, an orun-station ($station) on the daemon's "Bob Microphone"
# and "Bob Speaker", logged in to the data port $port, following the
# commands written to descriptor 6; waits until he is ready.
start_bob_on_devices() {
  mkfifo "$data/bob.in"
  "$station" --port "$port" --name bob --password b --input-device "Bob Microphone" --output-device "Bob Speaker" \
    --stay --timeout-ms 20000 <"$data/bob.in" >"$data/bob.txt" 2>"$data/bob-err.txt" &
  bob_pid=$!
  exec 6>"$data/bob.in"
  expect_bob '^ready for commands$'
}

# Portlink: starts bob, a panel on UDP audio whose "send" plays a 1 kHz tone,
# for up to $1 ms; bob "COMMAND" gives him a command (file descriptor 6).
start_tone_bob() {
  mkfifo "$data/bob.in"
  "$station" --port "$port" --name bob --password b --audio --tone 1000 --stay --timeout-ms "$1" \
    <"$data/bob.in" >"$data/bob.txt" 2>"$data/bob-err.txt" &
  bob_pid=$!
  exec 6>"$data/bob.in"
  expect_bob '^ready for commands$'
}
bob() { echo "$*" >&6 || fail "bob is gone before \"$*\""; }

# Portlink: its debug log (/debug) as text.
debug_log() {
  local f
  for f in "$XDG_DATA_HOME"/orun/portlink/*; do
    [ -f "$f" ] && iconv -f UTF-16LE -t UTF-8 "$f" 2>/dev/null | tr -d '\r'
  done
  true
}
# Portlink: waits up to $2 s for the debug log to hold a line with the text
# $1; fails when $portlink_pid ends.
await_log() {
  for _ in $(seq 1 $(($2 * 10))); do
    debug_log | grep -qF -- "$1" && return 0
    kill -0 "$portlink_pid" 2>/dev/null || fail "portlink ended"
    sleep 0.1
  done
  return 1
}
# Portlink: the debug log's lines of device $1's status column, in order.
status_lines() { debug_log | grep -F "Device $1 status: " || true; }

# Portlink with one sound-card device, Radio0 (login radio0, password r0) on
# "Radio Zero Microphone" and "Radio Zero Speaker", against the data port $1,
# with its debug log: started, logged in and "Connected". Sets portlink_pid.
start_radio0_portlink() {
  {
    portlink_profile "$1"
    portlink_device_key 0 radio0 "Radio Zero Microphone" '"AudioOutputDevice"="Radio Zero Speaker"'
  } >"$ORUN_SYSTEM_DIR/registry.txt"
  portlink_passwords 0 r0
  "$portlink" /debug 2>"$data/portlink-err.txt" &
  portlink_pid=$!
  await_crossbar "[Radio0]: Orun Client login" 1 || fail "the device did not log in within 10 s"
  await_log "Device 000 status: Connected" 5 || fail "the row did not say Connected"
}
# Portlink's sound-card tests: what a failure shows (the programs' ends, the
# sound server's log, Portlink's debug log), then the end.
portlink_audio_fail() {
  echo "FAIL: $*"
  for f in stdout.txt crossbar-err.txt portlink-err.txt bob.txt bob-err.txt; do
    echo "--- $f"; tail -n 40 "$data/$f" 2>/dev/null || true
  done
  echo "--- pulseaudio"; tail -20 "$data/pulse/daemon.log" 2>/dev/null || true
  echo "--- portlink debug log"; debug_log | tail -n 80
  exit 1
}
