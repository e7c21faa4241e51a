#!/usr/bin/env bash
# Two real crossbar processes on one host as a failover pair (own data
# folders and registry roots, distinct ports), watched from outside through
# their data ports, their activity lines and the secondary's registry value:
#   cold start          primary ACTIVE (data port open), secondary STANDBY (2)
#                       with the primary's configuration: its client and its
#                       logo file reach the secondary's saved file and folder
#   primary killed      secondary ACTIVE after the activation delay (3)
#   primary restarted   primary ACTIVE again, secondary (no clients) STANDBY (2)
# Usage: crossbar_failover_pair.sh <crossbar> <activation delay in seconds>
set -euo pipefail
source "$(dirname "$0")/common.sh"
crossbar="$1"
delay="$2"
work="$(mktemp -d "${TMPDIR:-/tmp}/orun-failover-XXXXXX")"
primary_pid=""
secondary_pid=""
pid=""
trap 'kill -KILL $primary_pid $secondary_pid 2>/dev/null || true; rm -rf "$work"' EXIT

fail() {
  echo "FAIL: $*"
  show_pair
  exit 1
}

source "$(dirname "$0")/failover_common.sh"
make_pair_folders
for side in primary secondary; do
  printf '[FILE_INFORMATION]\nFILE_VERSION = 5\n[SYSTEM_SETTINGS]\n%s\n[EOF]\n' "$(pair_settings "$delay")" \
    >"$work/$side/crossbar/SystemConfiguration.txt"
done
# What only the primary has: a client and a logo file.
printf '[USER_INTERFACE_SETTINGS]\nUI_LOGO_FILENAME = logo.png\n[desk1]\nLABEL_ID = 10001\nLABEL_CATEGORY = ORUN_CLIENT\nLABEL_INDEX = 0\nLABEL_TYPE = DSK_DESKTOP_PANEL\nSELECTOR_NAME = "Desk One"\nLOGIN_NAME = "desk1"\nLOGIN_PASSWORD = "first"\n[EOF]\n' |
  sed -i -e '/^\[EOF\]$/{r /dev/stdin' -e 'd}' "$work/primary/crossbar/SystemConfiguration.txt"
mkdir -p "$work/primary/crossbar/Graphics Files"
head -c 3000 /dev/urandom >"$work/primary/crossbar/Graphics Files/logo.png"

# The secondary's debug log (UTF-16) says it has seen the primary's status as ACTIVE.
remote_seen_active() {
  grep -q -F "Remote Server State ... UNCONFIGURED -> ACTIVE" <(cat "$work/secondary/crossbar/Debug Logs/"*.txt 2>/dev/null | iconv -f UTF-16LE -t UTF-8 2>/dev/null)
}

# Cold start: the secondary listens first, then the primary links to it.
start secondary
wait_for 20 "secondary failover port listening" port_open "$failover_port"
start primary
wait_for 20 "primary data port open" port_open "$primary_data"
wait_for 20 "secondary standing by" state_is 2
# Killing the primary before its first ACTIVE status reached the secondary
# would test a different case (a primary lost while still unconfigured).
wait_for 20 "secondary saw the primary active" remote_seen_active
has_line secondary "[Failover]: Connection established with Primary Server" || fail "no link at the secondary"
has_line primary "[Failover]: Connection established with Secondary Server" || fail "no link at the primary"
port_open "$secondary_data" && fail "a standing-by secondary serves its data port"
# The copy: the secondary saves the primary's client (after its save delay)
# and fetches the logo the settings name.
copied_config() {
  grep -q 'LOGIN_NAME *= *"desk1"' <(iconv -f UTF-16LE -t UTF-8 "$work/secondary/crossbar/SystemConfiguration.txt" 2>/dev/null)
}
wait_for 20 "the primary's logo at the secondary" copied_logo
wait_for 30 "the primary's client in the secondary's file" copied_config

# The primary dies: after the delay the secondary serves.
kill -KILL "$primary_pid"
wait "$primary_pid" 2>/dev/null || true
primary_pid=""
killed_at=$(date +%s%N)
wait_for $((delay + 20)) "secondary active after the primary was killed" \
  has_line secondary "[Failover]: Local Server Activating / No Remote Server."
activated_ms=$((($(date +%s%N) - killed_at) / 1000000))
[ "$activated_ms" -ge $((delay * 1000 - 200)) ] || fail "secondary active after $activated_ms ms, before the $delay s delay"
wait_for 20 "secondary's registry value 3" state_is 3
wait_for 20 "secondary data port open" port_open "$secondary_data"

# The primary returns while the secondary has no clients: the primary serves
# again and the secondary stands by.
start primary
wait_for 30 "primary serving again" has_line primary "Server configuration file:" 2
wait_for 20 "primary data port open again" port_open "$primary_data"
wait_for 20 "secondary standing by again" state_is 2
has_line secondary "[Failover]: Local Server Deactivating / Remote Server Active" || fail "no deactivation line"
wait_for 20 "secondary data port closed" bash -c "! (exec 3<>/dev/tcp/127.0.0.1/$secondary_data) 2>/dev/null"

stop_pair
echo "failover pair (activation delay $delay s): cold start, take-over and return as expected"
