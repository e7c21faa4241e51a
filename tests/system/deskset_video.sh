#!/usr/bin/env bash
# The real deskset plays video sources through the real crossbar's relay
# under a virtual display (tests/support/with_display.sh), driven with
# xdotool: crossbar pulls two cameras (orun-rtsp-source, a ball moving over
# black) that also send AAC audio, one whose audio reaches the viewer first
# and one whose video does. Alice logs in from deskset's login dialog as
# users do; a click on her listen key of a camera opens its video window
# ("Video 3", "Video 4"), whose pictures, asked of crossbar's RTSP port
# alone, move: two photographs of the frame taken apart differ, and both
# show the ball over black. A second click closes it. Ten starts, the two
# cameras in turn; the last picture of each is kept in the test output.
# A third camera sends Motion JPEG (and PCMU), which the relay cannot
# carry: its window says so, in white on black. The first camera then
# stops while it is shown: deskset says why. SIGTERM then ends deskset,
# which logs out.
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
late_audio_pid=""
jpeg_pid=""
trap 'for p in $desk_pid $source_pid $late_audio_pid $jpeg_pid $pid; do kill -KILL "$p" 2>/dev/null || true; done; rm -rf "$data"' EXIT
out="$data/stdout.txt"
panel_environment "$data"
mkdir -p "$output"

fail() {
  echo "FAIL: $*"
  echo "--- windows"; window_titles
  echo "--- panel report"; cat "$ORUN_TEST_PANEL_REPORT" 2>/dev/null || true
  echo "--- sources"; cat "$data/source.txt" "$data/late-audio.txt" 2>/dev/null || true
  echo "--- crossbar stdout"; tail -n 60 "$out"
  echo "--- deskset stderr"; tail -n 60 "$data/stderr.txt" 2>/dev/null || true
  exit 1
}

# Camera 3's video comes a second after its audio; camera 4's audio after its video.
source_port="$(free_port)"
"$source_program" --port "$source_port" --moving --aac --late video --requester 3 >"$data/source.txt" 2>&1 &
source_pid=$!
late_audio_port="$(free_port)"
"$source_program" --port "$late_audio_port" --moving --aac --late audio --requester 4 >"$data/late-audio.txt" 2>&1 &
late_audio_pid=$!
jpeg_port="$(free_port)"
"$source_program" --port "$jpeg_port" --mjpeg --audio --requester 5 >"$data/jpeg.txt" 2>&1 &
jpeg_pid=$!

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
SELECTOR_LISTEN = webcam
SELECTOR_LISTEN = jpeg
LABELS
  rtsp_camera_label camera 3 "$source_port"
  rtsp_camera_label webcam 4 "$late_audio_port"
  rtsp_camera_label jpeg 5 "$jpeg_port"
  echo "[EOF]"
} >"$data/crossbar/SystemConfiguration.txt"
start_crossbar
wait_line "$out" "Server ready for RTSP connections \.\.\. Port: .*:$rtsp_port"

"$deskset" /debug /ip_address 127.0.0.1 /ip_port "$port" /login_name alice /login_password a 2>"$data/stderr.txt" &
desk_pid=$!
press_login
panel="$(window "^Orun Deskset\$")" || fail "no panel after the login"
await_crossbar "[Alice]: Orun Client login ..." 1 || fail "crossbar did not log alice's login"
for _ in $(seq 1 100); do
  camera="$(legend_key Camera)"
  webcam="$(legend_key Webcam)"
  jpeg="$(legend_key Jpeg)"
  [ -n "$camera" ] && [ -n "$webcam" ] && [ -n "$jpeg" ] && break
  sleep 0.1
done
[ -n "$camera" ] && [ -n "$webcam" ] && [ -n "$jpeg" ] || fail "the panel shows no Camera, Webcam and Jpeg selectors"

