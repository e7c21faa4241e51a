#!/usr/bin/env bash
# The real crossbar and its configuration file, on a private data folder:
#  1. started without a configuration, it writes the defaults file;
#  2. started again, it reads that file and leaves it byte for byte unchanged;
#  3. given a file of a later layout version, it says why in its log, refuses
#     to start (exit code 1) and leaves the file untouched.
set -euo pipefail
source "$(dirname "$0")/common.sh"
crossbar="$1"
data="$(mktemp -d "${TMPDIR:-/tmp}/orun-system-XXXXXX")"
pid=""
trap '[ -n "$pid" ] && kill -KILL "$pid" 2>/dev/null; rm -rf "$data"' EXIT
folder="$data/crossbar"
file="$folder/SystemConfiguration.txt"
out="$data/stdout.txt"

fail() { echo "FAIL: $*"; echo "--- stdout"; cat "$out"; echo "--- stderr"; cat "$data/stderr.txt"; exit 1; }

start() {
  ORUN_HEADLESS=1 ORUN_DATA_DIR="$folder" "$crossbar" >"$out" 2>"$data/stderr.txt" &
  pid=$!
}

# Waits for the running server's start line, then stops it in order.
run_and_stop() {
  start
  for _ in $(seq 1 100); do
    grep -q "Server configuration file:" "$out" && break
    kill -0 "$pid" 2>/dev/null || fail "crossbar ended before it was running"
    sleep 0.1
  done
  grep -q "Server configuration file:" "$out" || fail "no start-up line within 10 s"
  stop_crossbar
  [ "$exit_code" -eq 0 ] || fail "exit code $exit_code after SIGINT"
}

# 1. No configuration: the defaults file, UTF-16LE with its byte-order mark.
run_and_stop
[ -f "$file" ] || fail "no configuration file written"
[ "$(head -c 2 "$file" | od -An -tx1 | tr -d ' ')" = "fffe" ] || fail "file without byte-order mark"
text="$(iconv -f UTF-16LE -t UTF-8 "$file")"
grep -qE '^FILE_VERSION += 5' <<<"$text" || fail "no current version line"
grep -q '^\[EOF\]' <<<"$text" || fail "no [EOF] line"
cp "$file" "$data/first.txt"

# 2. Read back unchanged.
run_and_stop
cmp -s "$file" "$data/first.txt" || fail "the file changed on the second run"

# 3. A later layout version: refused, untouched.
printf '\xff\xfe' >"$file"
printf '[FILE_INFORMATION]\r\nFILE_VERSION = 6\r\n[EOF]\r\n' | iconv -f UTF-8 -t UTF-16LE >>"$file"
cp "$file" "$data/newer.txt"
start
wait_crossbar_end "on a file of version 6"
[ "$exit_code" -eq 1 ] || fail "exit code $exit_code on a file of version 6 (1 expected)"
grep -q "cannot be used: its layout version 6 is newer than this program's 5" "$out" || fail "no clear reason in the log"
grep -q "Server configuration file:" "$out" && fail "the server started"
cmp -s "$file" "$data/newer.txt" || fail "the version 6 file was changed"
echo "crossbar wrote its defaults, read them back unchanged and refused a newer file"
