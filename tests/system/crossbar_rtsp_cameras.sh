#!/usr/bin/env bash
# The real crossbar relays cameras of other kinds (orun-rtsp-source): one
# with two video streams (25 and 10 frames/s) and audio, relayed with its
# first video stream only, which ffmpeg decodes without an error; one whose
# video is Motion JPEG, which the relay cannot carry: ffprobe is refused
# "503 Video Not Relayed: JPEG" and crossbar logs the codec once; and a
# camera's 25 frames/s read while crossbar is held (SIGSTOP, as a loaded
# machine holds it) keep their 40 ms steps.
set -euo pipefail
source "$(dirname "$0")/common.sh"
crossbar="$1"
source_program="$2"
data="$(mktemp -d "${TMPDIR:-/tmp}/orun-system-XXXXXX")"
pid=""
others=()
trap 'for p in "${others[@]}"; do kill -KILL "$p" 2>/dev/null || true; done; [ -n "$pid" ] && { kill -CONT "$pid"; kill -KILL "$pid"; } 2>/dev/null; rm -rf "$data"' EXIT
out="$data/stdout.txt"

fail() {
  echo "FAIL: $*"
  echo "--- crossbar stdout"; tail -50 "$out" 2>/dev/null || true
  exit 1
}

twin_port="$(free_port)"
"$source_program" --port "$twin_port" --bars --audio --second-video --requester 5 >"$data/twin.txt" 2>&1 &
others+=($!)
jpeg_port="$(free_port)"
"$source_program" --port "$jpeg_port" --mjpeg --audio --requester 6 >"$data/jpeg.txt" 2>&1 &
others+=($!)
bars_port="$(free_port)"
"$source_program" --port "$bars_port" --bars --requester 7 >"$data/bars.txt" 2>&1 &
others+=($!)

port="$(free_port)"
audio_port="$(free_port)"
rtsp_port="$(free_port)"
mkdir -p "$data/crossbar"
cat >"$data/crossbar/SystemConfiguration.txt" <<CONFIG
[FILE_INFORMATION]
FILE_VERSION = 5
[SYSTEM_SETTINGS]
$(quiet_ports)
IP_PORT_FOR_PRIMARY_SERVER_DATA = $port
IP_PORT_FOR_PRIMARY_SERVER_AUDIO = $audio_port
IP_PORT_FOR_LUMICAST_RTSP = $rtsp_port
IP_PORT_FOR_LUMICAST_RTSP_AND_RTP_OVER_HTTP = $(free_port)
$(rtsp_camera_label twin 5 "$twin_port")
$(rtsp_camera_label jpeg 6 "$jpeg_port")
$(rtsp_camera_label bars 7 "$bars_port")
[EOF]
CONFIG

ORUN_HEADLESS=1 ORUN_DATA_DIR="$data/crossbar" "$crossbar" >"$out" 2>"$data/stderr.txt" &
pid=$!
wait_crossbar_ready
wait_line "$out" "Server ready for RTSP connections \.\.\. Port: .*:$rtsp_port"
url() { echo "rtsp://127.0.0.1:$rtsp_port/_client.12_?_client.$1_"; }

# The pulls have given their codecs once crossbar logs each start.
wait_line "$out" "\[Twin\] Media Stream started .*Video Codec: H264"
wait_line "$out" "\[Bars\] Media Stream started .*Video Codec: H264"
wait_line "$out" "\[Jpeg\] The video of the RTSP Video Source cannot be relayed \.\.\. Video Codec: JPEG"
grep -q -F "[Twin] Only the first video stream of the RTSP Video Source is relayed: stream 3 (H264) is not" "$out" ||
  fail "crossbar did not say which video stream it leaves out"

# Two video streams: one relayed, 50 pictures decoded without an error.
streams="$(timeout 30 ffprobe -v error -rtsp_transport tcp -show_entries stream=codec_type -of csv=p=0 "$(url 5)" |
  sort | tr '\n' ' ')"
[ "$streams" = "audio video " ] || fail "ffprobe found the streams: $streams"
timeout 30 ffmpeg -nostdin -v error -rtsp_transport tcp -i "$(url 5)" -map 0:v -frames:v 50 -f null - \
  >"$data/decode.txt" 2>&1 || fail "ffmpeg could not decode the relayed video: $(cat "$data/decode.txt")"
# A picture error is what interleaved streams give. ffmpeg moves its own
# clock when the first RTCP report comes, which on a loaded machine comes
# after the first frames: its muxer's complaint about that is not the relay's.
grep -v "non monotonically increasing dts to muxer" "$data/decode.txt" >"$data/picture-errors.txt" || true
[ ! -s "$data/picture-errors.txt" ] ||
  fail "ffmpeg's errors decoding the relayed video: $(head -20 "$data/picture-errors.txt")"

# Motion JPEG: refused, naming the codec.
if timeout 30 ffprobe -v error -rtsp_transport tcp "$(url 6)" >/dev/null 2>"$data/jpeg-probe.txt"; then
  fail "ffprobe read a camera whose video cannot be relayed"
fi
grep -q -F "503 Video Not Relayed: JPEG" "$data/jpeg-probe.txt" || fail "ffprobe was told: $(cat "$data/jpeg-probe.txt")"

# 100 packets of a 25 frames/s camera over TCP, crossbar held twice for
# 0.4 s meanwhile: every step 40 ms.
timeout 30 ffprobe -v error -rtsp_transport tcp -select_streams v -show_entries packet=pts_time -of csv=p=0 \
  -read_intervals "%+#100" "$(url 7)" >"$data/packets.txt" 2>"$data/packets-probe.txt" &
probe=$!
for _ in 1 2; do
  sleep 1
  kill -STOP "$pid"
  sleep 0.4
  kill -CONT "$pid"
done
wait "$probe" || fail "ffprobe could not read the packets: $(cat "$data/packets-probe.txt")"
# One time a line (the interval's sections give empty lines too).
grep -o '^[0-9.]*' "$data/packets.txt" >"$data/times.txt" || true
[ "$(wc -l <"$data/times.txt")" -ge 90 ] || fail "ffprobe read $(wc -l <"$data/times.txt") packets"
uneven="$(awk 'NR > 2 && ($1 - last < 0.038 || $1 - last > 0.042) { printf "%s->%s ", last, $1 } { last = $1 }' \
  "$data/times.txt")"
[ -z "$uneven" ] || fail "steps other than 40 ms: $uneven"

[ "$(grep -c -F "cannot be relayed" "$out")" -eq 1 ] || fail "the camera's codec was not logged exactly once"
stop_crossbar
echo "PASS"
