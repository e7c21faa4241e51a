#!/usr/bin/env bash
# A failover pair split while both run: the failover link (a relay) cut,
# the secondary serves after its activation delay while the primary keeps
# serving, each side gets a new client over REST and a new description of
# Desk 1, then the link heals. Both start from one configuration (one
# lineage, one time of last change) with a web port each, so both can be
# edited while apart. Afterwards:
#   - both saved files hold the configuration of the side edited last ($2),
#     no label id twice;
#   - the other side's configuration, with its new client and description,
#     is in its "Configuration Archive";
#   - both activity logs name what was dropped: the new client (added,
#     its ID the other's new client's) and Desk 1 (changed);
#   - the primary serves, the secondary stands by.
# Usage: crossbar_failover_split.sh <crossbar> <tcp_relay> <primary|secondary: the side edited last>
set -euo pipefail
source "$(dirname "$0")/common.sh"
crossbar="$1"
relay="$2"
last="$3"
first=$([ "$last" = primary ] && echo secondary || echo primary)
work="$(mktemp -d "${TMPDIR:-/tmp}/orun-failover-XXXXXX")"
primary_pid=""
secondary_pid=""
relay_pid=""
pid=""
trap 'exec 7>&- 2>/dev/null || true; kill -KILL $primary_pid $secondary_pid $relay_pid 2>/dev/null || true; rm -rf "$work"' EXIT

fail() {
  echo "FAIL (split, $last edited last): $*"
  show_pair
  echo "--- relay"; cat "$work/relay.txt" 2>/dev/null || true
  exit 1
}

source "$(dirname "$0")/failover_common.sh"
relay_port="$(free_port)"
primary_http="$(free_port)"
secondary_http="$(free_port)"
make_pair_folders
for side in primary secondary; do
  http="$primary_http"
  [ "$side" = secondary ] && http="$secondary_http"
  {
    printf '[FILE_INFORMATION]\nFILE_VERSION = 5\nLAST_CHANGE_TIME = 1700000000000\nCONFIGURATION_LINEAGE = 0123456789abcdef\n'
    printf '[SYSTEM_SETTINGS]\n'
    # The primary reaches the secondary's failover port through the relay.
    pair_settings 1 | sed "s/^IP_PORT_FOR_FAILOVER_DATA = .*/IP_PORT_FOR_FAILOVER_DATA = $relay_port/"
    printf '%s\n' "IP_PORT_FOR_WEB_SERVER_HTTP = $http" 'SYSTEM_ADMINISTRATOR_LOGIN_NAME = "chief"' \
      'SYSTEM_ADMINISTRATOR_LOGIN_PASSWORD = "chiefpw"'
    for i in 1 2 3 4 5; do
      printf '[desk%d]\nLABEL_ID = %d\nLABEL_CATEGORY = ORUN_CLIENT\nLABEL_INDEX = %d\nLABEL_TYPE = DSK_DESKTOP_PANEL\n' \
        "$i" $((10000 + i)) $((i - 1))
      printf 'SELECTOR_NAME = "Desk %d"\nLOGIN_NAME = "desk%d"\nLOGIN_PASSWORD = "p"\nDESCRIPTION = "as set up"\n' "$i" "$i"
    done
    printf '[EOF]\n'
  } >"$work/$side/crossbar/SystemConfiguration.txt"
done

start_relay
in_step() { grep -q '"FailoverConfigurationInStep"="0123456789abcdef 1700000000000"' "$work/$1/system/registry.txt" 2>/dev/null; }

start secondary
wait_for 20 "secondary failover port listening" port_open "$failover_port"
start primary
wait_for 20 "secondary standing by" state_is 2
wait_for 20 "the primary in step" in_step primary
wait_for 20 "the secondary in step" in_step secondary

