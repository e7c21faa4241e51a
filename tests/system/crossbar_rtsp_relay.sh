#!/usr/bin/env bash
# The real crossbar relays an RTSP video source to outside viewers: it pulls
# the source (type-150 label 3, H.264 and PCMU from orun-rtsp-source) and
# serves "_client.12_?_client.3_" on its RTSP port and, tunnelled, on its
# HTTP port. A raw DESCRIBE gets our description texts and the source's
# sprop; ffprobe over UDP, TCP and HTTP finds both media; GStreamer's
# rtspsrc receives frames through rtsph://; three viewers at once are each
# served; with no viewer the pull stops and a viewer brings it back; the
# disabled source label 4 is never pulled.
set -euo pipefail
source "$(dirname "$0")/common.sh"
crossbar="$1"
source_program="$2"
data="$(mktemp -d "${TMPDIR:-/tmp}/orun-system-XXXXXX")"
pid=""
others=()
trap 'for p in "${others[@]}"; do kill -KILL "$p" 2>/dev/null || true; done; [ -n "$pid" ] && kill -KILL "$pid" 2>/dev/null; rm -rf "$data"' EXIT
out="$data/stdout.txt"

fail() {
  echo "FAIL: $*"
  echo "--- source"; cat "$data/source.txt" 2>/dev/null || true
  echo "--- crossbar stdout"; tail -50 "$out" 2>/dev/null || true
  exit 1
}

source_port="$(free_port)"
source_http="$(free_port)"
"$source_program" --port "$source_port" --http-port "$source_http" --audio --requester 3 --requester 4 \
  >"$data/source.txt" 2>&1 &
others+=($!)

port="$(free_port)"
audio_port="$(free_port)"
rtsp_port="$(free_port)"
http_port="$(free_port)"
mkdir -p "$data/crossbar"
cat >"$data/crossbar/SystemConfiguration.txt" <<CONFIG
[FILE_INFORMATION]
FILE_VERSION = 5
[SYSTEM_SETTINGS]
$(quiet_ports)
IP_PORT_FOR_PRIMARY_SERVER_DATA = $port
IP_PORT_FOR_PRIMARY_SERVER_AUDIO = $audio_port
IP_PORT_FOR_LUMICAST_RTSP = $rtsp_port
IP_PORT_FOR_LUMICAST_RTSP_AND_RTP_OVER_HTTP = $http_port
$(rtsp_camera_label camera 3 "$source_port")
$(rtsp_camera_label spare 4 "$source_port" "LABEL_DISABLED = ON")
[panel]
LABEL_ID = 10012
LABEL_CATEGORY = ORUN_CLIENT
LABEL_INDEX = 12
LABEL_TYPE = DSK_DESKTOP_PANEL
SELECTOR_NAME = "Panel"
LOGIN_NAME = "panel"
LOGIN_PASSWORD = "p"
[EOF]
CONFIG

ORUN_HEADLESS=1 ORUN_DATA_DIR="$data/crossbar" "$crossbar" >"$out" 2>"$data/stderr.txt" &
pid=$!
wait_crossbar_ready
wait_line "$out" "Server ready for RTSP connections \.\.\. Port: .*:$rtsp_port"
wait_line "$out" "Server ready for RTSP over HTTP connections \.\.\. Base URL: .*:$http_port"

name='_client.12_?_client.3_'
url="rtsp://127.0.0.1:$rtsp_port/$name"
describe() {  # $1: port; the whole answer of one DESCRIBE
  local line length=0 answer=""
  exec 3<>"/dev/tcp/127.0.0.1/$1"
  printf 'DESCRIBE rtsp://127.0.0.1:%s/%s RTSP/1.0\r\nCSeq: 1\r\nAccept: application/sdp\r\n\r\n' "$1" "$name" >&3
  while IFS= read -r -t 5 line <&3; do
    line="${line%$'\r'}"
    answer+="$line"$'\n'
    [[ "$line" =~ ^Content-Length:\ ([0-9]+) ]] && length="${BASH_REMATCH[1]}"
    [ -z "$line" ] && break
  done
  [ "$length" -gt 0 ] && answer+="$(timeout 5 head -c "$length" <&3)"
  exec 3<&-
  printf '%s' "$answer"
}
# Until the pull has given a codec of the source, the relay answers 503; the
# description has both media once the pull has given both codecs.
for _ in $(seq 1 200); do
  answer="$(describe "$rtsp_port")"
  case "$answer" in "RTSP/1.0 200"*"m=audio "*) break ;; "RTSP/1.0 200"* | "RTSP/1.0 503"*) ;; *) fail "answered: $answer" ;; esac
  sleep 0.1
