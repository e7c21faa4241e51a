# The speech road's two panels: Crossbar with alice and bob, each an
# orun-station on devices of one private PulseAudio daemon. Sourced after
# common.sh; the script gives crossbar and station and its own `fail`.

# A data folder and registry roots of the test's own, everything started
# in it killed at the end.
start_speech_road_test() {
  data="$(mktemp -d "${TMPDIR:-/tmp}/orun-system-XXXXXX")"
  pid="" alice_pid="" bob_pid="" pulse_pid=""
  trap end_speech_road_test EXIT
  trap '' PIPE
  export ORUN_SYSTEM_DIR="$data/registry/system" ORUN_USER_DIR="$data/registry/user"
  mkdir -p "$ORUN_SYSTEM_DIR" "$ORUN_USER_DIR"
  out="$data/stdout.txt"
}
end_speech_road_test() {
  exec 5>&- 6>&- 2>/dev/null || true
  for p in $alice_pid $bob_pid $pid $pulse_pid; do kill -KILL "$p" 2>/dev/null || true; done
  rm -rf "$data"
}

# expect WHO PATTERN [COUNT]: waits up to 20 s until the station's output
# holds COUNT (default 1) lines matching PATTERN.
expect() {
  local who="$1" pattern="$2" count="${3:-1}"
  for _ in $(seq 1 200); do
    [ "$(count_lines "$data/$who.txt" "$pattern")" -ge "$count" ] && return 0
    kill -0 "$(eval echo "\$${who}_pid")" 2>/dev/null || fail "$who ended before \"$pattern\""
    sleep 0.1
  done
  fail "$who: no line \"$pattern\" (x$count) within 20 s"
}

# Alice and bob logged in to the data port $1 on their own microphones and
# speakers, each following the commands written to its FIFO (alice's on
# descriptor 5, bob's on 6).
start_alice_and_bob() {
  rm -f "$data/alice.in" "$data/bob.in"
  mkfifo "$data/alice.in" "$data/bob.in"
  "$station" --port "$1" --name alice --password a --input-device "Alice Microphone" \
    --output-device "Alice Speaker" --stay --timeout-ms 20000 <"$data/alice.in" >"$data/alice.txt" 2>"$data/alice-err.txt" &
  alice_pid=$!
  exec 5>"$data/alice.in"
  "$station" --port "$1" --name bob --password b --input-device "Bob Microphone" \
    --output-device "Bob Speaker" --stay --timeout-ms 20000 <"$data/bob.in" >"$data/bob.txt" 2>"$data/bob-err.txt" &
  bob_pid=$!
  exec 6>"$data/bob.in"
  expect alice '^ready for commands$'
  expect bob '^ready for commands$'
}
