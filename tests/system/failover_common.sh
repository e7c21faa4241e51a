# Shared by the failover system tests: a pair of crossbar processes on one
# host, each in $work/<side> with its own data folder and registry roots and
# ports of its own, and the checks both tests make from outside. Source it
# after common.sh, with $crossbar, $work and fail() set.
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
copied_logo() { cmp -s "$work/primary/crossbar/Graphics Files/logo.png" "$work/secondary/crossbar/Graphics Files/logo.png"; }
