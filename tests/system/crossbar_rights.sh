#!/usr/bin/env bash
# Administrators' rights through both doors of the real crossbar: the
# console's link (orun-admin at standard and diagnostic level) and REST
# (curl with a standard token). Below master rights nobody suspends or
# deletes a client holding master rights, nor deletes any client; plain
# clients may be suspended. A master still logs in by both doors after the
# refusals, and is locked out of both once the master credentials suspend it.
set -euo pipefail
source "$(dirname "$0")/common.sh"
crossbar="$1"
admin="$2"
data="$(mktemp -d "${TMPDIR:-/tmp}/orun-system-XXXXXX")"
pid=""
trap '[ -n "$pid" ] && kill -KILL "$pid" 2>/dev/null; rm -rf "$data"' EXIT
out="$data/stdout.txt"

fail() {
  echo "FAIL: $*"
  echo "--- crossbar stdout"; tail -n 40 "$out"
  for f in "$data"/admin-*.txt; do [ -e "$f" ] && { echo "--- $f"; cat "$f"; }; done
  exit 1
}

port="$(free_port)"
# An audio port of its own: the default one may be held by another crossbar running beside this one.
audio_port="$(free_port)"
http="$(free_port)"
client() {  # section label-id index login privileges
  printf '[%s]\nLABEL_ID = %s\nLABEL_CATEGORY = ORUN_CLIENT\nLABEL_INDEX = %s\nLABEL_TYPE = DSK_DESKTOP_PANEL\n' "$1" "$2" "$3"
  printf 'SELECTOR_NAME = "%s"\nLOGIN_NAME = "%s"\nLOGIN_PASSWORD = "%spw"\n' "$1" "$1" "$1"
  [ -z "$4" ] || printf 'OVERSEER_PRIVILEGES = %s\n' "$4"
}
mkdir -p "$data/crossbar"
{
  printf '[FILE_INFORMATION]\nFILE_VERSION = 5\n[SYSTEM_SETTINGS]\n'
  printf 'IP_PORT_FOR_PRIMARY_SERVER_DATA = %s\nIP_PORT_FOR_PRIMARY_SERVER_AUDIO = %s\n' "$port" "$audio_port"
  printf 'IP_PORT_FOR_WEB_SERVER_HTTP = %s\n' "$http"
  printf 'SYSTEM_ADMINISTRATOR_LOGIN_NAME = "admin"\nSYSTEM_ADMINISTRATOR_LOGIN_PASSWORD = "masterpw"\n'
  client boss 10001 0 MASTER_PRIVILEGES
  client std 10002 1 STANDARD_PRIVILEGES
  client diag 10003 2 DIAGNOSTIC_PRIVILEGES
  client p1 10004 3 ""
  client p2 10005 4 ""
  client p3 10006 5 ""
  client p4 10007 6 ""
  printf '[EOF]\n'
} >"$data/crossbar/SystemConfiguration.txt"

ORUN_HEADLESS=1 ORUN_DATA_DIR="$data/crossbar" "$crossbar" >"$out" 2>"$data/stderr.txt" &
pid=$!
wait_crossbar_ready
wait_line "$out" "Server ready for HTTP connections ...  IP Address: .*:$http"

run_admin() {  # output-name arguments...
  local name="$1"
  shift
  set +e
  "$admin" --port "$port" --timeout-ms 20000 "$@" >"$data/admin-$name.txt" 2>&1
  code=$?
  set -e
}
base="http://127.0.0.1:$http/api/v1"
curl_status() {  # output-file curl-arguments...: prints the HTTP status
  local file="$1"
  shift
  curl -sS --max-time 20 -o "$file" -w '%{http_code}' "$@"
}

master_token="$(rest_login "$base" admin masterpw)"
standard_token="$(rest_login "$base" std stdpw)"
[ -n "$master_token" ] && [ -n "$standard_token" ] || fail "REST logins"