# The mean brightness (0..255) of each of the two photographs, a line each.
brightness() {
  ffmpeg -v error -i "$data/video-%d.png" -vf signalstats,metadata=print:key=lavfi.signalstats.YAVG:file=- \
    -f null - 2>/dev/null | sed -n 's/^lavfi.signalstats.YAVG=//p'
}
# Opens the video of key $1 (titled "Video $2") and sets video to it.
open_video() {
  key_middle "$1"
  video="$(click_opening "$panel" "$key_x" "$key_y" "^Video $2\$")" || fail "start $start: the key opened no \"Video $2\""
  # The frame opens where the toolkit puts it, maybe over the panel: below
  # the panel, clear of its frame, so that neither covers the other in the
  # photographs (the window manager may keep the panel above it).
  geometry "$panel"
  xdotool windowmove --sync "$video" "$X" $((Y + HEIGHT + 60))
}
# Waits for moving pictures in video window $video (titled $1): photographs
# 0.3 s apart until two differ and both show the camera's picture, mostly
# black (the decoder's plain grey before the first key frame is not it);
# keeps the last in $data/video-last.png.
await_moving() {
  local picture=0 moved="" means=""
  for _ in $(seq 1 50); do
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
    sleep 0.3
  done
  [ -n "$moved" ] || fail "start $start: \"$1\" showed no moving pictures within 15 s (last brightness: $means)"
  cp "$data/video-$(((picture - 1) % 2)).png" "$data/video-last.png"
}
# Opens the video of key $1 (titled "Video $2"), waits for moving pictures
# and closes it again with the key; keeps the last picture as $3.
play_once() {
  local key="$1" title="Video $2" video
  open_video "$key" "$2"
  await_moving "$title"
  cp "$data/video-last.png" "$3"
  click "$panel" "$key_x" "$key_y"
  gone "^$title\$" --onlyvisible || fail "start $start: a second click left \"$title\" open"
}
for start in $(seq 1 10); do
  if [ $((start % 2)) -eq 1 ]; then
    play_once "$camera" 3 "$output/deskset-video-audio-first.png"
  else
    play_once "$webcam" 4 "$output/deskset-video-video-first.png"
  fi
done
{ deskset_log; cat "$data/stderr.txt"; } | grep -F "not-linked" && fail "deskset names a stream left unlinked"

# The largest brightness (0..255) in photograph $1.
brightest() {
  ffmpeg -v error -i "$1" -vf signalstats,metadata=print:key=lavfi.signalstats.YMAX:file=- -f null - 2>/dev/null |
    sed -n 's/^lavfi.signalstats.YMAX=//p' | head -1
}
# Motion JPEG: the window says the video cannot be shown, in white.
start=jpeg
open_video "$jpeg" 5
await_deskset_log "Video 5: this camera's video cannot be shown: JPEG" 1 || fail "deskset did not say why camera 5 shows nothing"
text=""
for _ in $(seq 1 30); do
  geometry "$video"
  "$screen_shot" "$output/deskset-video-not-relayed.png" "$X" "$Y" "$WIDTH" "$HEIGHT" >/dev/null || fail "no photograph"
  text="$(brightest "$output/deskset-video-not-relayed.png")"
  [ "${text%.*}" -ge 200 ] && break
  sleep 0.2
done
[ "${text%.*}" -ge 200 ] || fail "the window of camera 5 shows no message (brightest $text)"
click "$panel" "$key_x" "$key_y"
gone "^Video 5\$" --onlyvisible || fail "a second click left \"Video 5\" open"

# The camera stops while it is shown: deskset says why its video stopped,
# in the window while it stays open, or in the status line once the panel
# lets go of the camera, which crossbar takes off line.
start=stop
open_video "$camera" 3
await_moving "Video 3"
kill -TERM "$source_pid"
wait "$source_pid" || true
source_pid=""
said=""
for _ in $(seq 1 200); do
  said="$(deskset_log | { grep -E "Video 3( closed)?: this camera's video stopped: " || true; } | tail -1)"
  [ -n "$said" ] && break
  sleep 0.1
done
[ -n "$said" ] || fail "deskset did not say why camera 3's video stopped"
echo "deskset said: ${said#* - }"
if window_tenths=5 window "^Video 3\$" --onlyvisible >/dev/null; then
  geometry "$video"
  "$screen_shot" "$output/deskset-video-stopped.png" "$X" "$Y" "$WIDTH" "$HEIGHT" >/dev/null || fail "no photograph"
  click "$panel" "$key_x" "$key_y"
  gone "^Video 3\$" --onlyvisible || fail "a second click left \"Video 3\" open"
fi

stop_deskset
await_crossbar "[Alice]: Orun Client logout" 1 || fail "crossbar did not log alice's logout"
stop_crossbar
kill -TERM "$late_audio_pid" "$jpeg_pid"
wait "$late_audio_pid" "$jpeg_pid" || true
late_audio_pid=""
jpeg_pid=""
echo "PASS: ten starts of a camera's video with its audio, audio first and video first, relayed by crossbar, showed" \
  "moving pictures; a Motion JPEG camera's window and a stopped camera's said why"
