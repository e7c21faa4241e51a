#!/usr/bin/env bash
# Crossbar's processor time for SIP labels, idle and in calls, with SIPp as
# the devices and callers. A configuration from `orun-load config` of LABELS
# SIP labels: CALLS direct IP trunks (PCMU, in pairs that hear each other
# by forced listens) and LABELS - CALLS softphones. Once every trunk's client has
# registered, SIPp registers a device for every softphone (one hour), and
# once every label is logged in Crossbar's processor time is counted over
# SECONDS; then SIPp calls every trunk at once, streaming PCMU (a 440 Hz
# tone, looped) into each call, and once every call is up with audio both
# ways (each trunk hears its partner's caller, so its client sends what it
# hears), the time is counted again over SECONDS. Then SIGINT stops
# Crossbar, whose clients end their calls with a BYE. The report gives each
# share of one core (/proc/PID/stat), per idle label and per call.
#   tools/sipload/sipload.sh CROSSBAR ORUN_LOAD [LABELS [CALLS [SECONDS]]]
# Short mode (CI): 20 10 2, the defaults. Full mode, by hand:
#   ORUN_CROSSBAR_CPUS=0-1 ORUN_SIPP_CPUS=2-7 tools/sipload/sipload.sh \
#     build/crossbar/crossbar build/tools/load/orun-load 1000 200 60
# ORUN_CROSSBAR_CPUS and ORUN_SIPP_CPUS (taskset lists) keep Crossbar and
# SIPp on cores of their own.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
source "$here/../../tests/system/common.sh"
crossbar="$1"
load="$2"
labels="${3:-20}"
calls="${4:-10}"
seconds="${5:-2}"
devices=$((labels - calls))
[ "$calls" -ge 1 ] && [ "$devices" -ge 0 ] || { echo "FAIL: CALLS must be from 1 to LABELS"; exit 1; }
data="$(mktemp -d "${TMPDIR:-/tmp}/orun-sipload-XXXXXX")"
pid=""
sipp_pid=""
cleanup() {
  for p in $sipp_pid $pid; do kill -KILL "$p" 2>/dev/null || true; done
  rm -rf "$data"
}
trap cleanup EXIT
out="$data/stdout.txt"

