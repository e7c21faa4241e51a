#!/usr/bin/env bash
# The real deskset plays a video source through the real crossbar's relay
# under a virtual display (tests/support/with_display.sh), driven with
# xdotool: crossbar pulls a camera (orun-rtsp-source, a ball moving over
# black), alice logs in from deskset's login dialog as users do, and a click
# on her listen key of the camera opens "Video 3", whose pictures, asked of
# crossbar's RTSP port alone, move: two photographs of the frame taken apart
# differ, and both show the ball over black. The last is kept in the test
# output.
# SIGTERM then ends deskset, which logs out.
set -euo pipefail
source "$(dirname "$0")/common.sh"
source "$(dirname "$0")/deskset_common.sh"
crossbar="$1"
deskset="$2"
source_program="$3"
screen_shot="$4"
output="$5"
data="$(mktemp -d "${TMPDIR:-/tmp}/orun-system-XXXXXX")"
pid=""
desk_pid=""
source_pid=""
trap 'for p in $desk_pid $source_pid $pid; do kill -KILL "$p" 2>/dev/null || true; done; rm -rf "$data"' EXIT
out="$data/stdout.txt"
panel_environment "$data"
mkdir -p "$output"

fail() {
  echo "FAIL: $*"
  echo "--- windows"; window_titles
  echo "--- panel report"; cat "$ORUN_TEST_PANEL_REPORT" 2>/dev/null || true
  echo "--- source"; cat "$data/source.txt" 2>/dev/null || true
  echo "--- crossbar stdout"; tail -n 60 "$out"
  echo "--- deskset stderr"; tail -n 60 "$data/stderr.txt" 2>/dev/null || true
  exit 1
}

source_port="$(free_port)"
"$source_program" --port "$source_port" --moving --requester 3 >"$data/source.txt" 2>&1 &
source_pid=$!

port="$(free_port)"
audio_port="$(free_port)"
rtsp_port="$(free_port)"
mkdir -p "$data/crossbar"
{
  cat <<CONFIG
[FILE_INFORMATION]
FILE_VERSION = 5
[SYSTEM_SETTINGS]
$(quiet_ports)
IP_PORT_FOR_PRIMARY_SERVER_DATA = $port
IP_PORT_FOR_PRIMARY_SERVER_AUDIO = $audio_port
IP_PORT_FOR_LUMICAST_RTSP = $rtsp_port
CONFIG
  alice_panel
  cat <<LABELS
RTSP_STREAMING_METHOD = RTSP_WITH_RTP_OVER_UDP
SELECTOR_LISTEN = camera
LABELS
  rtsp_camera_label camera 3 "$source_port"
  echo "[EOF]"
} >"$data/crossbar/SystemConfiguration.txt"
start_crossbar
wait_line "$out" "Server ready for RTSP connections \.\.\. Port: .*:$rtsp_port"

"$deskset" /ip_address 127.0.0.1 /ip_port "$port" /login_name alice /login_password a 2>"$data/stderr.txt" &
desk_pid=$!
press_login
panel="$(window "^Orun Deskset\$")" || fail "no panel after the login"
await_crossbar "[Alice]: Orun Client login ..." 1 || fail "crossbar did not log alice's login"
for _ in $(seq 1 100); do
  camera="$(legend_key Camera)"
  [ -n "$camera" ] && break
  sleep 0.1
done
[ -n "$camera" ] || fail "the panel shows no Camera selector"

key_middle "$camera"
video="$(click_opening "$panel" "$key_x" "$key_y" "^Video 3\$")" ||
  fail "the Camera key opened no \"Video 3\""
# The frame opens where the toolkit puts it, maybe over the panel: aside, so
# that nothing covers it in the photographs.
xdotool windowmove --sync "$video" 600 500
# The mean brightness (0..255) of each of the two photographs, a line each.
brightness() {
  ffmpeg -v error -i "$data/video-%d.png" -vf signalstats,metadata=print:key=lavfi.signalstats.YAVG:file=- \
    -f null - 2>/dev/null | sed -n 's/^lavfi.signalstats.YAVG=//p'
}
# Moving pictures: photographs 0.5 s apart until two differ and both show
# the camera's picture, mostly black (the decoder's plain grey before the
# first key frame is not it).
picture=0
moved=""
means=""
for _ in $(seq 1 40); do
  geometry "$video"
  "$screen_shot" "$data/video-$((picture % 2)).png" "$X" "$Y" "$WIDTH" "$HEIGHT" >/dev/null || fail "no photograph"
  picture=$((picture + 1))
  if [ "$picture" -ge 2 ] && ! cmp -s "$data/video-0.png" "$data/video-1.png"; then
    means="$(brightness | tr '\n' ' ')"
    if awk -v m="$means" 'BEGIN { n = split(m, v, " "); exit !(n == 2 && v[1] < 64 && v[2] < 64) }'; then
      moved=yes
      break
    fi
  fi
  sleep 0.5
done
[ -n "$moved" ] || fail "\"Video 3\" showed no moving pictures within 20 s (last brightness: $means)"
cp "$data/video-$(((picture - 1) % 2)).png" "$output/deskset-video-relayed.png"
await_crossbar "[Alice] Requesting Media Stream from 'Camera'" 1 || fail "crossbar logged no request of alice for the camera"
grep -q "_client.3_" "$data/source.txt" || fail "the source was not asked for the camera's stream"

stop_deskset
await_crossbar "[Alice]: Orun Client logout" 1 || fail "crossbar did not log alice's logout"
stop_crossbar
kill -TERM "$source_pid"
wait "$source_pid" || true
source_pid=""
echo "PASS: \"Video 3\" played the camera relayed by crossbar: photograph $picture differed from the one before" \
  "(mean brightness $means)"