# The label records to send back, suspended, by the console's link.
labels=(boss p1 p2 p3 p4)
ids=(10001 10004 10005 10006 10007)
for i in "${!labels[@]}"; do
  file="$data/${labels[$i]}.bin"
  run_admin "save-${labels[$i]}" --name admin --password masterpw --save-burst "2010:${ids[$i]}@$file"
  [ "$code" = 0 ] || fail "no label record ${ids[$i]}: exit code $code"
  flags="$(od -An -tu1 -j260 -N1 "$file" | tr -d ' ')"
  printf "\\x$(printf %02x $((flags | 2)))" | dd of="$file" bs=1 seek=260 conv=notrunc status=none
done
id_of() { for i in "${!labels[@]}"; do if [ "${labels[$i]}" = "$1" ]; then echo "${ids[$i]}"; fi; done; }

# act door level action target: carries the request out through that door.
act() {
  local door="$1" level="$2" action="$3" target="$4" id
  id="$(id_of "$4")"
  if [ "$door" = console ]; then
    local name password message
    case "$level" in master) name=admin password=masterpw ;; *) name="$level" password="${level}pw" ;; esac
    case "$action" in suspend) message="6012:$id@$data/$target.bin" ;; delete) message="6014:$id=" ;; esac
    # The record request behind it is answered only once the change was handled.
    run_admin "$door-$level-$action-$target" --name "$name" --password "$password" --send "$message" \
      --send 6006:0= --wait-for 2006
    [ "$code" = 0 ] || fail "$door $level $action $target: exit code $code"
  else
    local token="$standard_token"
    [ "$level" = master ] && token="$master_token"
    case "$action" in
      suspend) status="$(curl_status "$data/r.json" -X PUT -H "Authorization: Bearer $token" \
        --data-binary '{"LABEL_DISABLED":"ON"}' "$base/config/clients/$id")" ;;
      delete) status="$(curl_status "$data/r.json" -X DELETE -H "Authorization: Bearer $token" \
        "$base/config/clients/$id")" ;;
    esac
    echo "$door $level $action $target: HTTP $status" >>"$data/admin-rest.txt"
  fi
}
# done action target: whether the action shows in the store (read by the master over REST).
done_() {
  local id status
  id="$(id_of "$2")"
  status="$(curl_status "$data/g.json" -H "Authorization: Bearer $master_token" "$base/config/clients/$id")"
  case "$1" in
    suspend) [ "$status" = 200 ] && grep -q '"LABEL_DISABLED":"ON"' "$data/g.json" ;;
    delete) [ "$status" = 404 ] ;;
  esac
}

# door level action target expected
table='console std suspend boss refused
console diag suspend boss refused
rest std suspend boss refused
console std suspend p1 done
console diag suspend p2 done
rest std suspend p3 done
console std delete p4 refused
console diag delete p4 refused
rest std delete p4 refused'
while read -r door level action target expected; do
  act "$door" "$level" "$action" "$target"
  if done_ "$action" "$target"; then got=done; else got=refused; fi
  [ "$got" = "$expected" ] || fail "$door at level $level: $action $target $got, expected $expected"
done <<<"$table"
[ "$(grep -c 'HTTP 403' "$data/admin-rest.txt")" = 2 ] || fail "REST refusals: $(cat "$data/admin-rest.txt")"

# The master keeps both doors after every refusal.
run_admin boss --name boss --password bosspw
[ "$code" = 0 ] || fail "the master client could not log in on the console's link: exit code $code"
[ -n "$(rest_login "$base" boss bosspw)" ] || fail "the master client could not log in over REST"

# Master rights may do both.
act console master delete p4
done_ delete p4 || fail "the master credentials could not delete a plain client"
act console master suspend boss
done_ suspend boss || fail "the master credentials could not suspend a master client"
run_admin boss-suspended --name boss --password bosspw
[ "$code" = 4 ] && grep -q 'rejected (reason 4)' "$data/admin-boss-suspended.txt" ||
  fail "a suspended master logged in on the console's link"
[ -z "$(rest_login "$base" boss bosspw)" ] || fail "a suspended master logged in over REST"

stop_crossbar
[ "$exit_code" -eq 0 ] || fail "crossbar exit code $exit_code after SIGINT"
echo "rights alike through the console's link and REST"
