#!/usr/bin/env bash
# The real crossbar as the Master Controller's telephone interface, beside
# its Trunk Master link on the one reliable-UDP task: nothing is sent until
# the controller reports the link as primary, then the SIP line's number,
# name and status; a seize and a release come back as statuses; with the
# alpha capability the line's alpha is asked for and the counters polled.
# A number dialled into the seized line becomes the line's INVITE at a SIPp
# callee, which rings, while the line's four-wire station hears the
# ringback; the release cancels the call and cuts the ringback off.
set -euo pipefail
source "$(dirname "$0")/common.sh"
crossbar="$1"
controller="$2"
master="$3"
station="$4"
wav_check="$5"
data="$(mktemp -d "${TMPDIR:-/tmp}/orun-system-XXXXXX")"
pid=""
others=()
trap 'exec 5>&- 6>&- 7>&- 2>/dev/null; for p in "${others[@]}"; do kill -KILL "$p" 2>/dev/null || true; done; [ -n "$pid" ] && kill -KILL "$pid" 2>/dev/null; rm -rf "$data"' EXIT
out="$data/stdout.txt"
mc="$data/controller.txt"
tm="$data/master.txt"
wire="$data/wire.txt"
callee="$data/callee"

fail() {
  echo "FAIL: $*"
  echo "--- master controller"; cat "$mc" 2>/dev/null || true
  echo "--- trunk master"; cat "$tm" 2>/dev/null || true
  echo "--- four-wire station"; cat "$wire" 2>/dev/null || true
  echo "--- SIPp callee"; cat "$callee.log" "$callee-errors.log" "$callee-actions.log" "$callee-messages.log" 2>/dev/null | tail -n 80 || true
  echo "--- crossbar stdout"; cat "$out" 2>/dev/null || true
  exit 1
}

mkfifo "$data/controller.in" "$data/master.in"
"$controller" --port 0 <"$data/controller.in" >"$mc" 2>&1 &
others+=($!)
exec 5>"$data/controller.in"
"$master" --port 0 <"$data/master.in" >"$tm" 2>&1 &
others+=($!)
exec 6>"$data/master.in"
wait_line "$mc" '^listening on '
wait_line "$tm" '^listening on '
mc_port="$(sed -n 's/^listening on 127.0.0.1:\([0-9]*\)$/\1/p' "$mc")"
tm_port="$(sed -n 's/^listening on 127.0.0.1:\([0-9]*\)$/\1/p' "$tm")"

# The SIP line's callee: the INVITE for the dialled number, asserting the
# line's description as the caller, rings until the line cancels it.
callee_port="$(free_port)"
cat >"$callee.xml" <<XML
<?xml version="1.0" encoding="ISO-8859-1" ?>
<scenario name="callee">
<recv request="INVITE"><action>
<ereg regexp="^INVITE sip:2125551212@127\.0\.0\.1:$callee_port SIP/2\.0" search_in="msg" check_it="true" assign_to="uri"/>
<ereg regexp="&quot;ABC&quot; &lt;sip:line@" search_in="hdr" header="P-Asserted-Identity:" check_it="true" assign_to="caller"/>
<ereg regexp="CSeq: ([0-9]+) INVITE" search_in="msg" check_it="true" assign_to="cseqline,cseq"/>
<log message="INVITE [\$uri] from [\$caller], [\$cseqline]"/>
</action></recv>
<send><![CDATA[
SIP/2.0 180 Ringing
[last_Via:]
[last_From:]
[last_To:];tag=[pid]callee[call_number]
[last_Call-ID:]
[last_CSeq:]
[last_Record-Route:]
Contact: <sip:[local_ip]:[local_port]>
Content-Length: 0

]]></send>
<recv request="CANCEL"/>
<send><![CDATA[
SIP/2.0 200 OK
[last_Via:]
[last_From:]
[last_To:];tag=[pid]callee[call_number]
[last_Call-ID:]
[last_CSeq:]
Content-Length: 0

]]></send>
<send><![CDATA[
SIP/2.0 487 Request Terminated
[last_Via:]
[last_From:]
[last_To:];tag=[pid]callee[call_number]
[last_Call-ID:]
CSeq: [\$cseq] INVITE
Content-Length: 0

]]></send>
<recv request="ACK"/>
</scenario>
XML
(cd "$data" && exec sipp -sf "$callee.xml" -i 127.0.0.1 -p "$callee_port" -m 1 -nostdin -timeout 60s -timeout_error \
  -trace_msg -message_file "$callee-messages.log" -trace_logs -log_file "$callee-actions.log" \
  -trace_err -error_file "$callee-errors.log" >"$callee.log" 2>&1) &
