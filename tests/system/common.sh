# Steps shared by the system tests; sourced, not run. Each test defines
# fail() and sets pid to the crossbar it started.

# A TCP port on 127.0.0.1 that nothing answers on; prints it, or fails.
free_port() {
  local candidate
  for _ in $(seq 1 50); do
    candidate="$(shuf -i 20000-60000 -n 1)"
    if ! (exec 3<>"/dev/tcp/127.0.0.1/$candidate") 2>/dev/null; then echo "$candidate"; return 0; fi
  done
  echo "FAIL: no free port" >&2
  return 1
}

# Waits up to 10 s for crossbar to end by itself and sets exit_code; clears
# pid so the EXIT trap does not kill a reused number. what names the
# situation in the failure message.
wait_crossbar_end() {
  local what="$1"
  for _ in $(seq 1 100); do
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
  done
  kill -0 "$pid" 2>/dev/null && fail "crossbar still running $what"
  set +e
  wait "$pid"
  exit_code=$?
  set -e
  pid=""
}

# Sends SIGINT to crossbar and waits for it to end (sets exit_code).
stop_crossbar() {
  kill -INT "$pid"
  wait_crossbar_end "10 s after SIGINT"
}

# Waits up to 10 s for crossbar's start-up lines in $out and for its data
# port ($port) to accept a connection; fails when crossbar ends first.
wait_crossbar_ready() {
  for _ in $(seq 1 100); do
    grep -q "Server configuration file:" "$out" && break
    kill -0 "$pid" 2>/dev/null || fail "crossbar ended before it was running"
    sleep 0.1
  done
  grep -q "Server configuration file:" "$out" || fail "no start-up lines within 10 s"
  for _ in $(seq 1 100); do
    (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null && return 0
    sleep 0.1
  done
  fail "the data port $port did not open within 10 s"
}
