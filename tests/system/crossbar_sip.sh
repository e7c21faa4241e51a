#!/usr/bin/env bash
# The real crossbar's SIP connection thread: with no SIP port nothing
# listens for SIP; with one, the ready line, an unknown user's registration
# logged as such, a label's user registering gets that label its client, a
# deletion of that label over the web API stops the client and erases its
# user, and SIGINT stops crossbar with a client up.
set -euo pipefail
source "$(dirname "$0")/common.sh"
crossbar="$1"
data="$(mktemp -d "${TMPDIR:-/tmp}/orun-system-XXXXXX")"
pid=""
trap '[ -n "$pid" ] && kill -KILL "$pid" 2>/dev/null; rm -rf "$data"' EXIT
out="$data/stdout.txt"

fail() {
  echo "FAIL: $*"
  for log in "$data"/*.log; do [ -f "$log" ] && { echo "--- $log"; cat "$log"; }; done
  echo "--- crossbar stdout"; cat "$out" 2>/dev/null || true
  exit 1
}

# $1: the SIP port (0: none).
run_crossbar() {
  port="$(free_port)"
  http="$(free_port)"
  mkdir -p "$data/crossbar"
  cat >"$data/crossbar/SystemConfiguration.txt" <<CONFIG
[FILE_INFORMATION]
FILE_VERSION = 5
[SYSTEM_SETTINGS]
$(quiet_ports)
IP_PORT_FOR_PRIMARY_SERVER_DATA = $port
IP_PORT_FOR_PRIMARY_SERVER_AUDIO = $(free_port)
IP_PORT_FOR_PRIMARY_SERVER_SIP = $1
IP_PORT_FOR_WEB_SERVER_HTTP = $http
SYSTEM_ADMINISTRATOR_LOGIN_NAME = "admin"
SYSTEM_ADMINISTRATOR_LOGIN_PASSWORD = "masterpw"
SIP_DOMAIN_AUTHENTICATION = OFF
[phone]
LABEL_ID = 10001
LABEL_CATEGORY = ORUN_CLIENT
LABEL_INDEX = 3
LABEL_TYPE = SIP_SOFTPHONE
SELECTOR_NAME = "Phone"
LOGIN_NAME = "phone"
LOGIN_PASSWORD = "secret"
[other]
LABEL_ID = 10002
LABEL_CATEGORY = ORUN_CLIENT
LABEL_INDEX = 4
LABEL_TYPE = SIP_SOFTPHONE
SELECTOR_NAME = "Other"
LOGIN_NAME = "other"
LOGIN_PASSWORD = "secret"
[EOF]
CONFIG
  ORUN_HEADLESS=1 ORUN_DATA_DIR="$data/crossbar" "$crossbar" >"$out" 2>"$data/stderr.txt" &
  pid=$!
  wait_crossbar_ready
}

# $1: the user; $2: the log's name. Registers without a challenge (domain
# authentication is off, so any user may) and expects the 200.
register() {
  cat >"$data/$2.xml" <<XML
<?xml version="1.0" encoding="ISO-8859-1" ?>
<scenario name="$2">
<send retrans="500"><![CDATA[
REGISTER sip:[remote_ip] SIP/2.0
Via: SIP/2.0/[transport] [local_ip]:[local_port];branch=[branch]
From: <sip:$1@[remote_ip]>;tag=[pid]reg[call_number]
To: <sip:$1@[remote_ip]>
Call-ID: [call_id]
CSeq: 1 REGISTER
Contact: <sip:$1@[local_ip]:[local_port]>
Expires: 60
Max-Forwards: 70
Content-Length: 0

]]></send>
<recv response="200"/>
</scenario>
XML
  (cd "$data" && sipp "$sip_host:$sip_port" -sf "$2.xml" -i 127.0.0.1 -p "$(free_port)" -m 1 -nostdin \
    -timeout 15s -timeout_error >"$data/$2.log" 2>&1) || fail "the $2 registration failed"
}

# The ports crossbar ($pid) listens on, TCP and UDP, one a line.
crossbar_ports() {
  ss -Htulnp | grep "pid=$pid," | awk '{ n = split($5, a, ":"); print a[n] }' | sort -u
}

# No SIP port: no ready line and no socket on the default SIP port.
run_crossbar 0
grep -qx 5060 <(crossbar_ports) && fail "crossbar listens on 5060 without a SIP port"
stop_crossbar
[ "$exit_code" -eq 0 ] || fail "crossbar exit code $exit_code without SIP"
grep -q "Server ready for SIP connections" "$out" && fail "SIP started without a port"

sip_port="$(free_port)"
run_crossbar "$sip_port"
wait_line "$out" "Server ready for SIP connections \.\.\.  IP Address: [0-9.]+:$sip_port"
# The registrar serves the server's own address as its domain.
sip_host="$(sed -n "s/.*Server ready for SIP connections \.\.\.  IP Address: \([0-9.]*\):$sip_port.*/\1/p" "$out")"
[ "$(crossbar_ports | grep -cx "$sip_port")" -ge 1 ] || fail "crossbar does not listen on $sip_port"
register stranger unknown
wait_line "$out" "\[stranger\]: Unknown SIP Client Registration \.\.\. AOR: stranger@$sip_host, Contact Detail: "
register phone phone
wait_line "$out" "\[Phone\]: SIP Client ready for session activation \.\.\. Address of Record: phone@$sip_host"
register other other
wait_line "$out" "\[Other\]: SIP Client ready for session activation \.\.\. Address of Record: other@$sip_host"

# The label's deletion waits for its client (never under the store's lock,
# which the client and the SIP thread read meanwhile).
api="http://127.0.0.1:$http/api/v1"
code="$(curl -sS --max-time 20 -o "$data/login.json" -w '%{http_code}' -X POST \
  --data-binary '{"LOGIN_NAME":"admin","LOGIN_PASSWORD":"masterpw"}' "$api/authentication")"
[ "$code" = 200 ] || fail "master login: $code"
token="$(access_token "$data/login.json")"
code="$(curl -sS --max-time 20 -o /dev/null -w '%{http_code}' -X DELETE -H "Authorization: Bearer $token" \
  "$api/config/clients/10001")"
[ "$code" = 204 ] || fail "the SIP label's deletion: $code"
wait_line "$out" "\[n/a\]: System Configuration changed \.\.\. 'Phone' deleted"
register phone gone
wait_line "$out" "\[phone\]: Unknown SIP Client Registration \.\.\. AOR: phone@$sip_host"
stop_crossbar
[ "$exit_code" -eq 0 ] || fail "crossbar exit code $exit_code with a SIP client up"
echo PASS
