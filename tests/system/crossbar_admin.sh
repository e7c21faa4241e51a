#!/usr/bin/env bash
# The real crossbar and the test administration client over loopback, with a
# full label table: logins at each privilege level and every refusal, the
# initial configuration in order and in time, passwords hidden below full
# privileges, nothing served before login, a panel's change pushed to five
# consoles while a sixth is refused, and a stop with a console connected.
set -euo pipefail
source "$(dirname "$0")/common.sh"
crossbar="$1"
admin="$2"
data="$(mktemp -d "${TMPDIR:-/tmp}/orun-system-XXXXXX")"
pid=""
cleanup() {
  [ -n "$pid" ] && kill -KILL "$pid" 2>/dev/null
  for job in $(jobs -p); do kill "$job" 2>/dev/null; wait "$job" 2>/dev/null; done
  rm -rf "$data"
}
trap cleanup EXIT
out="$data/stdout.txt"

fail() {
  echo "FAIL: $*"
  echo "--- crossbar stdout (last lines)"; tail -n 40 "$out"
  echo "--- crossbar stderr"; cat "$data/stderr.txt"
  for f in "$data"/admin-*.txt; do [ -e "$f" ] && { echo "--- $f"; grep -v '^burst: ' "$f" | head -n 40; }; done
  exit 1
}

port="$(free_port)"
# An audio port of its own: the default one may be held by another crossbar running beside this one.
audio_port="$(free_port)"
mkdir -p "$data/crossbar"
config="$data/crossbar/SystemConfiguration.txt"

client() {  # section id index name login password extra-lines...
  printf '[%s]\nLABEL_ID = %s\nLABEL_CATEGORY = ORUN_CLIENT\nLABEL_INDEX = %s\nLABEL_TYPE = DSK_DESKTOP_PANEL\n' "$1" "$2" "$3"
  printf 'SELECTOR_NAME = "%s"\nLOGIN_NAME = "%s"\nLOGIN_PASSWORD = "%s"\n' "$4" "$5" "$6"
  shift 6
  for line in "$@"; do printf '%s\n' "$line"; done
}
{
  printf '[FILE_INFORMATION]\nFILE_VERSION = 5\n[SYSTEM_SETTINGS]\nIP_PORT_FOR_PRIMARY_SERVER_DATA = %s\nIP_PORT_FOR_PRIMARY_SERVER_AUDIO = %s\n' "$port" "$audio_port"
  printf 'SYSTEM_ADMINISTRATOR_LOGIN_NAME = "admin"\nSYSTEM_ADMINISTRATOR_LOGIN_PASSWORD = "masterpw"\n'
  quiet_ports
  for s in $(seq 0 20); do printf '[~RTS %d~]\nSYSTEM_TYPE = TELEX\nSYSTEM_INDEX = %d\nSYSTEM_NAME = "RTS %d"\n' "$s" "$s" "$s"; done
  client desk1 10001 0 "Desk One" desk1 first "ADMINISTRATOR_PRIVELEGES = ON"
  client std 10002 1 Standard std stdpw "OVERSEER_PRIVILEGES = STANDARD_PRIVILEGES"
  client diag 10003 2 Diagnostic diag diagpw "OVERSEER_PRIVILEGES = DIAGNOSTIC_PRIVILEGES"
  client none 10004 3 Nobody none nonepw
  client susp 10005 4 Suspended susp susppw "LABEL_DISABLED = ON"
  client dom 10006 5 Domain Dom.User dompw "USE_DOMAIN_AUTHENTICATION = ON" "OVERSEER_PRIVILEGES = STANDARD_PRIVILEGES"
  printf '[pl1]\nLABEL_ID = 10007\nLABEL_CATEGORY = ORUN_PARTY_LINE\nLABEL_INDEX = 0\nSELECTOR_NAME = "Line One"\n'
  printf '[pl2]\nLABEL_ID = 10008\nLABEL_CATEGORY = ORUN_PARTY_LINE\nLABEL_INDEX = 1\nSELECTOR_NAME = "Line Two"\n'
  # Every other label id: RTS ports of the remote systems.
  awk 'BEGIN { n = 0; for (id = 10000; id <= 29999; ++id) { if (id >= 10001 && id <= 10008) continue;
         printf "[_t.%d.p.%d_]\nLABEL_ID = %d\nSYSTEM_TYPE = TELEX\nSYSTEM_INDEX = %d\nLABEL_CATEGORY = TELEX_PORT\nLABEL_INDEX = %d\nEXTERNAL_NAME_LONG = \"Port %d\"\n",
                int(n / 960), n % 960, id, int(n / 960), n % 960, n; ++n } }'
  printf '[EOF]\n'
} >"$config"

