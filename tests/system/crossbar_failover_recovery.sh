#!/usr/bin/env bash
# A failover pair of real crossbar processes thrown off course; each case
# ends with exactly one server serving (its data port accepting, the other's
# closed, the secondary's stored state matching) within the bound below:
#   transfer  the primary (999 clients) killed during its full transfer:
#             the secondary serves after
#             its activation delay, its data port opening within 0.5 s of
#             its activation (by its own log's times), with the configuration it had (none of
#             the part it was sent); the primary returns, serves and sends
#             its whole configuration, and both saved files hold every
#             client's records
#   stop      the primary stopped (SIGSTOP) until the secondary has taken
#             over, then continued: the primary links again and the two
#             ACTIVE servers resolve (no clients: the secondary stands by)
#             within 10 s (the primary's 5 s retry, one status exchange,
#             the secondary's stop)
#   restart   the secondary serving (forced over REST), then restarted over
#             REST: the primary takes over at once, links to the restarted
#             secondary, and the secondary stands by
#   lineage-* the primary (999 clients) killed during its first full
#             transfer: the serving secondary (its own empty configuration)
#             says it never received the primary's, in its activity log and
#             its status; it is given a new client and a colour over REST;
#             then the primary returns (lineage-return: while the secondary
#             serves; lineage-primary-first, lineage-secondary-first: both
#             stopped, then started in that order): the primary keeps its
#             own and archives the secondary's, the secondary archives its
#             own and takes the primary's whole, both activity logs say so
#             and name the client dropped; killed again, the primary leaves
#             the secondary serving the primary's configuration (a desk of it
#             logs in) without the warning
#   edit-*    an edit made over REST on the serving secondary (the primary
#             killed, no client logged in) is kept whichever server returns
#             first: edit-return (the primary comes back while the secondary
#             serves), edit-primary-first and edit-secondary-first (both
#             stopped, then started in that order); the secondary's newer
#             configuration reaches the primary, the primary serves, and
#             both saved files hold the edit and the same time of last change
# The primary reaches the secondary through a relay (tcp_relay) that the
# transfer cases cut a known number of bytes into the first transfer.
# Usage: crossbar_failover_recovery.sh <crossbar> <orun-station> <tcp_relay> <transfer|lineage-return|lineage-primary-first|
#        lineage-secondary-first|stop|restart|edit-return|edit-primary-first|edit-secondary-first>
set -euo pipefail
source "$(dirname "$0")/common.sh"
crossbar="$1"
station="$2"
relay="$3"
case_name="$4"
work="$(mktemp -d "${TMPDIR:-/tmp}/orun-failover-XXXXXX")"
primary_pid=""
secondary_pid=""
pid=""
relay_pid=""
trap 'exec 7>&- 2>/dev/null || true; kill -CONT $primary_pid 2>/dev/null || true; kill -KILL $primary_pid $secondary_pid $relay_pid 2>/dev/null || true; rm -rf "$work"' EXIT

fail() {
  echo "FAIL ($case_name): $*"
  echo "--- relay"; cat "$work/relay.txt" 2>/dev/null || true
  show_pair
  exit 1
}

