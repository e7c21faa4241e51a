#!/usr/bin/env bash
# Two panels (orun-station, reconnecting as a panel does) talking to each
# other on a failover pair of real crossbar processes, through repeated
# kills of the primary. Each round:
#   kill the primary   the secondary serves after its activation delay, its
#                      data port opening within 0.5 s of its activation (by
#                      its own log's times); both panels log in there, each gets its talk
#                      restored (3005) and they hear each other again
#   primary restarted  it stands by with the secondary's configuration
#   hand-back          (all rounds but the last) a forced failover over REST
#                      at the secondary: the panels return to the primary,
#                      restored there too
# It ends with exactly one server serving. With ORUN_FAILOVER_TIMES set, the
# round's take-over times are appended to that file (docs/performance.md).
# With "stop" the primary is not killed but stopped (SIGSTOP) for 20 s, its
# system still accepting connections: the panels, getting no answer there,
# log in at the secondary; once continued, the primary stands down.
# Usage: crossbar_failover_panels.sh <crossbar> <orun-station> <activation delay s> <kills> [stop]
set -euo pipefail
source "$(dirname "$0")/common.sh"
crossbar="$1"
station="$2"
delay="$3"
kills="$4"
how="${5:-kill}"
work="$(mktemp -d "${TMPDIR:-/tmp}/orun-failover-XXXXXX")"
primary_pid=""
secondary_pid=""
pid=""
source "$(dirname "$0")/failover_common.sh"
trap end_pair_and_stations EXIT
fail() { fail_with_stations "$@"; }
http="$(free_port)"
settings() {
  pair_settings "$delay"
  printf '%s\n' "IP_PORT_FOR_WEB_SERVER_HTTP = $http" 'SYSTEM_ADMINISTRATOR_LOGIN_NAME = "chief"' \
    'SYSTEM_ADMINISTRATOR_LOGIN_PASSWORD = "chiefpw"'
}
panel() {  # section id index name login password
  printf '[%s]\nLABEL_ID = %s\nLABEL_CATEGORY = ORUN_CLIENT\nLABEL_INDEX = %s\nLABEL_TYPE = DSK_DESKTOP_PANEL\n' "$1" "$2" "$3"
  printf 'SELECTOR_NAME = "%s"\nLOGIN_NAME = "%s"\nLOGIN_PASSWORD = "%s"\n' "$4" "$5" "$6"
}
make_pair_folders
{
  printf '[FILE_INFORMATION]\nFILE_VERSION = 5\n[SYSTEM_SETTINGS]\n'
  settings
  printf '[ORUN_CLIENT_DEFAULTS]\nAUDIO_CODEC = 0\nAUDIO_FRAMES_PER_PACKET = 1\n'
  panel alice 10001 0 Alice alice a
  panel bob 10002 1 Bob bob b
  panel carol 10003 2 Carol carol c
  printf '[EOF]\n'
} >"$work/primary/crossbar/SystemConfiguration.txt"
{
  printf '[FILE_INFORMATION]\nFILE_VERSION = 5\n[SYSTEM_SETTINGS]\n'
  settings
  printf '[EOF]\n'
} >"$work/secondary/crossbar/SystemConfiguration.txt"

debug_text() { cat "$work/$1/crossbar/Debug Logs/"*.txt 2>/dev/null | iconv -f UTF-16LE -t UTF-8 2>/dev/null || true; }
debug_lines() { debug_text "$1" | grep -c -F "$2" || true; }
count() { grep -c -E "$2" "$work/$1.txt" 2>/dev/null || true; }
expect() {  # who pattern [count]
  local who="$1" pattern="$2" n="${3:-1}"
  for _ in $(seq 1 300); do
    [ "$(count "$who" "$pattern")" -ge "$n" ] && return 0
    sleep 0.1
  done
  fail "$who: no line \"$pattern\" (x$n) within 30 s"
}

# The panels' talk rows have reached the standing-by partner once a later
# push has: carol's login, whose last-connect time the partner traces.
carol_seen() { [ "$(debug_lines "$1" "CLIENT_STATISTICS (Size: 8) for Carol")" -gt "$2" ]; }
flush_restore_rows() {  # standing-by side
  local before
  before="$(debug_lines "$1" "CLIENT_STATISTICS (Size: 8) for Carol")"
  "$station" --port "$primary_data" --secondary-host 127.0.0.1 --secondary-port "$secondary_data" --name carol \
    --password c --timeout-ms 20000 >"$work/carol.txt" 2>&1 || fail "carol: $(cat "$work/carol.txt")"
  wait_for 20 "the talk rows at the $1" carol_seen "$1" "$before"
}

# Both panels logged in (again): each has its talk restored, talks again as
# a panel does on a restore, and each hears the other.
restored=0
panels_talking() {
  restored=$((restored + 1))
  expect alice '^received 3005 CLIENT_RESTORE_TALK_SELECTOR$' "$restored"
  expect bob '^received 3005 CLIENT_RESTORE_TALK_SELECTOR$' "$restored"
  talk_and_hear
}
talks=0
talk_and_hear() {
  talks=$((talks + 1))
  alice "talk on 10002"
  bob "talk on 10001"
  expect bob '^received 4000 DESKSET_CALL_NOTIFICATION_ON$' "$talks"
  expect alice '^received 4000 DESKSET_CALL_NOTIFICATION_ON$' "$talks"
  alice "send 400"
  expect bob '^heard: [1-9][0-9]* frames, then a stop$' "$talks"
  bob "send 400"
  expect alice '^heard: [1-9][0-9]* frames, then a stop$' "$talks"
}