# Apart: the secondary serves too.
echo cut >&7
wait_for 10 "the link cut" relay_says cut
wait_for 20 "the secondary serving" port_open "$secondary_data"
port_open "$primary_data" || fail "the primary stopped serving"
wait_for 20 "secondary web server" has_line secondary "Server ready for HTTP connections"
wait_for 20 "primary web server" has_line primary "Server ready for HTTP connections"

edit() {  # side name
  local http="$primary_http" token
  [ "$1" = secondary ] && http="$secondary_http"
  token="$(rest_login "http://127.0.0.1:$http/api/v1" chief chiefpw)"
  [ -n "$token" ] || fail "no token at the $1"
  [ "$(curl -sS --max-time 20 -o /dev/null -w '%{http_code}' -X POST -H "Authorization: Bearer $token" \
    --data-binary "{\"LABEL_CATEGORY\":\"ORUN_CLIENT\",\"LABEL_TYPE\":\"DSK_DESKTOP_PANEL\",\"LOGIN_NAME\":\"new$1\",\"LOGIN_PASSWORD\":\"n\",\"SELECTOR_NAME\":\"New $1\"}" \
    "http://127.0.0.1:$http/api/v1/config/clients")" = 200 ] || fail "the new client refused at the $1"
  [ "$(curl -sS --max-time 20 -o /dev/null -w '%{http_code}' -X PUT -H "Authorization: Bearer $token" \
    --data-binary "{\"DESCRIPTION\":\"edited on the $1\"}" "http://127.0.0.1:$http/api/v1/config/labels/10001")" = 204 ] ||
    fail "the description refused at the $1"
}
edit "$first"
edit "$last"

echo heal >&7
wait_for 10 "the link healed" relay_says healed
# The primary retries its link within 10 s.
wait_for 40 "the $first's edits named at the $first" has_line "$first" "Edit dropped: label \"New $first\" (ID 10006) added here ... its ID is \"New $last\""
wait_for 10 "the $first's edits named at the $last" has_line "$last" "Edit dropped at the partner: label \"New $first\" (ID 10006) added there ... its ID is \"New $last\" here"
has_line "$first" "Edit dropped: label \"Desk 1\" (ID 10001) changed here" || fail "the $first's description not named"
has_line "$last" "Edit dropped at the partner: label \"Desk 1\" (ID 10001) changed there" ||
  fail "the $first's description not named at the $last"
has_line "$last" "held edits this server had not received: the partner keeps it in its Configuration Archive as ReplacedConfiguration_" ||
  fail "the $last does not say where the $first's configuration is kept"
has_line "$last" "Edit dropped: label" && fail "the $last dropped its own edits"
one_serving() { port_open "$primary_data" && port_closed "$secondary_data" && state_is 2; }
wait_for 30 "the primary serving, the secondary standing by" one_serving
stop_pair

for side in primary secondary; do
  saved="$(saved_configuration "$side")"
  grep -q "^SELECTOR_NAME = \"New $last\"$" <<<"$saved" || fail "$side: the $last's new client missing"
  grep -q "^DESCRIPTION = \"edited on the $last\"$" <<<"$saved" || fail "$side: the $last's description missing"
  grep -q "New $first\|edited on the $first" <<<"$saved" && fail "$side: the $first's edits still in the file"
  dup="$(grep '^LABEL_ID = ' <<<"$saved" | sort | uniq -d)"
  [ -z "$dup" ] || fail "$side: one label id twice: $dup"
done
copy="$(ls "$work/$first/crossbar/Configuration Archive/"ReplacedConfiguration_*.txt 2>/dev/null | head -1)"
[ -n "$copy" ] || fail "no copy of the $first's configuration in its archive"
kept="$(iconv -f UTF-16LE -t UTF-8 "$copy" | tr -d '\r')"
grep -q "SELECTOR_NAME *= *\"New $first\"" <<<"$kept" || fail "the archived copy lacks the $first's new client"
grep -q "DESCRIPTION *= *\"edited on the $first\"" <<<"$kept" || fail "the archived copy lacks the $first's description"
echo "failover pair split ($last edited last): one configuration on both, the $first's edits archived and named"
