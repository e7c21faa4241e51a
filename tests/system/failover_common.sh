# Shared by the failover system tests: a pair of crossbar processes on one
# host, each in $work/<side> with its own data folder and registry roots and
# ports of its own, and the checks the tests make from outside. Source it
# after common.sh, with $crossbar and $work set; define fail() before a step runs.
primary_data="$(free_port)"; primary_audio="$(free_port)"
secondary_data="$(free_port)"; secondary_audio="$(free_port)"
failover_port="$(free_port)"

# The [SYSTEM_SETTINGS] lines of both sides (each uses its own role's
# ports; the secondary's file names its primary, so its failover port admits
# it). $1: the activation delay in seconds.
pair_settings() {
  printf '%s\n' "IP_ADDRESS_FOR_PRIMARY_SERVER = 127.0.0.1" \
    "IP_PORT_FOR_PRIMARY_SERVER_DATA = $primary_data" "IP_PORT_FOR_PRIMARY_SERVER_AUDIO = $primary_audio" \
    "IP_ADDRESS_FOR_SECONDARY_SERVER = 127.0.0.1" \
    "IP_PORT_FOR_SECONDARY_SERVER_DATA = $secondary_data" "IP_PORT_FOR_SECONDARY_SERVER_AUDIO = $secondary_audio" \
    "IP_PORT_FOR_FAILOVER_DATA = $failover_port" "FAILOVER_ACTIVATION_DELAY = $1"
  quiet_ports
}

# Both sides' folders; the secondary's role, address and failover port are its registry's.
make_pair_folders() {
  for side in primary secondary; do
    mkdir -p "$work/$side/crossbar" "$work/$side/system" "$work/$side/user"
  done
  cat >"$work/secondary/system/registry.txt" <<REG
[Software\\Pelliton\\Crossbar\\Default]
"FailoverLocalServerState"=dword:00000001
"IpPortForFailover"=dword:$(printf '%08x' "$failover_port")
"IpAddressForLocalServer"="127.0.0.1"
REG
}