callee_pid=$!
others+=($callee_pid)

# The ringback the four-wire station hears: 2 s of 425 Hz, repeated by
# crossbar every 6 s (2 s on, 4 s off).
sounds="$data/crossbar/Sound Files"
mkdir -p "$sounds"
command -v sox >/dev/null || fail "sox is missing (scripts/deps)"
sox -n -r 8000 -c 1 -b 16 -e signed-integer "$sounds/Ringing.wav" synth 2 sine 425 vol 0.5 ||
  fail "cannot make the ringback file"

port="$(free_port)"
audio_port="$(free_port)"
sip_port="$(free_port)"
mkdir -p "$data/crossbar"
cat >"$data/crossbar/SystemConfiguration.txt" <<CONFIG
[FILE_INFORMATION]
FILE_VERSION = 5
[SYSTEM_SETTINGS]
$(quiet_ports)
IP_PORT_FOR_PRIMARY_SERVER_DATA = $port
IP_PORT_FOR_PRIMARY_SERVER_AUDIO = $audio_port
IP_PORT_FOR_PRIMARY_SERVER_SIP = $sip_port
AUDIO_MIX_SAMPLE_RATE_IN_HZ = 8000
AUDIO_OUTPUT_LEVEL_GAIN_STEP = 0
IP_ADDRESS_OF_INTERFACE_FOR_TELEX_TIF_MASTER = 127.0.0.1
IP_ADDRESS_FOR_TELEX_TIF_MASTER = 127.0.0.1
IP_PORT_FOR_TELEX_TIF_MASTER_DATA = $mc_port
IP_ADDRESS_OF_INTERFACE_FOR_TELEX_TRUNK_MASTER = 127.0.0.1
IP_ADDRESS_FOR_TELEX_TRUNK_MASTER = 127.0.0.1
IP_PORT_FOR_TELEX_TRUNK_MASTER_DATA = $tm_port
[ORUN_CLIENT_DEFAULTS]
AUDIO_CODEC = 0
AUDIO_ENCODE_SAMPLE_RATE_IN_HZ = 8000
AUDIO_FRAMES_PER_PACKET = 1
AUDIO_AGC_ENABLE = OFF
[wire]
LABEL_ID = 10001
LABEL_CATEGORY = ORUN_CLIENT
LABEL_INDEX = 4
LABEL_TYPE = PTX_FOUR_WIRE_INTERFACE
SELECTOR_NAME = "Wire"
LOGIN_NAME = "wire"
LOGIN_PASSWORD = "w"
[line]
LABEL_ID = 10002
LABEL_CATEGORY = ORUN_CLIENT
LABEL_INDEX = 5
LABEL_TYPE = SIP_DIRECT_IP_TRUNK
SELECTOR_NAME = "Line"
DESCRIPTION = "ABC"
LOGIN_NAME = "line"
LOGIN_PASSWORD = "l"
SIP_OUTBOUND_SESSION_ACTIVATION = ON_TALK_SELECTOR_ACTIVATION
SIP_TARGET_PRIMARY_HOST = "127.0.0.1:$callee_port"
ASSOCIATED_FOURWIRE = wire
RTS_ALPHA_FUNCTION_TYPE = 0
RTS_ALPHA_FUNCTION_INDEX = 7
[EOF]
CONFIG

ORUN_HEADLESS=1 ORUN_DATA_DIR="$data/crossbar" "$crossbar" >"$out" 2>"$data/stderr.txt" &
pid=$!
wait_crossbar_ready

# The line's four-wire client: a station with UDP audio, online.
trap '' PIPE
mkfifo "$data/wire.in"
"$station" --port "$port" --name wire --password w --client-type 50 --audio --stay --timeout-ms 20000 \
  <"$data/wire.in" >"$wire" 2>&1 &
others+=($!)
exec 7>"$data/wire.in"
wait_line "$wire" '^ready for commands'
echo status >&7