fail() {
  echo "FAIL: $*"
  for log in "$data"/*.log "$data"/*errors*; do [ -f "$log" ] && { echo "--- $log"; tail -n 30 "$log"; }; done
  echo "--- crossbar stdout"; tail -n 40 "$out" 2>/dev/null || true
  exit 1
}

pin() { if [ -n "$1" ]; then echo taskset -c "$1"; fi; }
count() { grep -c -E "$2" "$1" 2>/dev/null || true; }
# Waits up to $4 s for $3 lines matching $2 in file $1.
wait_count() {
  local deadline=$((SECONDS + $4))
  while [ "$(count "$1" "$2")" -lt "$3" ]; do
    [ "$SECONDS" -lt "$deadline" ] || fail "$(count "$1" "$2") of $3 lines \"$2\" within $4 s"
    kill -0 "$pid" 2>/dev/null || fail "crossbar ended"
    sleep 0.2
  done
}
# Bounds that grow with the run (a label or call takes well under 50 ms),
# generous for a busy 2-core machine: every wait ends as soon as it can.
bound=$((30 + labels / 20))

port="$(free_port)"
http="$(free_port)"
sip_port="$(free_port)"
# The calls' RTP ports count up from here, below the ports the system tests
# pick at random (20000 and up) and the ephemeral range: a port picked at
# random for each call may be taken by the time its session binds it.
rtp_base=12000
mkdir -p "$data/crossbar"
"$load" config --stations 0 --port "$port" --audio-port "$(free_port)" --sip-port "$sip_port" \
  --sip-devices "$devices" --sip-trunks "$calls" --rtp-port-base "$rtp_base" --web-port "$http" >"$data/crossbar/SystemConfiguration.txt" ||
  fail "no configuration"
add_quiet_ports "$data/crossbar/SystemConfiguration.txt"
{ echo SEQUENTIAL; for i in $(seq 1 "$devices"); do printf 'sp%04d;\n' "$i"; done; } >"$data/devices.csv"
{ echo SEQUENTIAL; for i in $(seq 1 "$calls"); do printf 'tr%04d;\n' "$i"; done; } >"$data/trunks.csv"
cp "$here/register.xml" "$here/call.xml" "$data/"
sox -n -r 8000 -c 1 -e u-law -t raw "$data/tone.ulaw" synth 1 sine 440 || fail "sox made no tone"

# taskset execs the program, so $! is Crossbar's own pid.
ORUN_HEADLESS=1 ORUN_DATA_DIR="$data/crossbar" $(pin "${ORUN_CROSSBAR_CPUS:-}") "$crossbar" >"$out" 2>"$data/stderr.log" &
pid=$!
echo "crossbar pid $pid, folder $data"
wait_crossbar_ready
wait_line "$out" "Server ready for SIP connections \.\.\.  IP Address: [0-9.]+:$sip_port"
sip_host="$(sed -n "s/.*Server ready for SIP connections \.\.\.  IP Address: \([0-9.]*\):$sip_port.*/\1/p" "$out")"
wait_count "$out" "SIP Direct IP Trunk ready for session activation" "$calls" "$bound"

# $1: scenario; $2: injection file; further arguments to SIPp. In the background ($sipp_pid).
start_sipp() {
  local scenario="$1" injection="$2"
  shift 2
  (cd "$data" && exec $(pin "${ORUN_SIPP_CPUS:-}") sipp "$sip_host:$sip_port" -sf "$scenario" -inf "$injection" \
    -i 127.0.0.1 -p "$(free_port)" -nostdin -trace_err -trace_screen "$@" >"$data/sipp-$scenario.log" 2>&1) &
  sipp_pid=$!
}
# Waits up to $1 s for SIPp to end; fails unless every call succeeded.
wait_sipp() {
  local deadline=$((SECONDS + $1)) code=0
  while kill -0 "$sipp_pid" 2>/dev/null; do
    [ "$SECONDS" -lt "$deadline" ] || fail "SIPp still running after $1 s ($(count "$out" "SIP Client Session Deactivation") calls ended by crossbar)"
    sleep 0.2
  done
  wait "$sipp_pid" || code=$?
  sipp_pid=""
  [ "$code" -eq 0 ] || fail "SIPp exit code $code"
}

if [ "$devices" -gt 0 ]; then
  start_sipp register.xml devices.csv -m "$devices" -l "$devices" -r 200 -timeout "${bound}s" -timeout_error
  wait_sipp "$bound"
fi
wait_count "$out" "SIP Client ready for session activation" "$devices" "$bound"

api="http://127.0.0.1:$http/api/v1"
code="$(curl -sS --max-time 20 -o "$data/login.json" -w '%{http_code}' -X POST \
  --data-binary '{"LOGIN_NAME":"admin","LOGIN_PASSWORD":"pw"}' "$api/authentication")"
[ "$code" = 200 ] || fail "administrator login: $code"
token="$(sed -n 's/.*"ACCESS_TOKEN":"\([0-9a-f]*\)".*/\1/p' "$data/login.json")"
# The value of a system status entry ($1), such as "3 of 4".
status() {
  curl -sS --max-time 20 -H "Authorization: Bearer $token" "$api/status/system" | tr -d '\n' |
    sed -n "s/.*\"$1\":{\"TEXT\":\"\([^\"]*\)\".*/\1/p"
}
# Waits up to $3 s for status entry $1 to read $2.
wait_status() {
  local deadline=$((SECONDS + $3))
  until [ "$(status "$1")" = "$2" ]; do
    [ "$SECONDS" -lt "$deadline" ] || fail "$1 is \"$(status "$1")\", not \"$2\", after $3 s"
    sleep 0.2
  done
}
# Every label's client registered and its session logged in.
wait_status ACTIVE_CONNECTIONS "$labels of $labels" "$bound"

ticks_per_second="$(getconf CLK_TCK)"
cpu_ticks() { awk '{ n = index($0, ") "); split(substr($0, n + 2), f, " "); print f[12] + f[13] }' "/proc/$pid/stat"; }
# Counts Crossbar's processor time over $seconds; sets share (% of one core).
measure() {
  local t0 c0 t1 c1
  t0="$(date +%s.%N)"; c0="$(cpu_ticks)"
  sleep "$seconds"
  t1="$(date +%s.%N)"; c1="$(cpu_ticks)"
  share="$(awk -v a="$c0" -v b="$c1" -v s="$t0" -v e="$t1" -v hz="$ticks_per_second" \
    'BEGIN { printf "%.2f", 100 * (b - a) / hz / (e - s) }')"
}

load_before="$(cut -d' ' -f1-3 /proc/loadavg)"
echo "every label registered and logged in: counting $seconds s"
measure
idle_share="$share"

start_sipp call.xml trunks.csv -m "$calls" -l "$calls" -r 100 -mi 127.0.0.1 -mp "$(free_port)" \
  -timeout "$((seconds + 3 * bound))s" -timeout_error
wait_count "$out" "SIP Client Session Activation \.\.\.  Selected Codec: G\.711 u-Law PCM @ 8 KHz" "$calls" "$bound"
# RTP both ways: every trunk's receive ring plays (its caller's tone) and its send ring (its partner's).
wait_status ACTIVE_AUDIO_INPUTS "$calls" "$bound"
wait_status ACTIVE_AUDIO_OUTPUTS "$calls" "$bound"
echo "every call up with audio both ways: counting $seconds s"
measure
call_share="$share"
ended="$(count "$out" "SIP Client Session Deactivation")"
[ "$ended" -eq 0 ] || fail "$ended calls ended before the window did"
load_after="$(cut -d' ' -f1-3 /proc/loadavg)"

# The figures first: the stop below is checked after them.
awk -v labels="$labels" -v devices="$devices" -v calls="$calls" -v s="$seconds" -v idle="$idle_share" \
  -v busy="$call_share" -v before="$load_before" -v after="$load_after" 'BEGIN {
  per_core = (busy > 0) ? 100 * calls / busy : 0
  printf "%d SIP labels (%d softphones registered by SIPp, %d direct IP trunks), %d PCMU calls, %d s windows\n",
         labels, devices, calls, calls, s
  printf "idle, every label registered: %.2f %% of one core (%.4f %% a label)\n", idle, idle / labels
  printf "%d calls, RTP both ways: %.2f %% of one core (%.3f %% a call, %.3f %% above idle; %.0f calls a core)\n",
         calls, busy, busy / calls, (busy - idle) / calls, per_core
  printf "load average before and after: %s / %s\n", before, after
}'

# Crossbar stops in order with every client in a call: each call ends with a BYE.
kill -INT "$pid"
deadline=$((SECONDS + bound))
while kill -0 "$pid" 2>/dev/null; do
  [ "$SECONDS" -lt "$deadline" ] || fail "crossbar still running $bound s after SIGINT"
  sleep 0.2
done
exit_code=0
wait "$pid" || exit_code=$?
pid=""
[ "$exit_code" -eq 0 ] || fail "crossbar exit code $exit_code after SIGINT"
wait_sipp "$bound"

echo PASS
