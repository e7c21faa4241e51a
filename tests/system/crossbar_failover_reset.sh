#!/usr/bin/env bash
# The README's reset of a failover pair's secondary, followed as written:
# with the pair running and the secondary holding the primary's
# configuration, the secondary is stopped, the command the README's "A
# failover pair" section gives is run for its data folder, and it is
# started again. It links with the primary (whose address it kept in its
# registry), receives the configuration whole and stands by; when the
# primary is killed it serves, a desk of the configuration logs in, and it
# does not warn of serving a configuration of its own.
# Usage: crossbar_failover_reset.sh <crossbar> <orun-station> <README.md>
set -euo pipefail
source "$(dirname "$0")/common.sh"
crossbar="$1"
station="$2"
readme="$3"
work="$(mktemp -d "${TMPDIR:-/tmp}/orun-failover-XXXXXX")"
primary_pid=""
secondary_pid=""
pid=""
trap 'kill -KILL $primary_pid $secondary_pid 2>/dev/null || true; rm -rf "$work"' EXIT

fail() {
  echo "FAIL (reset): $*"
  show_pair
  exit 1
}

source "$(dirname "$0")/failover_common.sh"
reset_command="$(sed -n '/^## A failover pair/,/^## [^A]/p' "$readme" | grep -E '^ {6}rm ' | head -1 | sed 's/^ *//')"
[ -n "$reset_command" ] || fail "no reset command in the README's failover section"
make_pair_folders
for side in primary secondary; do
  printf '[FILE_INFORMATION]\nFILE_VERSION = 5\n[SYSTEM_SETTINGS]\n%s\n[EOF]\n' "$(pair_settings 1)" \
    >"$work/$side/crossbar/SystemConfiguration.txt"
done
printf '[desk1]\nLABEL_ID = 10001\nLABEL_CATEGORY = ORUN_CLIENT\nLABEL_INDEX = 0\nLABEL_TYPE = DSK_DESKTOP_PANEL\nSELECTOR_NAME = "Desk One"\nLOGIN_NAME = "desk1"\nLOGIN_PASSWORD = "first"\n[EOF]\n' |
  sed -i -e '/^\[EOF\]$/{r /dev/stdin' -e 'd}' "$work/primary/crossbar/SystemConfiguration.txt"

start secondary
wait_for 20 "secondary failover port listening" port_open "$failover_port"
start primary
wait_for 30 "the copy at the secondary" has_line secondary "Configuration received whole"
wait_for 20 "secondary standing by" state_is 2

# The reset, as the README gives it.
stop_side secondary
ORUN_DATA_DIR="$work/secondary/crossbar" bash -c "$reset_command"
[ -e "$work/secondary/crossbar/SystemConfiguration.txt" ] && fail "the README's command left the file: $reset_command"
start secondary
wait_for 30 "the reset secondary linked" has_line secondary "[Failover]: Connection established with Primary Server" 2
wait_for 30 "the copy at the reset secondary" has_line secondary "Configuration received whole" 2
wait_for 20 "the reset secondary standing by" state_is 2

kill -KILL "$primary_pid"
wait "$primary_pid" 2>/dev/null || true
primary_pid=""
wait_for 20 "the reset secondary serving" port_open "$secondary_data"
wait_for 10 "the reset secondary's stored state 3" state_is 3
"$station" --port "$primary_data" --secondary-host 127.0.0.1 --secondary-port "$secondary_data" --name desk1 --password first --timeout-ms 20000 >"$work/desk1.txt" 2>&1 ||
  fail "desk1 refused at the reset secondary: $(cat "$work/desk1.txt")"
has_line secondary "never received the primary server's whole configuration" &&
  fail "the reset secondary says it serves a configuration of its own"
stop_pair
echo "failover pair: the secondary reset as the README says links again, takes the configuration and takes over"