source "$(dirname "$0")/failover_common.sh"
relay_port="$(free_port)"
delay=1
http="$(free_port)"
make_pair_folders
for side in primary secondary; do
  {
    printf '[FILE_INFORMATION]\nFILE_VERSION = 5\n[SYSTEM_SETTINGS]\n'
    pair_settings "$delay" | sed "s/^IP_PORT_FOR_FAILOVER_DATA = .*/IP_PORT_FOR_FAILOVER_DATA = $relay_port/"
    printf '%s\n' "IP_PORT_FOR_WEB_SERVER_HTTP = $http" 'SYSTEM_ADMINISTRATOR_LOGIN_NAME = "chief"' \
      'SYSTEM_ADMINISTRATOR_LOGIN_PASSWORD = "chiefpw"'
    if [ "$side" = primary ] && { [ "$case_name" = transfer ] || [[ "$case_name" == lineage-* ]]; }; then
      for i in $(seq 0 998); do
        printf '[c%d]\nLABEL_ID = %d\nLABEL_CATEGORY = ORUN_CLIENT\nLABEL_INDEX = %d\nLABEL_TYPE = DSK_DESKTOP_PANEL\n' \
          "$i" $((10001 + i)) "$i"
        printf 'SELECTOR_NAME = "C %d"\nLOGIN_NAME = "c%d"\nLOGIN_PASSWORD = "p"\nDESCRIPTION = "d%d"\nAUDIO_CODEC = 0\n' \
          "$i" "$i" "$i"
      done
    elif [ "$side" = primary ]; then
      for i in 0 1 2; do
        printf '[p%d]\nLABEL_ID = %d\nLABEL_CATEGORY = ORUN_CLIENT\nLABEL_INDEX = %d\nLABEL_TYPE = DSK_DESKTOP_PANEL\n' \
          "$i" $((10001 + i)) "$i"
        printf 'SELECTOR_NAME = "P %d"\nLOGIN_NAME = "p%d"\nLOGIN_PASSWORD = "p"\n' "$i" "$i"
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
received_whole() { has_line "$1" "Configuration received whole from the partner"; }
has_edit() { grep -q '^DESCRIPTION = "edited on the secondary"$' <<<"$(saved_configuration "$1")"; }
change_time() { saved_configuration "$1" | sed -n 's/^LAST_CHANGE_TIME = \([0-9]*\)$/\1/p'; }
base="http://127.0.0.1:$http/api/v1"
token() { rest_login "$base" chief chiefpw; }
post() {  # path token: true on 200
  [ "$(curl -sS --max-time 20 -o /dev/null -w '%{http_code}' -X POST -H "Authorization: Bearer $2" --data-binary '' \
    "$base$1")" = 200 ]
}

# The primary's first transfer cut short, the primary killed; the secondary
# serves what it had; the link healed for the primary's return.
kill_primary_during_transfer() {
  # Cut by the relay 1 MB into the transfer (some 6 MB for 999 clients).
  wait_for 30 "the first transfer cut" relay_says cut
  kill -KILL "$primary_pid"
  wait "$primary_pid" 2>/dev/null || true
  primary_pid=""
  wait_for $((delay + 20)) "secondary active" has_line secondary "[Failover]: Local Server Activating / No Remote Server."
  wait_for 20 "secondary data port open" port_open "$secondary_data"
  # The port opens before the sessions are made.
  took="$(activation_to_port_ms secondary)"
  [ "$took" -le 500 ] || fail "data port opened $took ms after activation"
  wait_for 5 "the secondary alone serving" one_serving secondary
  debug_has secondary "[Failover]: Configuration transfer from the partner begins" || fail "killed before the transfer"
  has_line secondary "Configuration transfer from the partner cut short" || fail "the transfer was not cut short"
  has_line secondary "# of Configured Users: 0," || fail "the secondary serves another configuration than its own"
  echo heal >&7
  wait_for 10 "the link healed" relay_says healed
}
# Both saved files hold the primary's 999 clients and none of the
# secondary's edits; the secondary's archive its own configuration with
# them, the primary's archive the secondary's it was sent (if it was sent).
primarys_everywhere() {
  local saved copy
  for side in primary secondary; do
    saved="$(saved_configuration "$side")"
    [ "$(grep -c -E '^\[c[0-9]+\]$' <<<"$saved")" -eq 999 ] || fail "$side: not 999 clients in the saved file"
    grep -q 'newdesk' <<<"$saved" && fail "$side: the secondary's client in the saved file"
  done
  copy="$(ls "$work/secondary/crossbar/Configuration Archive/"ReplacedConfiguration_*.txt 2>/dev/null | head -1)"
  [ -n "$copy" ] || fail "no copy of the secondary's own configuration in its archive"
  grep -q '"newdesk"' <(iconv -f UTF-16LE -t UTF-8 "$copy") || fail "the secondary's archived copy lacks its client"
}
# The pair on the primary's configuration: both logs say so and name the client dropped.
converged() {
  wait_for 30 "the secondary taking the primary's" has_line secondary "The primary server's configuration"
  wait_for 10 "the secondary storing it" received_whole secondary
  has_line secondary 'Edit dropped: label "New Desk"' || fail "the secondary does not name its client dropped"
  wait_for 10 "the primary told" has_line primary 'Edit dropped at the partner: label "New Desk"'
  has_line primary "Configuration received whole" && fail "the primary took the secondary's configuration"
  wait_for 30 "the primary serving, the secondary standing by" one_serving primary
  return 0
}
warned() { lines secondary "never received the primary server's whole configuration"; }
status_text() {
  curl -sS --max-time 20 -H "Authorization: Bearer $1" "$base/status/system" | tr -d '\n' | grep -o '"FAILOVER_STATUS":[^}]*}' || true
}

start_relay
if [ "$case_name" = transfer ] || [[ "$case_name" == lineage-* ]]; then
  echo "cut-after 1000000" >&7
fi
start secondary
wait_for 20 "secondary failover port listening" port_open "$failover_port"
start primary

case "$case_name" in
  lineage-*)
    kill_primary_during_transfer
    [ "$(warned)" -eq 1 ] || fail "the secondary does not say it serves its own configuration"
    wait_for 20 "secondary web server" has_line secondary "Server ready for HTTP connections"
    master="$(token)"
    [ -n "$master" ] || fail "no token at the secondary"
    status_text "$master" | grep -q "SECONDARY ACTIVE without the primary's configuration" ||
      fail "status: $(status_text "$master")"
    [ "$(curl -sS --max-time 20 -o /dev/null -w '%{http_code}' -X POST -H "Authorization: Bearer $master" \
      --data-binary '{"LABEL_CATEGORY":"ORUN_CLIENT","LABEL_TYPE":"DSK_DESKTOP_PANEL","LOGIN_NAME":"newdesk","LOGIN_PASSWORD":"n","SELECTOR_NAME":"New Desk"}' \
      "$base/config/clients")" = 200 ] || fail "the new client was refused"
    [ "$(curl -sS --max-time 20 -o /dev/null -w '%{http_code}' -X PUT -H "Authorization: Bearer $master" \
      --data-binary '{"VOICE_ACTIVITY_INDICATION_TEXT_COLOR":"0x00123456"}' "$base/config/system")" = 204 ] ||
      fail "the colour was refused"
    case "$case_name" in
      lineage-return) start primary ;;
      lineage-primary-first)
        stop_side secondary
        start primary
        wait_for 20 "the primary serving alone" port_open "$primary_data"
        start secondary
        ;;
      lineage-secondary-first)
        stop_side secondary
        start secondary
        wait_for 20 "secondary failover port listening" port_open "$failover_port"
        start primary
        ;;
      *) fail "unknown case" ;;
    esac
    converged
    # The primary lost again: the secondary serves the pair's configuration, and a desk of it logs in.
    kill -KILL "$primary_pid"
    wait "$primary_pid" 2>/dev/null || true
    primary_pid=""
    wait_for $((delay + 20)) "secondary serving again" one_serving secondary
    "$station" --port "$primary_data" --secondary-host 127.0.0.1 --secondary-port "$secondary_data" --name c5 --password p --timeout-ms 20000 >"$work/c5.txt" 2>&1 ||
      fail "a desk of the primary's configuration refused at the secondary: $(cat "$work/c5.txt")"
    [ "$(warned)" -eq 1 ] || fail "the secondary warns again, serving the pair's configuration"
    stop_pair
    primarys_everywhere
    echo "failover pair ($case_name): the pair ends on the primary's configuration, the secondary's kept in its archive"
    exit 0
    ;;
  transfer)
    kill_primary_during_transfer
    # The primary returns with its whole configuration and sends it.
    start primary
    wait_for 30 "the primary serving again" one_serving primary
    wait_for 30 "the whole configuration at the secondary" has_line secondary "Configuration received whole"
    stop_pair
    for side in primary secondary; do
      saved="$(saved_configuration "$side")"
      [ "$(grep -c -E '^\[c[0-9]+\]$' <<<"$saved")" -eq 999 ] || fail "$side: not 999 clients in the saved file"
      [ "$(grep -c -E '^DESCRIPTION = "d[0-9]+"$' <<<"$saved")" -eq 999 ] || fail "$side: descriptions lost"
      [ "$(grep -c -E '^AUDIO_CODEC = 0$' <<<"$saved")" -ge 999 ] || fail "$side: audio settings lost"
    done
    echo "failover pair (transfer): no record lost in either saved file"
    exit 0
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
  edit-*)
    # The pair as a site runs it, then the primary lost and the serving secondary edited.
    wait_for 20 "secondary standing by" state_is 2
    wait_for 20 "the copy at the secondary" received_whole secondary
    kill -KILL "$primary_pid"
    wait "$primary_pid" 2>/dev/null || true
    primary_pid=""
    wait_for 20 "secondary serving" port_open "$secondary_data"
    wait_for 20 "secondary web server" has_line secondary "Server ready for HTTP connections"
    master="$(token)"
    [ -n "$master" ] || fail "no token at the secondary"
    [ "$(curl -sS --max-time 20 -o /dev/null -w '%{http_code}' -X PUT -H "Authorization: Bearer $master" \
      --data-binary '{"DESCRIPTION":"edited on the secondary"}' "$base/config/labels/10002")" = 204 ] ||
      fail "the edit was refused"
    case "$case_name" in
      edit-return) start primary ;;
      edit-primary-first|edit-secondary-first)
        stop_side secondary
        has_edit secondary || fail "the edit was not saved"
        if [ "$case_name" = edit-primary-first ]; then
          start primary
          wait_for 20 "the primary serving alone" port_open "$primary_data"
          start secondary
        else
          start secondary
          wait_for 20 "secondary failover port listening" port_open "$failover_port"
          start primary
        fi
        ;;
      *) fail "unknown case" ;;
    esac
    wait_for 30 "the secondary's configuration at the primary" received_whole primary
    wait_for 30 "the primary serving, the secondary standing by" one_serving primary
    stop_pair
    for side in primary secondary; do has_edit "$side" || fail "$side: the edit is lost"; done
    primary_time="$(change_time primary)"
    [ -n "$primary_time" ] && [ "$primary_time" = "$(change_time secondary)" ] ||
      fail "the times of last change differ: primary '$primary_time', secondary '$(change_time secondary)'"
    echo "failover pair ($case_name): the edit made on the serving secondary is kept in both files"
    exit 0
    ;;
  *) fail "unknown case" ;;
esac

stop_pair
echo "failover pair ($case_name): exactly one server serving"
