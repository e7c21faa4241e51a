#!/usr/bin/env bash
# Administration change requests against the real crossbar, with orun-admin
# consoles and an orun-station panel: the request/reply table of the later
# requests, new system options reaching the panel (a SIP-port change asks for
# the SIP restart alone, a data-port change moves the data port), and the
# delete of the connected panel's label, which ends its link at once and
# reaches another console.
set -euo pipefail
source "$(dirname "$0")/common.sh"
crossbar="$1"
admin="$2"
station="$3"
data="$(mktemp -d "${TMPDIR:-/tmp}/orun-system-XXXXXX")"
pid=""
station_pid=""
watch_pid=""
trap 'for p in $station_pid $watch_pid $pid; do kill -KILL "$p" 2>/dev/null || true; done; rm -rf "$data"' EXIT
out="$data/stdout.txt"

fail() {
  echo "FAIL: $*"
  echo "--- crossbar stdout"; tail -n 60 "$out"
  for f in "$data"/admin-*.txt "$data"/station.txt; do [ -e "$f" ] && { echo "--- $f"; cat "$f"; }; done
  exit 1
}

port="$(free_port)"
# An audio port of its own: a default one may be held by another test running beside this one.
audio_port="$(free_port)"
mkdir -p "$data/crossbar"
cat >"$data/crossbar/SystemConfiguration.txt" <<CONFIG
[FILE_INFORMATION]
FILE_VERSION = 5
[SYSTEM_SETTINGS]
$(quiet_ports)
IP_PORT_FOR_PRIMARY_SERVER_DATA = $port
IP_PORT_FOR_PRIMARY_SERVER_AUDIO = $audio_port
SYSTEM_ADMINISTRATOR_LOGIN_NAME = "admin"
SYSTEM_ADMINISTRATOR_LOGIN_PASSWORD = "masterpw"
[desk1]
LABEL_ID = 10001
LABEL_CATEGORY = ORUN_CLIENT
LABEL_INDEX = 0
LABEL_TYPE = DSK_DESKTOP_PANEL
SELECTOR_NAME = "Desk One"
LOGIN_NAME = "desk1"
LOGIN_PASSWORD = "first"
[std]
LABEL_ID = 10002
LABEL_CATEGORY = ORUN_CLIENT
LABEL_INDEX = 1
LABEL_TYPE = DSK_DESKTOP_PANEL
SELECTOR_NAME = "Standard"
LOGIN_NAME = "std"
LOGIN_PASSWORD = "stdpw"
OVERSEER_PRIVILEGES = STANDARD_PRIVILEGES
[wire]
LABEL_ID = 10003
LABEL_CATEGORY = ORUN_CLIENT
LABEL_INDEX = 2
LABEL_TYPE = PTX_FOUR_WIRE_INTERFACE
SELECTOR_NAME = "Wire"
[line]
LABEL_ID = 10004
LABEL_CATEGORY = ORUN_PARTY_LINE
LABEL_INDEX = 0
SELECTOR_NAME = "Line One"
[EOF]
CONFIG

ORUN_HEADLESS=1 ORUN_DATA_DIR="$data/crossbar" "$crossbar" >"$out" 2>"$data/stderr.txt" &
pid=$!
wait_crossbar_ready

run_admin() {  # output-name arguments...
  local name="$1"
  shift
  set +e
  "$admin" --port "$port" --timeout-ms 20000 "$@" >"$data/admin-$name.txt" 2>&1
  code=$?
  set -e
}
# Requests and replies: a membership update read back, the statistics of
# the three clients, no SIP registrations, the listen sets; 6030 is no
# request and the link stays up after it.
run_admin requests --name admin --password masterpw \
  --send 6025:10004=1427010002000100000000000000 --send 6023:10004= --send 6032=0000 --send 6035=0000 \
  --send 6048:0= --send 6051:0= --send 6030= --send 6043=0000 --wait-for 6044