ORUN_HEADLESS=1 ORUN_DATA_DIR="$data/crossbar" "$crossbar" >"$out" 2>"$data/stderr.txt" &
pid=$!
wait_crossbar_ready

run_admin() {  # output-name arguments...
  local name="$1"
  shift
  set +e
  "$admin" --port "$port" --timeout-ms 20000 "$@" >"$data/admin-$name.txt" 2>"$data/admin-$name-err.txt"
  code=$?
  set -e
}

# --- Logins: one run each; the login line and the exit code.
while IFS='|' read -r what expected_code expected_line args; do
  [ -z "$what" ] && continue
  # shellcheck disable=SC2086
  eval "run_admin login $args"
  line="$(grep -E '^(login|link):' "$data/admin-login.txt" | tail -n 1 || true)"
  [ "$code" = "$expected_code" ] || fail "$what: exit code $code ($expected_code expected)"
  [ "$line" = "$expected_line" ] || fail "$what: \"$line\" (\"$expected_line\" expected)"
done <<'CASES'
master|0|login: accepted index -1 level 1|--name admin --password masterpw
standard|0|login: accepted index 1 level 2|--name std --password stdpw
diagnostic|0|login: accepted index 2 level 3|--name diag --password diagpw
wrong password|4|login: rejected (reason 1)|--name std --password wrong
no privileges|4|login: rejected (reason 6)|--name none --password nonepw
suspended without privileges|4|login: rejected (reason 4)|--name susp --password susppw
domain login in another case|0|login: accepted index 5 level 2|--name DOM.USER --domain
domain client's plain password|4|login: rejected (reason 1)|--name Dom.User --password dompw
empty name|4|login: rejected (reason 1)|--name '' --password ''
version 4.3.2|4|login: rejected (reason 3)|--name admin --password masterpw --version 4.3.2.0
107 bytes|5|login: no answer|--name admin --password masterpw --login-bytes 107 --timeout-ms 1000
fifth failure|4|link: closed by Crossbar|--name std --password wrong --attempts 5
CASES
[ "$(grep -c '^login: rejected (reason 1)$' "$data/admin-login.txt")" = 5 ] || fail "five rejections expected"

# --- The initial configuration: ids, parameters and sizes in order, in time.
run_admin burst --name admin --password masterpw --print-burst
[ "$code" = 0 ] || fail "master burst: exit code $code"
labels=20000
sed -n 's/^burst: \([0-9]*\) [A-Z_]* param \([0-9]*\) bytes \([0-9]*\).*/\1 \2 \3/p' "$data/admin-burst.txt" >"$data/ids.txt"
[ "$(wc -l <"$data/ids.txt")" = $((labels + 8)) ] || fail "burst of $(wc -l <"$data/ids.txt") messages"
systems="$(sed -n '4s/^2011 \([0-9]*\) .*/\1/p' "$data/ids.txt")"
[ "$(head -n 5 "$data/ids.txt" | tr '\n' ' ')" = "6001 0 20 2005 0 400 2018 0 200 2011 $systems $((systems * 100)) 2010 65535 0 " ] ||
  fail "burst head: $(head -n 5 "$data/ids.txt" | tr '\n' ' ')"
sed -n "6,$((labels + 5))p" "$data/ids.txt" | awk '$1 != 2010 || $3 != 300 || $2 < 10000 || $2 > 29999 { bad = 1 } END { exit bad }' ||
  fail "a label message of the wrong id or size"
