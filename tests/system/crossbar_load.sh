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
# ORUN_LOAD_BUSY_PERCENT (a test's: the harness's --busy-percent) has the
# harness's threads fill their cores; unless told otherwise it then gets
# one core of its own, the last this script may use, and Crossbar the
# others. With ORUN_LOAD_CPU_SAMPLES (the cpu_samples helper) Crossbar's
# processor time is also sampled from outside the harness, and the run
# passes only when the harness refused its figure with a reason (exit code
# 6) or gave one within 10 % of the samples over the stretch it read.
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
if [ -n "${ORUN_LOAD_BUSY_PERCENT:-}" ] && [ -z "${ORUN_LOAD_CPUS:-}" ]; then
  # This process's cores (a list such as 0-3,6), one number each.
  read -r -a allowed <<<"$(taskset -cp $$ | sed 's/.*: //' | awk -F, '{
    for (i = 1; i <= NF; i++) { n = split($i, r, "-"); for (c = r[1]; c <= (n == 2 ? r[2] : r[1]); c++) printf "%d ", c } }')"
  if [ "${#allowed[@]}" -lt 2 ]; then
    echo "SKIP: a harness that fills its core needs another for Crossbar"
    exit 77
  fi
  ORUN_LOAD_CPUS="${allowed[-1]}"
  ORUN_CROSSBAR_CPUS="$(IFS=,; echo "${allowed[*]:0:${#allowed[@]}-1}")"
fi
echo "cores: crossbar ${ORUN_CROSSBAR_CPUS:-any of $cores}, harness ${ORUN_LOAD_CPUS:-any of $cores}"
if [ -n "${ORUN_LOAD_RTPRIO:-}" ] && ! chrt -f "$ORUN_LOAD_RTPRIO" true 2>/dev/null; then
  echo "SKIP: the real-time class is not permitted here"
  exit 77
fi
pin() { if [ -n "$1" ]; then echo taskset -c "$1"; fi; }
realtime() { if [ -n "$1" ]; then echo chrt -f "$1"; fi; }
# taskset execs the program, so $! is Crossbar's own pid.
ORUN_HEADLESS=1 ORUN_DATA_DIR="$data/crossbar" $(pin "${ORUN_CROSSBAR_CPUS:-}") "$crossbar" >"$out" 2>"$data/stderr.txt" &
pid=$!
wait_crossbar_ready
sampler=""
if [ -n "${ORUN_LOAD_CPU_SAMPLES:-}" ]; then
  # On Crossbar's cores: a harness filling its own cannot hold the sampler back.
  $(pin "${ORUN_CROSSBAR_CPUS:-}") "$ORUN_LOAD_CPU_SAMPLES" "$pid" >"$data/cpu-samples.txt" &
  sampler=$!
fi

set +e
$(realtime "${ORUN_LOAD_RTPRIO:-}") $(pin "${ORUN_LOAD_CPUS:-}") "$load" run --port "$port" --stations "$stations" --seconds "$seconds" --mode "$mode" --crossbar-pid "$pid" \
  ${ORUN_LOAD_CLOCK_PPM:+--clock-ppm "$ORUN_LOAD_CLOCK_PPM"} \
  --status-per-second "${ORUN_LOAD_STATUS_PER_SECOND:-1}" --listeners "${ORUN_LOAD_LISTENERS:-0}" \
  ${ORUN_LOAD_MAX_LOST_PERCENT:+--max-lost-percent "$ORUN_LOAD_MAX_LOST_PERCENT"} \
  ${ORUN_LOAD_MAX_P99_MS:+--max-p99-ms "$ORUN_LOAD_MAX_P99_MS"} \
  ${ORUN_LOAD_BUSY_PERCENT:+--busy-percent "$ORUN_LOAD_BUSY_PERCENT"} \
  >"$data/report.txt" 2>"$data/load-err.txt"
code=$?
set -e
cat "$data/report.txt"
if [ -n "$sampler" ]; then
  kill "$sampler" 2>/dev/null || true
  wait "$sampler" 2>/dev/null || true
  if [ "$code" -eq 6 ]; then
    grep -q "^error: processor time not measured over the stretch asked: ." "$data/report.txt" ||
      fail "exit code 6 without its reason"
    echo "the harness refused its processor figure, with its reason"
    code=0
  else
    # "crossbar cpu: C cores, ..., over S s read (monotonic clock A to B s)"
    read -r cores from until < <(sed -n 's/^crossbar cpu: \([0-9.]*\) cores,.*(monotonic clock \([0-9.]*\) to \([0-9.]*\) s)$/\1 \2 \3/p' "$data/report.txt") || true
    [ -n "${until:-}" ] || fail "no processor figure and no refusal"
    if [ "${ORUN_LOAD_BUSY_PERCENT:-0}" -ge 90 ]; then
      grep -q "^warning: the harness fell behind" "$data/report.txt" || fail "the harness filled its cores and did not say so"
    fi
    # The samples' processor time at each end, by linear interpolation
    # between the reads on either side of it.
    sampled="$(awk -v from="$from" -v until="$until" '
      function at(t,   i) {
        for (i = 2; i <= n; i++) if (ts[i] >= t) return cpu[i - 1] + (cpu[i] - cpu[i - 1]) * (t - ts[i - 1]) / (ts[i] - ts[i - 1]);
        return -1
      }
      { n++; ts[n] = $1; cpu[n] = $2 }
      END {
        if (n < 2 || ts[1] > from || ts[n] < until) { print "none"; exit }
        printf "%.4f\n", (at(until) - at(from)) / (until - from)
      }' "$data/cpu-samples.txt")"
    [ "$sampled" != none ] || fail "the samples do not cover the stretch $from to $until s"
    echo "crossbar cpu by the samples over the same stretch: $sampled cores (the harness: $cores)"
    awk -v a="$cores" -v b="$sampled" 'BEGIN { d = a - b; if (d < 0) d = -d; exit !(b > 0 && d <= 0.1 * b) }' ||
      fail "the harness's figure $cores is not within 10 % of the sampled $sampled cores"
  fi
fi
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
