#!/usr/bin/env bash
# A failover pair of real crossbar processes thrown off course; each case
# ends with exactly one server serving (its data port accepting, the other's
# closed, the secondary's stored state matching) within the bound below:
#   transfer  the primary (999 clients) killed during its full transfer,
#             before the secondary saw it ACTIVE: the secondary serves after
#             its activation delay, its data port accepting within 1.5 s of
#             its activation line (999 clients' sessions made first)
#   stop      the primary stopped (SIGSTOP) until the secondary has taken
#             over, then continued: the primary links again and the two
#             ACTIVE servers resolve (no clients: the secondary stands by)
#             within 10 s (the primary's 5 s retry, one status exchange,
#             the secondary's stop)
#   restart   the secondary serving (forced over REST), then restarted over
#             REST: the primary takes over at once, links to the restarted
#             secondary, and the secondary stands by
# Usage: crossbar_failover_recovery.sh <crossbar> <transfer|stop|restart>
set -euo pipefail
source "$(dirname "$0")/common.sh"
crossbar="$1"
case_name="$2"
work="$(mktemp -d "${TMPDIR:-/tmp}/orun-failover-XXXXXX")"
primary_pid=""
secondary_pid=""
pid=""
trap 'kill -CONT $primary_pid 2>/dev/null || true; kill -KILL $primary_pid $secondary_pid 2>/dev/null || true; rm -rf "$work"' EXIT

fail() {
  echo "FAIL ($case_name): $*"
  show_pair
  exit 1
}

source "$(dirname "$0")/failover_common.sh"
delay=1
http="$(free_port)"
make_pair_folders
for side in primary secondary; do
  {
    printf '[FILE_INFORMATION]\nFILE_VERSION = 5\n[SYSTEM_SETTINGS]\n'
    pair_settings "$delay"
    printf '%s\n' "IP_PORT_FOR_WEB_SERVER_HTTP = $http" 'SYSTEM_ADMINISTRATOR_LOGIN_NAME = "chief"' \
      'SYSTEM_ADMINISTRATOR_LOGIN_PASSWORD = "chiefpw"'
    if [ "$side" = primary ] && [ "$case_name" = transfer ]; then
      for i in $(seq 0 998); do
        printf '[c%d]\nLABEL_ID = %d\nLABEL_CATEGORY = ORUN_CLIENT\nLABEL_INDEX = %d\nLABEL_TYPE = DSK_DESKTOP_PANEL\n' \
          "$i" $((10001 + i)) "$i"
        printf 'SELECTOR_NAME = "C %d"\nLOGIN_NAME = "c%d"\nLOGIN_PASSWORD = "p"\n' "$i" "$i"
      done
    fi
    printf '[EOF]\n'
  } >"$work/$side/crossbar/SystemConfiguration.txt"
done

debug_has() { grep -q -F "$2" <(cat "$work/$1/crossbar/Debug Logs/"*.txt 2>/dev/null | iconv -f UTF-16LE -t UTF-8 2>/dev/null); }
# Exactly one server serves: $1 (primary or secondary), the other not.
one_serving() {
  if [ "$1" = primary ]; then
    port_open "$primary_data" && port_closed "$secondary_data" && state_is 2
  else
    port_open "$secondary_data" && port_closed "$primary_data" && state_is 3
  fi
}
base="http://127.0.0.1:$http/api/v1"
token() {
  curl -sS --max-time 20 -X POST --data-binary '{"LOGIN_NAME":"chief","LOGIN_PASSWORD":"chiefpw"}' \
    "$base/authentication" | sed -n 's/.*"ACCESS_TOKEN":"\([0-9a-f]*\)".*/\1/p'
}
post() {  # path token: true on 200
  [ "$(curl -sS --max-time 20 -o /dev/null -w '%{http_code}' -X POST -H "Authorization: Bearer $2" --data-binary '' \
    "$base$1")" = 200 ]
}

start secondary
wait_for 20 "secondary failover port listening" port_open "$failover_port"
start primary

case "$case_name" in
  transfer)
    # Stopped, then killed, as the secondary begins to store the transfer
    # (some 1.5 s for 999 clients): the status that would tell the
    # secondary the primary is ACTIVE waits behind the transfer. The log is
    # UTF-16: read raw, so the wait costs little on a busy machine.
    for _ in $(seq 1 1500); do
      grep -qaP 'S\x00Y\x00S\x00T\x00E\x00M\x00_\x00L\x00I\x00S\x00T' "$work/secondary/crossbar/Debug Logs/"*.txt \
        2>/dev/null && break
      sleep 0.02
    done
    kill -STOP "$primary_pid"
    kill -KILL "$primary_pid"
    wait "$primary_pid" 2>/dev/null || true
    primary_pid=""
    wait_for $((delay + 20)) "secondary active" has_line secondary "[Failover]: Local Server Activating / No Remote Server."
    active_at="$(now_ms)"
    wait_for 20 "secondary data port open" port_open "$secondary_data"
    # 999 clients' sessions: some 0.2 s on an idle machine of 2 or 8 cores
    # (docs/performance.md), up to a second beside a full build; the
    # half-second bound is the panels test's, with a site's few clients.
    [ $(($(now_ms) - active_at)) -le 1500 ] || fail "data port accepted $(($(now_ms) - active_at)) ms after activation"
    wait_for 5 "the secondary alone serving" one_serving secondary
    debug_has secondary "[Failover]: Processing CONFIGURATION_DATA_SYSTEM_LIST" || fail "killed before the transfer"
    debug_has secondary "Remote Server state change from UNCONFIGURED to UNKNOWN" ||
      fail "the secondary saw the primary active before it was killed"
    ;;
  stop)
    wait_for 20 "secondary standing by" state_is 2
    kill -STOP "$primary_pid"
    wait_for $((delay + 20)) "secondary active while the primary is stopped" port_open "$secondary_data"
    kill -CONT "$primary_pid"
    wait_for 10 "one server after the primary continued" one_serving primary
    ;;
  restart)
    wait_for 20 "secondary standing by" state_is 2
    wait_for 20 "primary web server" has_line primary "Server ready for HTTP connections"
    master="$(token)"
    [ -n "$master" ] || fail "no token at the primary"
    wait_for 10 "forced failover at the primary" post /action/forcefailover "$master"
    wait_for 20 "the secondary serving" one_serving secondary
    wait_for 20 "secondary web server" has_line secondary "Server ready for HTTP connections"
    master="$(token)"
    [ -n "$master" ] || fail "no token at the secondary"
    post /action/systemrestart "$master" || fail "restart refused"
    wait_for 20 "the primary serving once the secondary stopped" port_open "$primary_data"
    # The restarted secondary (5 s pause) admits the primary's link and stands by.
    wait_for 20 "the restarted secondary's link" has_line secondary "[Failover]: Connection established with Primary Server" 2
    wait_for 10 "one server after the restart" one_serving primary
    debug_has secondary "shutting down" && fail "the restarted secondary refused a link as shutting down"
    ;;
  *) fail "unknown case" ;;
esac

stop_pair
echo "failover pair ($case_name): exactly one server serving"