[ "$code" = 0 ] || fail "requests: exit code $code"
expected='received 6024 ADMIN_PARTY_LINE_MEMBERSHIP_RESPONSE param 0 bytes 14
received 6033 ADMIN_CLIENT_STATISTICS_RESPONSE param 0 bytes 252
received 6036 ADMIN_SIP_REGISTRATIONS_RESPONSE param 0 bytes 4
received 6049 ADMIN_BLOCKED_LISTEN_RESPONSE param 0 bytes 125
received 6052 ADMIN_FORCED_LISTEN_RESPONSE param 0 bytes 125
received 6044 ADMIN_GET_DEBUG_FILTER_RESPONSE param'
# (the member's label, which took the party line's colours, is pushed too)
actual="$(grep '^received' "$data/admin-requests.txt" | grep -v '^received 2010 ')"
[ "$(printf '%s\n' "$actual" | wc -l)" = 6 ] || fail "replies: $actual"
paste -d'|' <(printf '%s\n' "$expected") <(printf '%s\n' "$actual") | while IFS='|' read -r want got; do
  case "$got" in "$want"*) ;; *) fail "expected \"$want\", got \"$got\"" ;; esac
done

# A panel online: new system options with another SIP port reach it whole,
# and ask for the SIP restart alone.
mkfifo "$data/station.in"
"$station" --port "$port" --name desk1 --password first --stay --timeout-ms 20000 \
  <"$data/station.in" >"$data/station.txt" 2>"$data/station-err.txt" &
station_pid=$!
exec 5>"$data/station.in"
wait_line "$data/station.txt" '^ready for commands$'
echo status >&5
wait_line "$data/station.txt" '^status: sent$'
run_admin options --name admin --password masterpw --save-burst "2005@$data/options.bin"
[ "$code" = 0 ] || fail "reading the system options: exit code $code"
[ "$(stat -c %s "$data/options.bin")" = 400 ] || fail "the system options are not 400 bytes"
patch_port() {  # offset, port: the record with a 16-bit port changed
  patch_u16 "$data/options.bin" "$data/options-new.bin" "$1" "$2"
}
patch_port 27 5071
run_admin sip --name admin --password masterpw --send "2005@$data/options-new.bin"
[ "$code" = 0 ] || fail "the SIP port change: exit code $code"
wait_line "$data/station.txt" '^received 2005 CONFIGURATION_DATA_SYSTEM_OPTIONS bytes 400$'
wait_line "$out" '\[admin\]: SIP Server Restart requested'
grep -q 'System Restart requested' "$out" && fail "a SIP-port change asked for a system restart"

# The panel's label deleted while it is connected: its link ends within the
# 200 ms the server waits, and another console is told the label is gone.
"$admin" --port "$port" --timeout-ms 20000 --name std --password stdpw --listen-ms 6000 \
  >"$data/admin-watch.txt" 2>&1 &
watch_pid=$!
wait_line "$data/admin-watch.txt" '^configuration: '
run_admin delete --name admin --password masterpw --send 6014:10001=
[ "$code" = 0 ] || fail "the delete: exit code $code"
wait_line "$out" "\[admin\]: System Configuration changed \.\.\. 'Desk One' deleted"
wait_line "$out" '\[Desk One\]: Orun Client logout'
grep -q 'Failed to terminate Client' "$out" && fail "the panel did not end within 200 ms"
wait "$watch_pid" || fail "the watching console: exit code $?"
watch_pid=""
grep -q '^received 2010 CONFIGURATION_DATA_LABEL_LIST_UPDATE param 10001 bytes 0' "$data/admin-watch.txt" ||
  fail "the watching console did not see the label go"
echo quit >&5 || true
exec 5>&-
wait "$station_pid" || true
station_pid=""

# A new data port: the server restarts and serves on it.
new_port="$(free_port)"
patch_port 12 "$new_port"
run_admin data --name admin --password masterpw --send "2005@$data/options-new.bin"
[ "$code" = 0 ] || fail "the data port change: exit code $code"
wait_line "$out" '\[admin\]: System Restart requested'
for _ in $(seq 1 300); do
  (exec 3<>"/dev/tcp/127.0.0.1/$new_port") 2>/dev/null && break
  sleep 0.1
done
(exec 3<>"/dev/tcp/127.0.0.1/$new_port") 2>/dev/null || fail "the new data port $new_port did not open within 30 s"
port="$new_port"
run_admin after --name admin --password masterpw
[ "$code" = 0 ] || fail "no login on the new data port: exit code $code"

stop_crossbar
[ "$exit_code" -eq 0 ] || fail "crossbar exit code $exit_code after SIGINT"
echo "change requests acted on, the panel told and ended, the data port moved"
