#!/usr/bin/env bash
# The load harness against a real Crossbar: a generated configuration of N
# panels in groups of ten, N stations of orun-load logged in; in audio mode
# each proves its path and talks to and hears the nine others of its group,
# in control mode each only sends its status reports; for S seconds.
# Passes when every station ran to the end (and, in audio mode, markers were
# heard); the report goes to the test output.
#   crossbar_load.sh CROSSBAR ORUN_LOAD [N [S [audio|control|idle [CODEC [RATE [MIX_RATE]]]]]]
# ORUN_CROSSBAR_CPUS and ORUN_LOAD_CPUS (taskset lists such as 0-1 and 2-7;
# by default those on a machine of six cores or more, none on a smaller one)
# keep Crossbar and the harness on cores of their own; the harness runs one
# thread per core it is given, and says when it fell behind. ORUN_LOAD_RTPRIO (such as
# 10) runs the harness in the real-time class at that priority, so builds
# sharing its cores do not make it late (a niceness of -10 was not enough:
# its threads still waited hundreds of milliseconds behind compilers).
# ORUN_LOAD_CLOCK_PPM sets how far the stations' clocks may run off
# (the harness's --clock-ppm; 0: every station on the server's clock).
# ORUN_LOAD_STATUS_PER_SECOND (default 1) is each station's status reports a
# second (--status-per-second): 200 over 1,000 stations is 200 k a second.
# ORUN_LOAD_LISTENERS (default 0) follows each group of ten talkers with that
# many stations that only listen to them (--listeners; N counts them too):
# a group's listeners share one mix.
# ORUN_LOAD_MAX_LOST_PERCENT and ORUN_LOAD_MAX_P99_MS bound the run (the
# harness's --max-lost-percent and --max-p99-ms): past either it fails.
set -euo pipefail
source "$(dirname "$0")/common.sh"
crossbar="$1"
load="$2"
stations="${3:-50}"
seconds="${4:-10}"
mode="${5:-audio}"
codec="${6:-9}"
rate="${7:-32000}"
mix_rate="${8:-$rate}"
data="$(mktemp -d "${TMPDIR:-/tmp}/orun-system-XXXXXX")"
pid=""
trap '[ -n "$pid" ] && kill -KILL "$pid" 2>/dev/null; rm -rf "$data"' EXIT
out="$data/stdout.txt"

fail() {
  echo "FAIL: $*"
  echo "--- report"; cat "$data/report.txt" 2>/dev/null || true
  echo "--- harness stderr"; head -50 "$data/load-err.txt" 2>/dev/null || true
  echo "--- crossbar stderr"; tail -50 "$data/stderr.txt"
  exit 1
}

port="$(free_port)"
audio_port="$(free_port)"
mkdir -p "$data/crossbar"
"$load" config --stations "$stations" --port "$port" --audio-port "$audio_port" --codec "$codec" --rate "$rate" --mix-rate "$mix_rate" \
  --listeners "${ORUN_LOAD_LISTENERS:-0}" >"$data/crossbar/SystemConfiguration.txt" ||
  fail "no configuration"
add_quiet_ports "$data/crossbar/SystemConfiguration.txt"

# A figure is Crossbar's only when the harness neither shares its cores nor
# runs out of its own: on a machine of six cores or more (none held back
# from this process), unless told otherwise, Crossbar gets cores 0-1 and the
# harness the rest.
cores="$(nproc)"
if [ -z "${ORUN_CROSSBAR_CPUS+x}${ORUN_LOAD_CPUS+x}" ] && [ "$cores" -ge 6 ] && [ "$cores" -eq "$(nproc --all)" ]; then
  ORUN_CROSSBAR_CPUS=0-1
  ORUN_LOAD_CPUS="2-$((cores - 1))"
fi
echo "cores: crossbar ${ORUN_CROSSBAR_CPUS:-any of $cores}, harness ${ORUN_LOAD_CPUS:-any of $cores}"
pin() { if [ -n "$1" ]; then echo taskset -c "$1"; fi; }
realtime() { if [ -n "$1" ]; then echo chrt -f "$1"; fi; }
# taskset execs the program, so $! is Crossbar's own pid.
ORUN_HEADLESS=1 ORUN_DATA_DIR="$data/crossbar" $(pin "${ORUN_CROSSBAR_CPUS:-}") "$crossbar" >"$out" 2>"$data/stderr.txt" &
pid=$!
wait_crossbar_ready

set +e
$(realtime "${ORUN_LOAD_RTPRIO:-}") $(pin "${ORUN_LOAD_CPUS:-}") "$load" run --port "$port" --stations "$stations" --seconds "$seconds" --mode "$mode" --crossbar-pid "$pid" \
  ${ORUN_LOAD_CLOCK_PPM:+--clock-ppm "$ORUN_LOAD_CLOCK_PPM"} \
  --status-per-second "${ORUN_LOAD_STATUS_PER_SECOND:-1}" --listeners "${ORUN_LOAD_LISTENERS:-0}" \
  ${ORUN_LOAD_MAX_LOST_PERCENT:+--max-lost-percent "$ORUN_LOAD_MAX_LOST_PERCENT"} \
  ${ORUN_LOAD_MAX_P99_MS:+--max-p99-ms "$ORUN_LOAD_MAX_P99_MS"} \
  >"$data/report.txt" 2>"$data/load-err.txt"
code=$?
set -e
cat "$data/report.txt"
[ "$code" -eq 0 ] || fail "orun-load exit code $code"
if [ "$mode" = audio ]; then
  markers="$(sed -n 's/.* over \([0-9]*\) markers.*$/\1/p' "$data/report.txt")"
  [ -n "$markers" ] && [ "$markers" -gt 0 ] || fail "no marker was heard"
fi

stop_crossbar
# Crossbar's last audio activity lines: what its path dropped, and where.
echo "--- crossbar's last audio activity"
# (the log is UTF-16)
cat "$data/crossbar/Activity Logs/"* 2>/dev/null | tr -d '\000' | grep -E "Audio (path|buffers|mixer|send):" | tail -4 || true
[ "$exit_code" -eq 0 ] || fail "crossbar exit code $exit_code after SIGINT"
