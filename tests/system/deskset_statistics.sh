#!/usr/bin/env bash
# The real deskset's statistics dialog against the real crossbar under a
# virtual display (tests/support/with_display.sh), driven with xdotool. Alice runs deskset
# (logged in from its command line), bob an orun-station whose microphone,
# a source of a private PulseAudio daemon, plays a tone:
# - alice's new profile, started with "/ip_address", skipped the first
#   window and chose no microphone or speaker: the panel says so (its
#   status line's text, traced on standard error) while the sound server
#   has cards;
# - the statistics key (7) opens the "Deskset Statistics" window with alice's name;
# - its figures (read from the statistics report beside the panel report,
#   ORUN_TEST_PANEL_REPORT) are live: what alice receives rises to
#   kilobits a second while bob talks to her and falls back to nothing when
#   he stops, and reads steady from refresh to refresh while he talks;
#   a screenshot of the dialog while he talks is kept in the test output;
# - Escape closes the dialog; opened again from the panel, so does a click
#   on its "Close" button;
# - the dial pad beside the panel: "Dial Pad" of the context menu of alice's
#   telephone-line selector opens it; two clicked digit keys and digits
#   typed into its edit reach crossbar's trace as the dial request its
#   "Dial" sends, which closes the pad; opened again, a digit key clicked
#   replaces the kept digits and is dialled alone; opened a third time,
#   Escape closes it without dialling, and the panel still answers (a
#   screenshot of the pad is kept).
set -euo pipefail
source "$(dirname "$0")/common.sh"
source "$(dirname "$0")/deskset_common.sh"
crossbar="$1"
deskset="$2"
station="$3"
screen_shot="$4"
output="$5"
start_audio_test
statistics="$ORUN_TEST_PANEL_REPORT.statistics"
mkdir -p "$output"
rate=16000

fail() {
  echo "FAIL: $*"
  echo "--- windows"; window_titles
  echo "--- statistics report"; cat "$statistics" 2>/dev/null || true
  echo "--- crossbar stdout"; cat "$out"
  echo "--- crossbar stderr"; tail -20 "$trace" 2>/dev/null || true
  echo "--- deskset stderr"; cat "$data/stderr.txt" 2>/dev/null || true
  for f in bob.txt bob-err.txt; do echo "--- $f"; cat "$data/$f" 2>/dev/null || true; done
  echo "--- pulseaudio"; tail -20 "$data/pulse/daemon.log" 2>/dev/null || true
  exit 1
}

# The text of statistics field $1 (a control id), spaces removed.
figure() { sed -n "s/^$1 \"\(.*\)\"\$/\1/p" "$statistics" 2>/dev/null | tr -d ' '; }
# Waits up to 10 s until the figure of field $1 satisfies the awk condition
# $2 on v (an empty figure never does); prints it.
await_figure() {
  local value=""
  for _ in $(seq 1 100); do
    value="$(figure "$1")"
    if [ -n "$value" ] && awk -v v="$value" "BEGIN { exit !($2) }"; then
      echo "$value"
      return 0
    fi
    sleep 0.1
  done
  echo "$value"
  return 1
}
# Opens the dial pad from the context menu of the telephone line's selector
# ("Dial Pad" is the menu's last entry but one) and sets pad to its window.
# A menu slow to show on a loaded machine misses the keys: Escape closes it
# and the menu is asked for again, three times at most.
open_dial_pad() {
  for _ in 1 2 3; do
    click_key "$phone" 3
    sleep 0.5
    xdotool key Up Up Return
    for _ in $(seq 1 30); do
      pad="$(xdotool search --name "^Dial Pad\$" 2>/dev/null | head -1 || true)"
      [ -n "$pad" ] && return 0
      sleep 0.1
    done
    xdotool key Escape
  done
  fail "the selector menu opened no \"Dial Pad\""
}

start_pulseaudio "$data/pulse" "$rate" "tone:bob_mic:Bob Microphone"

port="$(free_port)"
audio_port="$(free_port)"
mkdir -p "$data/crossbar"
{
  speech_road_settings "$port" "$audio_port" "$rate" 0  # PCM
  # A steady tone is what voice detection takes for background noise: bob sends it all.
  echo "SILENCE_SUPPRESSION_TIME_IN_MS = 0"
  alice_and_bob_panels "$(printf 'SELECTOR_TALK = bob\nSELECTOR_LISTEN = phone')"
  cat <<PHONE
[phone]
LABEL_ID = 10003
LABEL_CATEGORY = ORUN_CLIENT
LABEL_INDEX = 2
LABEL_TYPE = SIP_TELEPHONE_INTERFACE
SELECTOR_NAME = "Phone"
LOGIN_NAME = "phone"
LOGIN_PASSWORD = "p"
PHONE
  echo "[EOF]"
} >"$data/crossbar/SystemConfiguration.txt"
# Information lines of the client handlers (trace category 7), a dial request's among them, on standard error.
printf '\x01\x00\x00\x00\xff\xff\x07\x5c' >"$data/crossbar/DebugFilter.bin"
ORUN_DEBUG_OUTPUT=1 start_crossbar

ORUN_DEBUG_OUTPUT=1 "$deskset" /ip_address 127.0.0.1 /ip_port "$port" /login_name alice /login_password a \
  2>"$data/stderr.txt" &
desk_pid=$!
press_login
panel="$(window "^Orun Deskset\$")" || fail "no panel after the login"
await_crossbar "[Alice]: Orun Client login ..." 1 || fail "crossbar did not log alice's login"
await_report_keys 7 || fail "the panel report lacks the statistics key"
await_crossbar "ERROR: no microphone or speaker is chosen" 1 "$data/stderr.txt" ||
  fail "the panel did not say that no microphone or speaker is chosen"

