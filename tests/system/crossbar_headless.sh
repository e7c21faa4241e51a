#!/usr/bin/env bash
# Starts the real crossbar headless on a private data folder, waits for its
# start-up lines on standard output, completes a handshake on its data port,
# sends SIGINT and checks that it stops in order: exit code 0 and the
# shutdown line last.
set -euo pipefail
source "$(dirname "$0")/common.sh"
crossbar="$1"
data="$(mktemp -d "${TMPDIR:-/tmp}/orun-system-XXXXXX")"
pid=""
trap 'kill -KILL "$pid" 2>/dev/null || true; rm -rf "$data"' EXIT
out="$data/stdout.txt"

# A free data port, given to Crossbar in the configuration file it reads (in
# UTF-8 with line feeds, as an editor on Linux writes it).
port="$(free_port)"
# An audio port of its own: the default one may be held by another crossbar running beside this one.
audio_port="$(free_port)"
mkdir -p "$data/crossbar"
printf '[FILE_INFORMATION]\nFILE_VERSION = 5\n[SYSTEM_SETTINGS]\nIP_PORT_FOR_PRIMARY_SERVER_DATA = %s\nIP_PORT_FOR_PRIMARY_SERVER_AUDIO = %s\n%s\n[EOF]\n' \
  "$port" "$audio_port" "$(quiet_ports)" >"$data/crossbar/SystemConfiguration.txt"

ORUN_HEADLESS=1 ORUN_DATA_DIR="$data/crossbar" "$crossbar" >"$out" 2>"$data/stderr.txt" &
pid=$!

fail() { echo "FAIL: $*"; echo "--- stdout"; cat "$out"; echo "--- stderr"; cat "$data/stderr.txt"; exit 1; }

# Start-up: the version line, then the configuration line of the START state.
for _ in $(seq 1 100); do
  grep -q "Server configuration file:" "$out" && break
  kill -0 "$pid" 2>/dev/null || fail "crossbar ended before it was running"
  sleep 0.1
done
grep -q "Server configuration file:" "$out" || fail "no start-up lines within 10 s"
grep -q " - Orun Crossbar version:  " "$out" || fail "no version line"

# The data port of the configuration file answers a Deskset 4.3.0-1
# compatibility request: message 2 from Crossbar (0xE992A923), compatible.
answer=""
for _ in $(seq 1 50); do
  answer="$(PORT="$port" timeout 5 bash -c '
    exec 3<>/dev/tcp/127.0.0.1/$PORT || exit 1
    printf "\x55\xaa\x00\xff\x1c\x00\x00\x00\x00\x00\x00\x00\x01\x00\x00\x00\x70\x63\x16\x32\x00\x01\x00\x43\xff\x00\xaa\x55" >&3
    head -c 32 <&3 | od -An -tx1 | tr -d " \n"' 2>/dev/null || true)"
  [ -n "$answer" ] && break
  sleep 0.1
done
[ "${#answer}" -eq 64 ] || fail "no 32-byte compatibility answer on the data port: '$answer'"
[ "${answer:24:4}" = "0200" ] || fail "answer is not message 2: $answer"
[ "${answer:32:8}" = "23a992e9" ] || fail "answer is not from Crossbar: $answer"
[ "${answer:48:2}" = "01" ] || fail "Deskset 4.3.0-1 not found compatible: $answer"

# A test's crossbar keeps off the machine's SIP and RTSP ports (quiet_ports),
# so tests beside other crossbars never take each other's.
wait_line "$out" "Server ready for RTSP connections"
taken="$(ss -Htulnp | grep "pid=$pid," | awk '{ n = split($5, a, ":"); print a[n] }' | grep -xE '5060|8554|8080' || true)"
[ -z "$taken" ] || fail "crossbar took the well-known port(s) $taken"

stop_crossbar
[ "$exit_code" -eq 0 ] || fail "exit code $exit_code"

last="$(tail -n 1 "$out")"
case "$last" in
  *" - Orun Crossbar System shutdown complete.") ;;
  *) fail "last line is not the shutdown line: $last" ;;
esac
# Every line is stamped "MM/DD/YY hh:mm:ss - ".
grep -qvE '^[0-9]{2}/[0-9]{2}/[0-9]{2} [0-9]{2}:[0-9]{2}:[0-9]{2} - ' "$out" && fail "unstamped line"

# The activity log of the run: UTF-16LE with a byte-order mark, same lines.
log="$(ls "$data/crossbar/Activity Logs/"Activity_Log_*.txt)"
[ "$(head -c 2 "$log" | od -An -tx1 | tr -d ' ')" = "fffe" ] || fail "activity log without byte-order mark"
grep -q "Crossbar version:" <(iconv -f UTF-16LE -t UTF-8 "$log") || fail "activity log without the version line"
ls "$data/crossbar/Debug Logs/"Debug_Log_*.txt >/dev/null || fail "no debug log"
echo "crossbar started and stopped in order"
