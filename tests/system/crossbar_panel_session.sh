#!/usr/bin/env bash
# The panel session against the real crossbar: with nothing at the profile's
# primary address the station's session connects to the secondary address
# and port it was given, logs in there, and its audio path test goes to the
# secondary's audio port of the system options: a listener there sees the
# three tries 2,000 ms apart, and the login ends with the path's error.
# Then a station logged in at the primary loses its link when Crossbar
# stops and logs in again as a panel does: a listener on the secondary's
# data port (the primary's now refuses) sees the three tries, the first at
# once, the second 5,000 ms after the first failure, the third at once.
set -euo pipefail
source "$(dirname "$0")/common.sh"
crossbar="$1"
station="$2"
port_watch="$3"
data="$(mktemp -d "${TMPDIR:-/tmp}/orun-system-XXXXXX")"
pid=""
watch_pid=""
station_pid=""
trap 'for p in $watch_pid $station_pid $pid; do kill -KILL "$p" 2>/dev/null || true; done; rm -rf "$data"' EXIT
out="$data/stdout.txt"
export ORUN_SYSTEM_DIR="$data/registry/system" ORUN_USER_DIR="$data/registry/user"

fail() {
  echo "FAIL: $*"
  echo "--- crossbar stdout"; cat "$out"
  echo "--- crossbar stderr"; cat "$data/stderr.txt"
  echo "--- station stdout"; cat "$data/station.txt" 2>/dev/null || true
  echo "--- station stderr"; cat "$data/station-err.txt" 2>/dev/null || true
  echo "--- listener"; cat "$data/watch.txt" 2>/dev/null || true
  exit 1
}

port="$(free_port)"
audio_port="$(free_port)"
secondary_audio_port="$(free_port)"
secondary_data_port="$(free_port)"
nothing_port="$(free_port)"

mkdir -p "$data/crossbar" "$data/registry/system" "$data/registry/user"
cat >"$data/crossbar/SystemConfiguration.txt" <<CONFIG
[FILE_INFORMATION]
FILE_VERSION = 5
[SYSTEM_SETTINGS]
$(quiet_ports)
IP_PORT_FOR_PRIMARY_SERVER_DATA = $port
IP_PORT_FOR_PRIMARY_SERVER_AUDIO = $audio_port
IP_ADDRESS_FOR_SECONDARY_SERVER = 127.0.0.1
IP_PORT_FOR_SECONDARY_SERVER_DATA = $secondary_data_port
IP_PORT_FOR_SECONDARY_SERVER_AUDIO = $secondary_audio_port
[desk1]
LABEL_ID = 10001
LABEL_CATEGORY = ORUN_CLIENT
LABEL_INDEX = 0
LABEL_TYPE = DSK_DESKTOP_PANEL
SELECTOR_NAME = "Desk One"
LOGIN_NAME = "desk1"
LOGIN_PASSWORD = "secret"
[EOF]
CONFIG

ORUN_HEADLESS=1 ORUN_DATA_DIR="$data/crossbar" "$crossbar" >"$out" 2>"$data/stderr.txt" &
pid=$!
wait_crossbar_ready

"$port_watch" udp "$secondary_audio_port" 15000 >"$data/watch.txt" &
watch_pid=$!
for _ in $(seq 1 50); do grep -q '^ready$' "$data/watch.txt" && break; sleep 0.1; done
grep -q '^ready$' "$data/watch.txt" || fail "the listener did not start"

set +e
"$station" --port "$nothing_port" --secondary-host 127.0.0.1 --secondary-port "$port" --name desk1 --password secret \
  --timeout-ms 20000 >"$data/station.txt" 2>"$data/station-err.txt"
code=$?
set -e
[ "$code" -eq 6 ] || fail "station exit code $code, not 6 (no audio path)"
grep -q '^login: accepted client 0 as "Desk One"$' "$data/station.txt" || fail "no login at the secondary address"
grep -q '^error: Unable to establish return audio path!$' "$data/station-err.txt" || fail "no path error"
# The profile the session used holds what the command line gave it.
grep -q "\"SecondaryServerIpAddress\"" "$ORUN_SYSTEM_DIR/registry.txt" || fail "no secondary address in the profile"

kill -TERM "$watch_pid" 2>/dev/null || true
wait "$watch_pid" 2>/dev/null || true
watch_pid=""
mapfile -t tries < <(sed -n 's/^try [0-9]* at \([0-9]*\) ms$/\1/p' "$data/watch.txt")
[ "${#tries[@]}" -eq 3 ] || fail "the listener saw ${#tries[@]} path tests, not 3"
for i in 1 2; do
  gap=$((tries[i] - tries[i - 1]))
  [ "$gap" -ge 1900 ] && [ "$gap" -le 3000 ] || fail "path test $((i + 1)) came $gap ms after the one before, not 2,000"
done

path_tries="${tries[*]}"

# Watches a port for 20 s; waits until it listens.
watch() {
  "$port_watch" "$1" "$2" 20000 >"$data/watch.txt" &
  watch_pid=$!
  for _ in $(seq 1 50); do grep -q '^ready$' "$data/watch.txt" && break; sleep 0.1; done
  grep -q '^ready$' "$data/watch.txt" || fail "the listener did not start"
}
watch tcp "$secondary_data_port"
mkfifo "$data/station.in"
"$station" --port "$port" --name desk1 --password secret --stay --reconnect --timeout-ms 20000 \
  <"$data/station.in" >"$data/station.txt" 2>"$data/station-err.txt" &
station_pid=$!
exec 5>"$data/station.in"
for _ in $(seq 1 200); do grep -q '^ready for commands$' "$data/station.txt" && break; sleep 0.1; done
grep -q '^ready for commands$' "$data/station.txt" || fail "the station did not log in at the primary"
stop_crossbar
[ "$exit_code" -eq 0 ] || fail "crossbar exit code $exit_code after SIGINT"
set +e
wait "$station_pid"
code=$?
set -e
exec 5>&-
[ "$code" -eq 2 ] || fail "station exit code $code after three failed tries, not 2"
grep -q '^link lost$' "$data/station.txt" || fail "the station did not see its link end"
[ "$(grep -c '^reconnect try [1-3]: failed: Unable to connect to Crossbar!$' "$data/station.txt")" -eq 3 ] ||
  fail "not three failed reconnect tries"
kill -TERM "$watch_pid" 2>/dev/null || true
wait "$watch_pid" 2>/dev/null || true
watch_pid=""
mapfile -t tries < <(sed -n 's/^try [0-9]* at \([0-9]*\) ms$/\1/p' "$data/watch.txt")
[ "${#tries[@]}" -eq 3 ] || fail "the listener saw ${#tries[@]} tries, not 3"
gap=$((tries[1] - tries[0]))
[ "$gap" -ge 4900 ] && [ "$gap" -le 6500 ] || fail "the second try came $gap ms after the first, not 5,000"
gap=$((tries[2] - tries[1]))
[ "$gap" -le 1000 ] || fail "the third try came $gap ms after the second, not at once"
echo "the session logged in at the secondary address; its path tests reached the secondary's audio port at" \
  "$path_tries ms; after Crossbar stopped it tried again at ${tries[*]} ms"
