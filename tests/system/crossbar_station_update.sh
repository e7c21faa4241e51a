#!/usr/bin/env bash
# Software update end to end: the real crossbar offers a two-component
# package from ApplicationUpdate.txt (a 40,000-byte file of launch mode 0 and
# an installer script of launch mode 2) and the test station plays the
# operator. A current Deskset is offered nothing; an older one that declines,
# or cancels after the first block, goes on to log in and leaves no folder
# behind; one that accepts downloads the package byte for byte into a private
# folder and starts the installer there with its command line (without the
# password), and ends.
set -euo pipefail
source "$(dirname "$0")/common.sh"
crossbar="$1"
station="$2"
data="$(mktemp -d "${TMPDIR:-/tmp}/orun-system-XXXXXX")"
pid=""
trap '[ -n "$pid" ] && kill -KILL "$pid" 2>/dev/null; rm -rf "$data"' EXIT
out="$data/stdout.txt"

fail() {
  echo "FAIL: $*"
  echo "--- crossbar stdout"; cat "$out"
  echo "--- crossbar stderr"; cat "$data/stderr.txt"
  echo "--- station stdout"; cat "$data/station.txt" 2>/dev/null || true
  echo "--- station stderr"; cat "$data/station-err.txt" 2>/dev/null || true
  exit 1
}

port="$(free_port)"
# An audio port of its own: a default one may be held by another test running beside this one.
audio_port="$(free_port)"
mkdir -p "$data/crossbar/pkg" "$data/tmp" "$data/launched"
cat >"$data/crossbar/SystemConfiguration.txt" <<CONFIG
[FILE_INFORMATION]
FILE_VERSION = 5
[SYSTEM_SETTINGS]
$(quiet_ports)
IP_PORT_FOR_PRIMARY_SERVER_DATA = $port
IP_PORT_FOR_PRIMARY_SERVER_AUDIO = $audio_port
[desk1]
LABEL_ID = 10001
LABEL_CATEGORY = ORUN_CLIENT
LABEL_INDEX = 0
LABEL_TYPE = DSK_DESKTOP_PANEL
SELECTOR_NAME = "Desk One"
LOGIN_NAME = "desk1"
LOGIN_PASSWORD = "first"
[EOF]
CONFIG

# The package: 4.4.0-1 for Desksets from 4.0.0-0 to 4.15.15-4095.
head -c 40000 /dev/urandom >"$data/crossbar/pkg/data.bin"
cat >"$data/crossbar/pkg/setup.sh" <<INSTALLER
#!/bin/sh
folder="\$(dirname "\$0")"
cp "\$folder/data.bin" "$data/launched/data.bin"
printf '%s\n' "\$@" >"$data/launched/arguments.txt"
printf '%s\n' "\$ORUN_LOGIN_PASSWORD" >"$data/launched/password.txt"
echo "\$folder" >"$data/launched/folder.txt"
INSTALLER
printf '%s\r\n' '; the test package' '[DESKSET_FOR_WINDOWS]' 'ENABLE = YES' 'PROMPT = YES' \
  'DESCRIPTION = "Deskset 4.4"' 'DIRECTORY = "pkg"' 'VERSION = 0x40000000-0x4FFFFF00' \
  'BUILD_VERSION = 0x44000100' 'FILE = "data.bin" 0' 'FILE = "setup.sh" 2' '[EOF]' \
  >"$data/crossbar/ApplicationUpdate.txt"

ORUN_HEADLESS=1 ORUN_DATA_DIR="$data/crossbar" "$crossbar" >"$out" 2>"$data/stderr.txt" &
pid=$!
wait_crossbar_ready

# Runs the station with TMPDIR in the test's folder; sets code.
station_run() {
  set +e
  TMPDIR="$data/tmp" "$station" --port "$port" --name desk1 --password first --timeout-ms 20000 "$@" \
    >"$data/station.txt" 2>"$data/station-err.txt"
  code=$?
  set -e
}

logged_in='login: accepted client 0 as "Desk One"'

# A current Deskset: compatible, no offer.
station_run --version 4.4.0-1 --update accept
[ "$code" -eq 0 ] || fail "current Deskset: exit code $code"
[ "$(sed -n 1,2p "$data/station.txt")" = "$(printf 'handshake: compatible\n%s' "$logged_in")" ] ||
  fail "current Deskset was offered something or did not log in"

# An older one that declines, then one that cancels after block 1: both log in.
station_run --update decline
[ "$code" -eq 0 ] || fail "declined: exit code $code"
[ "$(sed -n 1,4p "$data/station.txt")" = "$(printf 'handshake: compatible\nupdate: offered 0x44000100 (2 components)\nupdate: declined\n%s' "$logged_in")" ] ||
  fail "declined: unexpected lines"
station_run --update cancel
[ "$code" -eq 0 ] || fail "cancelled: exit code $code"
[ "$(sed -n 2p "$data/station.txt")" = "update: offered 0x44000100 (2 components)" ] || fail "cancelled: no offer"
[ "$(sed -n 3p "$data/station.txt")" = "update: cancelled after block 1" ] || fail "cancelled: no cancel line"
grep -qx "$logged_in" "$data/station.txt" || fail "cancelled: no login"
[ -z "$(ls -A "$data/tmp")" ] || fail "a declined or cancelled update left $(ls "$data/tmp")"
[ -z "$(ls -A "$data/launched")" ] || fail "an installer ran without confirmation"

# Accepted: downloaded into a private folder, then started there.
station_run --update accept --timeout-ms 20000
[ "$code" -eq 0 ] || fail "accepted: exit code $code"
[ "$(cat "$data/station.txt")" = "$(printf 'handshake: compatible\nupdate: offered 0x44000100 (2 components)\nupdate: downloaded and launched')" ] ||
  fail "accepted: unexpected lines"
for _ in $(seq 1 100); do
  [ -s "$data/launched/folder.txt" ] && break
  sleep 0.1
done
[ -s "$data/launched/folder.txt" ] || fail "the installer did not run"
folder="$(cat "$data/launched/folder.txt")"
case "$folder" in "$data/tmp/DSK_Update_0x44000100_"??????) ;; *) fail "installer folder $folder" ;; esac
[ "$(stat -c %a "$folder")" = 700 ] || fail "download folder mode $(stat -c %a "$folder")"
[ "$(stat -c %a "$folder/setup.sh")" = 700 ] || fail "installer mode $(stat -c %a "$folder/setup.sh")"
cmp "$data/crossbar/pkg/data.bin" "$data/launched/data.bin" || fail "data.bin differs"
cmp "$data/crossbar/pkg/setup.sh" "$folder/setup.sh" || fail "setup.sh differs"
expected_arguments="$(printf '%s\n' "$station" --port "$port" --name desk1 --timeout-ms 20000 --update accept --timeout-ms 20000)"
[ "$(cat "$data/launched/arguments.txt")" = "$expected_arguments" ] ||
  fail "installer arguments: $(cat "$data/launched/arguments.txt")"
[ "$(cat "$data/launched/password.txt")" = "" ] || fail "the station's password reached the installer"

stop_crossbar
[ "$exit_code" -eq 0 ] || fail "crossbar exit code $exit_code after SIGINT"
echo "a current Deskset was offered nothing; declined and cancelled updates logged in; an accepted one was downloaded and started"