done
case "$answer" in "RTSP/1.0 200"*) ;; *) fail "no description within 20 s: $answer" ;; esac
for line in 's=Session streamed by "Orun Lumicast"' 'i=Pelliton' 'a=x-qt-text-nam:Session streamed by "Orun Lumicast"' \
            'a=x-qt-text-inf:Pelliton' 'm=video ' 'm=audio ' 'PCMU/8000' 'sprop-parameter-sets='; do
  grep -q -F "$line" <<<"$answer" || fail "the description lacks $line: $answer"
done
wait_line "$out" "\[Panel\] Requesting Media Stream from 'Camera'"

# ffprobe's messages go to a file of their own: over UDP it logs a client
# port another program holds and goes on with the next one.
probe() {  # $1: transport, $2: URL; the codec names found
  timeout 30 ffprobe -v error -analyzeduration 500000 -rtsp_transport "$1" -show_entries stream=codec_name -of csv=p=0 "$2" 2>"$data/ffprobe.txt" | sort | tr '\n' ' '
}
probe_failed() {  # $1: what was probed, $2: what it found
  fail "ffprobe $1 found: $2 ($(tr '\n' ' ' <"$data/ffprobe.txt"))"
}
for transport in udp tcp; do
  found="$(probe "$transport" "$url")"
  [ "$found" = "h264 pcm_mulaw " ] || probe_failed "over $transport" "$found"
done
found="$(probe http "rtsp://127.0.0.1:$http_port/$name")"
[ "$found" = "h264 pcm_mulaw " ] || probe_failed "over http" "$found"

# Three viewers at once through the tunnel, each receiving video frames. The
# frames reaching the sink are counted, not gst-launch's exit status: after
# its sink's end rtspsrc may report its own PAUSE cut short by its TEARDOWN.
# The depayloader is linked without a caps filter: gst-launch links a filter
# from the threads adding rtspsrc's two pads at once, and one can take it
# from the other, leaving the video pad unlinked ("not-linked").
viewers=()
for viewer in 1 2 3; do
  timeout 30 gst-launch-1.0 -v rtspsrc location="rtsph://127.0.0.1:$http_port/$name" \
    ! rtph264depay ! fakesink silent=false num-buffers=25 >"$data/viewer$viewer.txt" 2>&1 &
  viewers+=($!)
done
for viewer in 1 2 3; do
  wait "${viewers[$((viewer - 1))]}" || true
  frames="$(grep -c "last-message = chain" "$data/viewer$viewer.txt" || true)"
  [ "$frames" -ge 25 ] || fail "viewer $viewer received $frames of 25 frames: $(grep -v "last-message" "$data/viewer$viewer.txt")"
done

# Without viewers the pull stops (two empty checks in a row, 10 s apart,
# the first 12 s after the start; a check can fall between two viewers, so
# only the checks' times bound the pull's life, read from crossbar's
# stamps); a viewer's reader brings it back at the next source check (2 s).
for _ in $(seq 1 400); do grep -q "\[Camera\] Media Stream stopped" "$out" && break; sleep 0.1; done
grep -q "\[Camera\] Media Stream stopped" "$out" || fail "the pull went on 40 s without viewers"
line_time() { date -d "$(grep -m1 -F "$1" "$out" | cut -c1-17)" +%s; }  # the stamp of the first line with $1
ran=$(( $(line_time "[Camera] Media Stream stopped") - $(line_time "[Camera] Media Stream started") ))
[ "$ran" -ge 21 ] || fail "the pull stopped $ran s after its start, before its second check"
found="$(probe udp "$url")"
[ "$found" = "h264 pcm_mulaw " ] || probe_failed "after the pull stopped" "$found"
[ "$(grep -c "\[Camera\] Media Stream started" "$out")" -eq 2 ] || fail "the pull did not come back for a viewer"

grep -q "_client.4_" "$data/source.txt" && fail "the disabled source was pulled"
grep -q "Requesting Media Stream" "$out" || fail "no request line"
stop_crossbar
echo "PASS"
