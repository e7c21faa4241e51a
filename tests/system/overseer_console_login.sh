#!/usr/bin/env bash
# The console's own session (orun-admin --console) against the real crossbar
# at full capacity: 1,000 clients and 20,000 labels. The master login takes
# the whole configuration into the console's store (the time it took is
# printed), the status comes every second, and a wrong password is refused
# with the console's text.
set -euo pipefail
source "$(dirname "$0")/common.sh"
crossbar="$1"
admin="$2"
data="$(mktemp -d "${TMPDIR:-/tmp}/orun-system-XXXXXX")"
pid=""
trap '[ -n "$pid" ] && kill -KILL "$pid" 2>/dev/null; rm -rf "$data"' EXIT
out="$data/stdout.txt"
export ORUN_SYSTEM_DIR="$data/system" ORUN_USER_DIR="$data/user"

fail() {
  echo "FAIL: $*"
  echo "--- crossbar stdout (last lines)"; tail -n 40 "$out"
  echo "--- crossbar stderr"; cat "$data/stderr.txt"
  echo "--- console"; cat "$data/console.txt" "$data/console-err.txt" 2>/dev/null || true
  exit 1
}

port="$(free_port)"
audio_port="$(free_port)"
mkdir -p "$data/crossbar"
{
  printf '[FILE_INFORMATION]\nFILE_VERSION = 5\n[SYSTEM_SETTINGS]\nIP_PORT_FOR_PRIMARY_SERVER_DATA = %s\nIP_PORT_FOR_PRIMARY_SERVER_AUDIO = %s\n' "$port" "$audio_port"
  printf 'SYSTEM_ADMINISTRATOR_LOGIN_NAME = "admin"\nSYSTEM_ADMINISTRATOR_LOGIN_PASSWORD = "masterpw"\n'
  quiet_ports
  for s in $(seq 0 19); do printf '[~RTS %d~]\nSYSTEM_TYPE = TELEX\nSYSTEM_INDEX = %d\nSYSTEM_NAME = "RTS %d"\n' "$s" "$s" "$s"; done
  # Clients 0-999 are labels 10000-10999; every other id is an RTS port.
  awk 'BEGIN { for (i = 0; i < 1000; ++i)
         printf "[c%d]\nLABEL_ID = %d\nLABEL_CATEGORY = ORUN_CLIENT\nLABEL_INDEX = %d\nLABEL_TYPE = DSK_DESKTOP_PANEL\nSELECTOR_NAME = \"Desk %d\"\nLOGIN_NAME = \"desk%d\"\nLOGIN_PASSWORD = \"pw%d\"\n",
                i, 10000 + i, i, i, i, i
       n = 0; for (id = 11000; id <= 29999; ++id) {
         printf "[_t.%d.p.%d_]\nLABEL_ID = %d\nSYSTEM_TYPE = TELEX\nSYSTEM_INDEX = %d\nLABEL_CATEGORY = TELEX_PORT\nLABEL_INDEX = %d\nEXTERNAL_NAME_LONG = \"Port %d\"\n",
                int(n / 960), n % 960, id, int(n / 960), n % 960, n; ++n } }'
  printf '[EOF]\n'
} >"$data/crossbar/SystemConfiguration.txt"

ORUN_HEADLESS=1 ORUN_DATA_DIR="$data/crossbar" "$crossbar" >"$out" 2>"$data/stderr.txt" &
pid=$!
wait_crossbar_ready

console() {  # arguments...; sets code
  set +e
  "$admin" --console --port "$port" --timeout-ms 60000 "$@" >"$data/console.txt" 2>"$data/console-err.txt"
  code=$?
  set -e
}

console --name admin --password masterpw --listen-ms 2600
[ "$code" = 0 ] || fail "master login: exit code $code"
grep -qx 'login: accepted index -1 level 1' "$data/console.txt" || fail "no master acceptance"
line="$(grep '^configuration: ' "$data/console.txt" || true)"
case "$line" in
  "configuration: 20000 labels, 1000 credentials in "*" ms") echo "full-capacity console login: ${line#configuration: }" ;;
  *) fail "configuration line: \"$line\"" ;;
esac
statuses="$(grep -c '^status: up ' "$data/console.txt" || true)"
[ "$statuses" -ge 2 ] || fail "$statuses status lines in 2.6 s (2 expected)"
grep -qx 'logout: done' "$data/console.txt" || fail "no logout"

console --name admin --password wrong
[ "$code" = 4 ] || fail "wrong password: exit code $code (4 expected)"
grep -qx 'login: failed (Provided user name and/or password is invalid!)' "$data/console.txt" ||
  fail "wrong password: $(cat "$data/console.txt")"
echo "PASS"