[ "$(sed -n "6,$((labels + 5))p" "$data/ids.txt" | cut -d' ' -f2 | sort -u | wc -l)" = "$labels" ] || fail "labels repeated"
[ "$(tail -n 3 "$data/ids.txt" | tr '\n' ' ')" = "2009 65535 86 2008 6 516 6002 0 0 " ] ||
  fail "burst tail: $(tail -n 3 "$data/ids.txt" | tr '\n' ' ')"
grep -q '^burst: 2009 .* name "admin" password set$' "$data/admin-burst.txt" || fail "master record at level 1"
ms="$(sed -n 's/^configuration: [0-9]* messages in \([0-9]*\) ms$/\1/p' "$data/admin-burst.txt")"
[ -n "$ms" ] && [ "$ms" -lt 2000 ] || fail "20,000 labels took ${ms:-?} ms"

# Level 2: every password zeroed, the master record without name.
run_admin level2 --name std --password stdpw --print-burst
grep -q '^burst: 2009 .* param 65535 .* name "" password empty$' "$data/admin-level2.txt" || fail "master record at level 2"
grep -q '^burst: 2008 .* entries 6 passwords 0$' "$data/admin-level2.txt" || fail "credentials list at level 2"

# --- Five consoles wait for a push; a sixth is refused.
start_console() {  # number name password
  "$admin" --port "$port" --timeout-ms 30000 --name "$2" --password "$3" --wait-for 2010 \
    >"$data/admin-console$1.txt" 2>"$data/admin-console$1-err.txt" &
  for _ in $(seq 1 200); do grep -q '^configuration: ' "$data/admin-console$1.txt" && break; sleep 0.1; done
  grep -q '^configuration: ' "$data/admin-console$1.txt" || fail "console $1 did not log in"
}
start_console 1 admin masterpw
start_console 2 std stdpw
start_console 3 diag diagpw
start_console 4 admin masterpw

# Before login a console's 2005 and 6022 are dropped and it is sent nothing;
# the consoles logged in are sent nothing either.
head -c 400 /dev/zero >"$data/options.bin"
run_admin early --no-login --send "2005@$data/options.bin" --send 6022= --listen-ms 500
[ "$code" = 0 ] || fail "console without login: exit code $code"
grep -q '^received' "$data/admin-early.txt" && fail "a console without login was sent something"

start_console 5 std stdpw
run_admin sixth --name admin --password masterpw
[ "$code" = 2 ] || fail "the sixth console: exit code $code (2 expected)"

# A panel with administrator rights disables a label: every console gets it.
run_admin panel --app panel --name desk1 --password first --send 1008=14270100
[ "$code" = 0 ] || fail "panel: exit code $code"
for job in $(jobs -p); do [ "$job" = "$pid" ] || wait "$job" || fail "a console ended with an error"; done
for n in 1 2 3 4 5; do
  got="$(grep '^received' "$data/admin-console$n.txt")"
  [ "$got" = 'received 2010 CONFIGURATION_DATA_LABEL_LIST_UPDATE param 10004 bytes 300 label "Nobody" category 0 index 0 kind 0 number 3' ] ||
    fail "console $n received: $got"
done

# --- A stop with a console connected returns.
"$admin" --port "$port" --timeout-ms 30000 --name admin --password masterpw --listen-ms 60000 \
  >"$data/admin-last.txt" 2>&1 &
last=$!
for _ in $(seq 1 200); do grep -q '^configuration: ' "$data/admin-last.txt" && break; sleep 0.1; done
stop_crossbar
[ "$exit_code" -eq 0 ] || fail "crossbar exit code $exit_code after SIGINT"
grep -q "\[admin\]: Administrator logout" "$out" || fail "no logout line"
set +e
wait "$last"
code=$?
set -e
[ "$code" = 2 ] || fail "the console connected at the stop: exit code $code (2 expected)"

echo "consoles logged in at each level, read 20,000 labels in $ms ms, and saw a panel's change"