# Cold start: the primary serves, the secondary stands by with its copy.
start secondary
wait_for 20 "secondary failover port listening" port_open "$failover_port"
start primary
wait_for 20 "primary data port open" port_open "$primary_data"
wait_for 20 "secondary standing by" state_is 2

mkfifo "$work/alice.in" "$work/bob.in"
for who in alice bob; do
  password=a; [ "$who" = bob ] && password=b
  "$station" --port "$primary_data" --secondary-host 127.0.0.1 --secondary-port "$secondary_data" --name "$who" \
    --password "$password" --audio --stay --reconnect --timeout-ms 20000 <"$work/$who.in" >"$work/$who.txt" \
    2>"$work/$who-err.txt" &
  eval "${who}_pid=$!"
done
exec 5>"$work/alice.in" 6>"$work/bob.in"
trap '' PIPE
alice() { echo "$*" >&5 || fail "alice is gone before \"$*\""; }
bob() { echo "$*" >&6 || fail "bob is gone before \"$*\""; }
expect alice '^ready for commands$'
expect bob '^ready for commands$'
talk_and_hear
flush_restore_rows secondary

base="http://127.0.0.1:$http/api/v1"
token() { rest_login "$base" chief chiefpw; }

force_failover() {
  [ "$(curl -sS --max-time 20 -o /dev/null -w '%{http_code}' -X POST -H "Authorization: Bearer $1" \
    --data-binary '' "$base/action/forcefailover")" = 200 ]
}

for round in $(seq 1 "$kills"); do
  activations="$(lines secondary "[Failover]: Local Server Activating / No Remote Server.")"
  if [ "$how" = stop ]; then
    kill -STOP "$primary_pid"
  else
    kill -KILL "$primary_pid"
    wait "$primary_pid" 2>/dev/null || true
    primary_pid=""
  fi
  killed_at="$(now_ms)"
  wait_for $((delay + 20)) "round $round: secondary active" \
    has_line secondary "[Failover]: Local Server Activating / No Remote Server." $((activations + 1))
  active_at="$(now_ms)"
  wait_for 20 "round $round: secondary data port open" port_open "$secondary_data"
  port_at="$(now_ms)"
  # Bounded by the server's own log: the test's polling is slower on a loaded machine.
  took="$(activation_to_port_ms secondary)"
  [ "$took" -le 500 ] || fail "round $round: data port opened $took ms after activation"
  expect alice '^reconnect try [0-9]: logged in$' "$((2 * round - 1))"
  expect bob '^reconnect try [0-9]: logged in$' "$((2 * round - 1))"
  panels_talking
  both_at="$(now_ms)"
  [ -n "${ORUN_FAILOVER_TIMES:-}" ] && echo "round $round: kill to ACTIVE $((active_at - killed_at)) ms," \
    "ACTIVE to data port $((port_at - active_at)) ms, kill to both panels talking $((both_at - killed_at)) ms" \
    >>"$ORUN_FAILOVER_TIMES"

  if [ "$how" = stop ]; then
    # Continued after 20 s, the primary finds its partner serving more clients and stands down.
    left=$((20000 - ($(now_ms) - killed_at)))
    [ "$left" -gt 0 ] && sleep "$((left / 1000)).$(printf '%03d' $((left % 1000)))"
    kill -CONT "$primary_pid"
    wait_for 30 "the continued primary standing down" \
      has_line primary "[Failover]: Local Server Deactivating / Remote Server Active"
    wait_for 20 "the continued primary's data port closed" port_closed "$primary_data"
    break
  fi
  # The primary returns and stands by with the secondary's configuration.
  start primary
  wait_for 30 "round $round: primary standing by" \
    has_line primary "[Failover]: Local Server Inactive / Remote Server Active" "$round"
  [ "$round" -eq "$kills" ] && break
  flush_restore_rows primary

  # Hand-back: the panels return to the primary and are restored there.
  master="$(token)"
  [ -n "$master" ] || fail "round $round: no token at the secondary"
  # Refused (403) until the secondary has heard its partner stand by.
  wait_for 10 "round $round: forced failover accepted" force_failover "$master"
  wait_for 20 "round $round: secondary standing by after the hand-back" state_is 2
  wait_for 20 "round $round: primary data port open" port_open "$primary_data"
  expect alice '^reconnect try [0-9]: logged in$' "$((2 * round))"
  expect bob '^reconnect try [0-9]: logged in$' "$((2 * round))"
  panels_talking
  flush_restore_rows secondary
done

# Exactly one server serves: the secondary, its partner standing by.
state_is 3 || fail "the secondary does not serve at the end"
port_closed "$primary_data" || fail "the standing-by primary serves its data port"

end_stations alice bob
stop_pair
echo "failover with two panels: $kills ${how}s of the primary, each panel restored and heard on the secondary every time"
