#!/usr/bin/env bash
# Starts the real crossbar as an ordinary user on its default ports (data
# port 1000 and audio port below 1024), headless, and checks that it says on
# standard output and in its activity log that it cannot listen there, why,
# and the way out; and that it says its audio threads got no real-time
# priority. Run as root, the test becomes the user nobody without
# capabilities first.
set -euo pipefail
source "$(dirname "$0")/common.sh"
crossbar="$1"
data="$(mktemp -d "${TMPDIR:-/tmp}/orun-system-XXXXXX")"
pid=""
trap 'kill -KILL "$pid" 2>/dev/null || true; rm -rf "$data"' EXIT
out="$data/stdout.txt"

fail() { echo "FAIL: $*"; echo "--- stdout"; cat "$out"; echo "--- stderr"; cat "$data/stderr.txt"; exit 1; }

if [ "$(cat /proc/sys/net/ipv4/ip_unprivileged_port_start)" -le 1000 ]; then
  echo "SKIP: this host lets every user bind port 1000 (net.ipv4.ip_unprivileged_port_start)"
  exit 77
fi
# The default data and audio ports; the ports above 1024 that the defaults
# would open (SIP, RTSP) go to free ones, so this run meets no other test.
mkdir -p "$data/crossbar"
printf '[FILE_INFORMATION]\nFILE_VERSION = 5\n[SYSTEM_SETTINGS]\nIP_PORT_FOR_PRIMARY_SERVER_SIP = %s\nIP_PORT_FOR_LUMICAST_RTSP = %s\nIP_PORT_FOR_LUMICAST_RTSP_AND_RTP_OVER_HTTP = %s\n[EOF]\n' \
  "$(free_port)" "$(free_port)" "$(free_port)" >"$data/crossbar/SystemConfiguration.txt"
chmod -R a+rwX "$data"

run_as=()
if [ "$(id -u)" = 0 ]; then
  run_as=(setpriv --reuid=65534 --regid=65534 --clear-groups --inh-caps=-all --bounding-set=-all)
fi
HOME="$data" ORUN_HEADLESS=1 ORUN_DATA_DIR="$data/crossbar" ORUN_SYSTEM_DIR="$data/system" ORUN_USER_DIR="$data/user" \
  "${run_as[@]}" "$crossbar" >"$out" 2>"$data/stderr.txt" &
pid=$!

for _ in $(seq 1 100); do
  grep -q "Cannot listen on TCP port 1000" "$out" && break
  kill -0 "$pid" 2>/dev/null || fail "crossbar ended"
  sleep 0.1
done
grep -q "Cannot listen on TCP port 1000 for client connections: Permission denied" "$out" ||
  fail "no cannot-listen line for the data port within 10 s"
grep -q "cap_net_bind_service" "$out" || fail "the line gives no way out"
grep -q "The port is chosen by IP_PORT_FOR_PRIMARY_SERVER_DATA in SystemConfiguration.txt" "$out" || fail "the line names no setting"
wait_line "$out" "Cannot listen on UDP [0-9.]+:[0-9]+ for audio: Permission denied"
wait_line "$out" "Real-time priority not permitted"
wait_line "$out" "rtprio limit"

stop_crossbar
log="$(ls "$data/crossbar/Activity Logs/"Activity_Log_*.txt)"
grep -q "Cannot listen on TCP port 1000" <(iconv -f UTF-16LE -t UTF-8 "$log") || fail "activity log without the line"
echo "an ordinary user's crossbar says why it cannot listen and how to let it"