# start <side>: sets <side>_pid.
start() {
  local side="$1"
  ORUN_HEADLESS=1 ORUN_DATA_DIR="$work/$side/crossbar" ORUN_SYSTEM_DIR="$work/$side/system" \
    ORUN_USER_DIR="$work/$side/user" "$crossbar" >>"$work/$side/stdout.txt" 2>>"$work/$side/stderr.txt" &
  eval "${side}_pid=$!"
}
port_open() { (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null; }
port_closed() { ! port_open "$1"; }
stored_state() { grep -io '"FailoverLocalServerState"=dword:[0-9a-f]*' "$work/secondary/system/registry.txt" | tail -c 2; }
state_is() { [ "$(stored_state)" = "$1" ]; }
# wait_for <seconds> <description> <command...>
wait_for() {
  local seconds="$1" what="$2"
  shift 2
  for _ in $(seq 1 $((seconds * 10))); do
    "$@" && return 0
    sleep 0.1
  done
  fail "$what (within $seconds s)"
}
lines() { grep -c -F "$2" "$work/$1/stdout.txt" || true; }
has_line() { [ "$(lines "$1" "$2")" -ge "${3:-1}" ]; }
# The side's configuration file as UTF-8 text without carriage returns, one
# blank on each side of "=" (crossbar saves UTF-16LE; a file it never
# rewrote is the test's own UTF-8).
saved_configuration() {
  local file="$work/$1/crossbar/SystemConfiguration.txt"
  if [ "$(head -c 2 "$file" | od -An -tx1 | tr -d ' ')" = fffe ]; then iconv -f UTF-16LE -t UTF-8 "$file"; else cat "$file"; fi |
    tr -d '\r' | sed 's/ *= / = /'
}
# Milliseconds from the side's last activation (its local state becoming
# ACTIVE) to its data port opening, by the times of its own debug log: what
# the server took, whatever the load on the test's own polling.
activation_to_port_ms() {
  cat "$work/$1/crossbar/Debug Logs/"*.txt 2>/dev/null | iconv -f UTF-16LE -t UTF-8 2>/dev/null |
    awk -F' - ' '
      function ms(stamp,  t) { split(substr(stamp, 12), t, /[:.]/); return ((t[1] * 60 + t[2]) * 60 + t[3]) * 1000 + t[4] }
      /\[Failover\]: Local Server State \.\.\. [A-Z]+ -> ACTIVE/ { active = ms($1); open = -1 }
      /data port [0-9]+ open/ { if (open < 0) open = ms($1) }
      END { if (open >= 0) print open - active; else print 999999 }'
}
copied_logo() { cmp -s "$work/primary/crossbar/Graphics Files/logo.png" "$work/secondary/crossbar/Graphics Files/logo.png"; }
# What both sides wrote, for a failure's message (the activity report's
# audio lines left out).
show_pair() {
  for side in primary secondary; do
    echo "--- $side stdout"; grep -v '^.* - Audio ' "$work/$side/stdout.txt" 2>/dev/null || true
    echo "--- $side registry"; cat "$work/$side/system/registry.txt" 2>/dev/null || true
    echo "--- $side stderr"; tail -5 "$work/$side/stderr.txt" 2>/dev/null || true
  done
}
# Stops one side (SIGINT), which ends with exit code 0.
stop_side() {
  pid="$(eval echo "\$${1}_pid")"
  stop_crossbar
  [ "$exit_code" -eq 0 ] || fail "$1 exit code $exit_code"
  eval "${1}_pid="
}
# Stops the sides still running (SIGINT), each ending with exit code 0.
stop_pair() {
  for side in secondary primary; do
    pid="$(eval echo "\$${side}_pid")"
    [ -n "$pid" ] || continue
    stop_crossbar
    [ "$exit_code" -eq 0 ] || fail "$side exit code $exit_code"
    eval "${side}_pid="
  done
}
# The stations' output ($work/<name>.txt and <name>-err.txt), for a failure's
# message (the configuration records they echo left out).
show_stations() {
  for who in "$@"; do
    echo "--- $who stdout"; grep -v '^received 20' "$work/$who.txt" 2>/dev/null | tail -80 || true
    echo "--- $who stderr"; cat "$work/$who-err.txt" 2>/dev/null || true
  done
}
# Ends the stations (their <name>_pid) and their command pipes 5 and 6.
end_stations() {
  exec 5>&- 6>&-
  for who in "$@"; do
    local p="${who}_pid"
    kill -KILL "${!p}" 2>/dev/null || true
    wait "${!p}" 2>/dev/null || true
    eval "${who}_pid=''"
  done
}
# The tests with the stations alice and bob beside the pair: their EXIT
# trap (everything still running ended, the folder removed) and their
# failure message.
alice_pid=""
bob_pid=""
end_pair_and_stations() {
  exec 5>&- 6>&- 2>/dev/null || true
  for p in $alice_pid $bob_pid $primary_pid $secondary_pid; do kill -KILL "$p" 2>/dev/null || true; done
  rm -rf "$work"
}
fail_with_stations() {
  echo "FAIL: $*"
  show_pair
  show_stations alice bob
  exit 1
}

# The relay (tcp_relay, $relay) on $relay_port in front of the secondary's
# failover port: commands go to it on descriptor 7 ("cut", "heal",
# "cut-after N"), its lines into $work/relay.txt; sets relay_pid.
start_relay() {
  mkfifo "$work/relay.in"
  "$relay" "$relay_port" "$failover_port" <"$work/relay.in" >"$work/relay.txt" 2>&1 &
  relay_pid=$!
  exec 7>"$work/relay.in"
  wait_for 10 "relay ready" relay_says ready
}
relay_says() { grep -q -x "$1" "$work/relay.txt"; }