rm -f "$data/bob.in"
mkfifo "$data/bob.in"
# A registry of its own: the station chooses its profile there, which alice's deskset must not follow.
ORUN_SYSTEM_DIR="$data/bob/system" ORUN_USER_DIR="$data/bob/user" "$station" --port "$port" --name bob --password b \
  --input-device "Bob Microphone" --output-device "Orun Null Output" --stay --timeout-ms 20000 <"$data/bob.in" >"$data/bob.txt" 2>"$data/bob-err.txt" &
bob_pid=$!
exec 6>"$data/bob.in"
expect_bob '^ready for commands$' 20

click_key 7
dialog="$(window "Deskset Statistics\$")" || fail "the statistics key opened no \"Deskset Statistics\""
name="$(await_figure 1035 'v == "Alice"')" || fail "the dialog names \"$name\", not Alice"
quiet="$(await_figure 1027 'v == 0')" || fail "alice receives $quiet kbit/s before bob talks"

echo "talk on 10001" >&6 || fail "bob is gone"
talking="$(await_figure 1027 'v > 0')" || fail "alice's receive rate stayed at $talking kbit/s while bob talks"
decoded="$(await_figure 1028 'v > 0')" || fail "alice's rate after decoding stayed at $decoded kbit/s"
# A steady tone reads steady: two refreshes apart, within 25 % of each other
# (a tone arriving in bursts read 0, 123, 0, 113 kbit/s; a loaded machine
# moves a few frames across a refresh; the filters' own test holds 10 %).
sleep 1.2
first="$(figure 1027)"
sleep 1.2
steady="$(figure 1027)"
awk -v a="$first" -v b="$steady" 'BEGIN { m = a > b ? a : b; exit !(a > 0 && b > 0 && (m - (a < b ? a : b)) <= 0.25 * m) }' ||
  fail "alice's receive rate read $first, then $steady kbit/s"
photograph "$dialog" deskset-statistics.png
echo "talk off 10001" >&6 || fail "bob is gone"
after="$(await_figure 1027 'v == 0')" || fail "alice still receives $after kbit/s after bob stopped"

focus "$dialog"
xdotool key Escape
gone "Deskset Statistics\$" || fail "Escape did not close the dialog"

# The dial pad: keys 4 and 2 clicked, then 5551212 typed at the end of the edit; "Dial" sends them.
phone="$(legend_key Phone)"
[ -n "$phone" ] || fail "the panel shows no Phone selector"
open_dial_pad
# The pad's rows: the edit, then 1 2 3, 4 5 6, 7 8 9, * 0 # (38 pixels each), then "Dial" at the bottom.
geometry "$pad"
click "$pad" $((WIDTH / 6)) 111
click "$pad" $((WIDTH / 2)) 73
click "$pad" 30 28
xdotool key End 5 5 5 1 2 1 2
sleep 0.3
photograph "$pad" deskset-dial-pad.png
click "$pad" $((WIDTH / 2)) -26
gone "^Dial Pad\$" || fail "\"Dial\" left the dial pad open"
await_crossbar "[Alice]: Processing DIAL_SEQUENCE_REQUEST ... Destination: Phone, Sequence: 425551212" 1 "$trace" ||
  fail "crossbar got no dial request for 425551212 on Phone"
# Opened again it keeps the dialled digits; the first key clicked (7)
# replaces them, and "Dial" sends it alone.
open_dial_pad
geometry "$pad"
click "$pad" $((WIDTH / 6)) 149
click "$pad" $((WIDTH / 2)) -26
gone "^Dial Pad\$" || fail "\"Dial\" left the dial pad open the second time"
await_crossbar "[Alice]: Processing DIAL_SEQUENCE_REQUEST ... Destination: Phone, Sequence: 7" 1 "$trace" ||
  fail "crossbar got no dial request for 7 typed over the kept digits"
# Opened again, a digit typed and Escape: the pad closes and dials nothing.
open_dial_pad
keys "$pad" 9 Escape
gone "^Dial Pad\$" || fail "Escape did not close the dial pad"
sleep 0.5
[ "$(grep -c "Processing DIAL_SEQUENCE_REQUEST" "$trace")" -eq 2 ] || fail "the dial pad closed by Escape dialled"
# Beside the panel, which still answers: its key opens the dialog again,
# and a click on the dialog's own "Close" closes it.
click_key 7
dialog="$(window "Deskset Statistics\$")" || fail "the statistics key opened no dialog a second time"
click "$dialog" -40 -22
gone "Deskset Statistics\$" || fail "a click on \"Close\" did not close the dialog"

# Told to stop as a service manager tells it, with its input still open: it ends at once.
kill -TERM "$bob_pid"
for _ in $(seq 1 50); do kill -0 "$bob_pid" 2>/dev/null || break; sleep 0.1; done
kill -0 "$bob_pid" 2>/dev/null && fail "bob did not end within 5 s of SIGTERM"
wait "$bob_pid" || fail "bob ended with exit code $? on SIGTERM"
bob_pid=""
exec 6>&-
stop_deskset
await_crossbar "[Alice]: Orun Client logout" 1 || fail "crossbar did not log alice's logout"
stop_crossbar
kill -TERM "$pulse_pid" 2>/dev/null || true
wait "$pulse_pid" 2>/dev/null || true
pulse_pid=""
echo "the statistics key opened the dialog for Alice; alice received $quiet kbit/s before bob talked," \
  "$talking ($decoded decoded, then $first and $steady) while he talked, $after after (screenshot in $output); Escape closed it;" \
  "the dial pad dialled 425551212 on Phone from its keys and its edit, then 7 over the kept digits, and Escape closed it"
