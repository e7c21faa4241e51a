#!/usr/bin/env bash
# A call placed by an operator's talk key, on a SIP label's default settings
# (calls placed and ended by the talk selector), with baresip as the label's
# registered phone (answering at once) and an orun-station panel talking:
# - the panel's talk places the call, which stays up for 10 s with the
#   phone's 440 Hz heard by the panel and the panel's 1,000 Hz by the phone;
# - the talk's release ends it (the phone gets the BYE).
set -euo pipefail
source "$(dirname "$0")/common.sh"
source "$(dirname "$0")/sip_common.sh"
crossbar="$1"
station="$2"
wav_check="$3"
data="$(mktemp -d "${TMPDIR:-/tmp}/orun-system-XXXXXX")"
pid=""
alice_pid=""
declare -A baresip_pids=()
cleanup() {
  exec 5>&- 2>/dev/null || true
  for p in "${baresip_pids[@]}" $alice_pid $pid; do kill -KILL "$p" 2>/dev/null || true; done
  rm -rf "$data"
}
trap cleanup EXIT
out="$data/stdout.txt"
err="$data/stderr.txt"

fail() {
  echo "FAIL: $*"
  echo "--- crossbar stdout"; tail -n 60 "$out"
  echo "--- crossbar stderr"; tail -n 20 "$err"
  for f in "$data"/alice.txt "$data"/alice-err.txt; do
    [ -e "$f" ] && { echo "--- $f"; tail -n 30 "$f"; }
  done
  for name in "${!baresip_pids[@]}"; do echo "--- baresip $name"; tail -n 60 "$data/$name/log.txt"; done
  exit 1
}

port="$(free_port)"
sip_port="$(free_port)"
mkdir -p "$data/crossbar"
# The phone's label names no activation or deactivation mode: the defaults.
cat >"$data/crossbar/SystemConfiguration.txt" <<CONFIG
[FILE_INFORMATION]
FILE_VERSION = 5
[SYSTEM_SETTINGS]
IP_PORT_FOR_PRIMARY_SERVER_DATA = $port
IP_PORT_FOR_PRIMARY_SERVER_AUDIO = $(free_port)
IP_PORT_FOR_PRIMARY_SERVER_SIP = $sip_port
IP_PORT_FOR_WEB_SERVER_HTTP = $(free_port)
SIP_DOMAIN_AUTHENTICATION = ON
AUDIO_OUTPUT_LEVEL_GAIN_STEP = 0
[ORUN_CLIENT_DEFAULTS]
AUDIO_AGC_ENABLE = OFF
$(alice_and_phone_labels)
[EOF]
CONFIG
ORUN_HEADLESS=1 ORUN_DATA_DIR="$data/crossbar" "$crossbar" >"$out" 2>"$err" &
pid=$!
wait_crossbar_ready
wait_line "$out" "Server ready for SIP connections \.\.\.  IP Address: [0-9.]+:$sip_port"
sip_host="$(sed -n "s/.*Server ready for SIP connections \.\.\.  IP Address: \([0-9.]*\):$sip_port.*/\1/p" "$out")"

start_alice "$station" "$port"

start_baresip phone "<sip:phone@$sip_host:$sip_port>;auth_pass=secret;answermode=auto;regint=60;audio_codecs=PCMU"
wait_line "$out" '\[Phone\]: SIP Client ready for session activation'
# Nothing calls the phone before the talk.
sleep 1.5
grep -q '^INVITE sip:' "$data/phone/log.txt" && fail "the phone was called before the talk"

alice "codec 0"
wait_line "$data/alice.txt" '^codec 0: asked and in use$'
alice "listen on 10002"
alice "talk on 10002"
wait_line "$out" '\[Phone\]: SIP Client Session Activation'
# Ten seconds of the panel's tone while the call stays up.
alice "send 10000"
wait_line "$data/alice.txt" '^send: [0-9]+ frames, then a stop$'
grep -q '\[Phone\]: SIP Client Session Deactivation' "$out" && fail "the call ended while the talk was on"
grep -q '^BYE sip:' "$data/phone/log.txt" && fail "the phone got a BYE while the talk was on"
alice "save $data/alice-heard.wav"
wait_line "$data/alice.txt" "^saved: [0-9]+ samples to $data/alice-heard.wav\$"
"$wav_check" tone "$data/alice-heard.wav" 440 1000 || fail "alice did not hear the phone's 440 Hz"

# The talk's release ends the call.
alice "talk off 10002"
wait_line "$out" '\[Phone\]: SIP Client Session Deactivation'
wait_line "$data/phone/log.txt" '^BYE sip:'
recording="$(ls "$data/phone/"*dec.wav 2>/dev/null | head -n 1)"
[ -n "$recording" ] || fail "baresip recorded nothing"
"$wav_check" tone "$recording" 1000 1000 || fail "the phone did not hear alice's 1,000 Hz"

stop_crossbar
[ "$exit_code" -eq 0 ] || fail "crossbar exit code $exit_code"
echo PASS