# Both links come up over the one task.
wait_line "$tm" '^link up'
echo "expect 1A 01 06" >&6
wait_line "$tm" '^expect 1A 01 06: seen'
wait_line "$mc" '^link up'

expect() {  # the controller's expectation, waited for
  echo "expect $1" >&5
  wait_line "$mc" "^expect $1: "
}
echo "quiet 500" >&5
wait_line "$mc" '^quiet 500 ms: '
echo "send 02 03 00" >&5
echo "send 00 01" >&5
expect "04 08 00 00 07 00 01 01"
expect "00 00 01 00 05"
expect "02 01 00 05 00 41 00 42 00 43 00 20"
expect "01 01 00 05 00"
expect "03 08 07 00"
expect "03 08 07 00"
echo "dial 5 >" >&5
expect "01 01 00 05 02"
echo "dial 5 ?" >&5
expect "01 01 00 05 00"

# A whole number dialled into the seized line: the line calls it at its
# target host, the callee rings, and the four-wire station hears the
# ringback, sample for sample: 2 s of the tone, then again 6 s after it began.
echo "dial 5 >" >&5
expect "01 01 00 05 02"
echo "dial 5 2125551212" >&5
wait_line "$callee-messages.log" '^INVITE sip:2125551212@127\.0\.0\.1'
heard='^heard: [0-9]+ frames, then a stop$'
wait_line "$wire" "$heard"
first_end="$(now_ms)"
save() {  # the station's recording since its last save into $1; its samples into $samples
  echo "save $1" >&7
  wait_line "$wire" "^saved: [0-9]+ samples to $1\$"
  samples="$(sed -n "s|^saved: \([0-9]*\) samples to $1\$|\1|p" "$wire")"
}
save "$data/ringback-1.wav"
first="$samples"
"$wav_check" contains "$data/ringback-1.wav" "$sounds/Ringing.wav" 15200 || fail "the station did not hear the ringback"
[ "$first" -le 16000 ] || fail "the first ringback lasted $first samples, not 2 s"

# The release halfway through the second (it comes 4 s after the first
# ends): the callee's call is cancelled and the tone stops at once.
while [ $(($(now_ms) - first_end)) -lt 5000 ]; do sleep 0.05; done
echo "dial 5 ?" >&5
expect "01 01 00 05 00"
for _ in $(seq 1 200); do [ "$(grep -c -E "$heard" "$wire")" -ge 2 ] && break; sleep 0.1; done
[ "$(grep -c -E "$heard" "$wire")" -ge 2 ] || fail "the second ringback did not stop"
save "$data/ringback-2.wav"
second="$samples"
[ "$second" -gt 0 ] && [ "$second" -lt 16000 ] || fail "the second ringback lasted $second samples: not cut off"
"$wav_check" contains "$data/ringback-2.wav" "$sounds/Ringing.wav" 800 || fail "the second ringback is not the tone"
# From the two ringbacks' starts by the station's clock (this script reads
# its lines late on a busy machine).
starts="$(awk '/^stream: begins at [0-9]+ ms$/ { start = $4 } /^heard: [0-9]+ frames, then a stop$/ { print start }' "$wire")"
period=$(($(sed -n 2p <<<"$starts") - $(sed -n 1p <<<"$starts")))
[ "$period" -ge 5500 ] && [ "$period" -le 6500 ] || fail "the ringback came again after $period ms, not 6 s"
for _ in $(seq 1 100); do kill -0 "$callee_pid" 2>/dev/null || break; sleep 0.1; done
set +e
wait "$callee_pid"
callee_code=$?
set -e
[ "$callee_code" -eq 0 ] || fail "the callee's scenario ended with $callee_code"
grep -q "\[line\]: Dialing 2125551212" "$out" || fail "no activity line for the dialling"

grep -q "NOT SEEN\|: NO$\|link not up" "$mc" && fail "an expectation failed"
grep -q "\[RTS Telephone Interface\]: Connection established with RTS Master Controller" "$out" ||
  fail "no activity line for the connection"

echo quit >&7
exec 5>&- 6>&- 7>&-
stop_crossbar
[ "$exit_code" -eq 0 ] || fail "crossbar exit code $exit_code"
echo "ringback: $((first / 8)) ms, again after $period ms, cut after $((second / 8)) ms"
echo PASS
