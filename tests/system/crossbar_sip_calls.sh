#!/usr/bin/env bash
# SIP calls through the real crossbar with baresip as the SIP devices
# (domain authentication on):
# - baresip registering as the user of a label whose outbound activation is
#   ON_REGISTRATION gets the server's INVITE within 2 s of its registration;
# - in that call an orun-station listening and talking to the label hears
#   baresip's 440 Hz sine, and baresip records the station's 1,000 Hz tone;
# - a second contact of the same user ends the active call (the client calls
#   again); the label's client stops only once both contacts are gone;
# - with both labels' clients up, a SIP restart asked for by new system
#   options (another SIP port, sent by orun-admin) stops them and adds every
#   label's user again: both register at the new port;
# - SIGINT then ends crossbar with SIP clients up.
set -euo pipefail
source "$(dirname "$0")/common.sh"
source "$(dirname "$0")/sip_common.sh"
crossbar="$1"
station="$2"
admin="$3"
wav_check="$4"
data="$(mktemp -d "${TMPDIR:-/tmp}/orun-system-XXXXXX")"
pid=""
alice_pid=""
declare -A baresip_pids=()
cleanup() {
  exec 5>&- 2>/dev/null || true
  for p in "${baresip_pids[@]}" $alice_pid $pid; do kill -KILL "$p" 2>/dev/null || true; done
  rm -rf "$data"
}
trap cleanup EXIT
out="$data/stdout.txt"
err="$data/stderr.txt"

fail() {
  echo "FAIL: $*"
  echo "--- crossbar stdout"; tail -n 80 "$out"
  echo "--- crossbar stderr"; tail -n 40 "$err"
  for f in "$data"/alice.txt "$data"/alice-err.txt "$data"/admin-*.txt; do
    [ -e "$f" ] && { echo "--- $f"; tail -n 30 "$f"; }
  done
  for name in "${!baresip_pids[@]}"; do echo "--- baresip $name"; tail -n 60 "$data/$name/log.txt"; done
  exit 1
}

port="$(free_port)"
audio_port="$(free_port)"
sip_port="$(free_port)"
mkdir -p "$data/crossbar"
cat >"$data/crossbar/SystemConfiguration.txt" <<CONFIG
[FILE_INFORMATION]
FILE_VERSION = 5
[SYSTEM_SETTINGS]
$(quiet_ports)
IP_PORT_FOR_PRIMARY_SERVER_DATA = $port
IP_PORT_FOR_PRIMARY_SERVER_AUDIO = $audio_port
IP_PORT_FOR_PRIMARY_SERVER_SIP = $sip_port
IP_PORT_FOR_WEB_SERVER_HTTP = $(free_port)
SYSTEM_ADMINISTRATOR_LOGIN_NAME = "admin"
SYSTEM_ADMINISTRATOR_LOGIN_PASSWORD = "masterpw"
SIP_DOMAIN_AUTHENTICATION = ON
AUDIO_OUTPUT_LEVEL_GAIN_STEP = 0
[ORUN_CLIENT_DEFAULTS]
AUDIO_AGC_ENABLE = OFF
$(alice_and_phone_labels "SIP_OUTBOUND_SESSION_ACTIVATION = ON_REGISTRATION")
[other]
LABEL_ID = 10003
LABEL_CATEGORY = ORUN_CLIENT
LABEL_INDEX = 2
LABEL_TYPE = SIP_SOFTPHONE
SELECTOR_NAME = "Other"
LOGIN_NAME = "other"
LOGIN_PASSWORD = "secret2"
[EOF]
CONFIG
# Information lines of the SIP clients (trace category 16) on standard error:
# when a client starts and when its stop is awaited.
printf '\x01\x00\x00\x00\xff\xff\x10\x5c' >"$data/crossbar/DebugFilter.bin"
ORUN_HEADLESS=1 ORUN_DEBUG_OUTPUT=1 ORUN_DATA_DIR="$data/crossbar" "$crossbar" >"$out" 2>"$err" &
pid=$!
wait_crossbar_ready
wait_line "$out" "Server ready for SIP connections \.\.\.  IP Address: [0-9.]+:$sip_port"
# The registrar serves the server's own address as its domain.
sip_host="$(sed -n "s/.*Server ready for SIP connections \.\.\.  IP Address: \([0-9.]*\):$sip_port.*/\1/p" "$out")"

# Alice, a panel with UDP audio speaking a 1,000 Hz tone.
start_alice "$station" "$port"

# The phone registers: the server's INVITE follows within 2 s.
aor="sip:phone@$sip_host:$sip_port"
start_baresip phone1 "<$aor>;auth_pass=secret;answermode=auto;regint=60;audio_codecs=PCMU"
# In its SIP trace: the first 200 answers the REGISTER (after the 401).
when_baresip registered phone1 '^SIP/2.0 200 OK'
when_baresip invited phone1 '^INVITE sip:'
echo "the INVITE came $((invited - registered)) ms after the registration"
[ $((invited - registered)) -le 2000 ] || fail "the INVITE came $((invited - registered)) ms after the registration"
wait_line "$out" '\[Phone\]: SIP Client Session Activation'

# Alice listens and talks to the phone while both tones play; she speaks
# PCM (a loud pure tone is no fair test of a speech codec).
alice "codec 0"
wait_line "$data/alice.txt" '^codec 0: asked and in use$'
alice "listen on 10002"
alice "talk on 10002"
alice "send 2000"
wait_line "$data/alice.txt" '^send: [0-9]+ frames, then a stop$'
alice "save $data/alice-heard.wav"
wait_line "$data/alice.txt" "^saved: [0-9]+ samples to $data/alice-heard.wav\$"
"$wav_check" tone "$data/alice-heard.wav" 440 1000 || fail "alice did not hear the phone's 440 Hz"

# A second contact of the phone's user: the active call ends; the client
# calls again (the second phone only rings, the first answers).
start_baresip phone2 "<$aor>;auth_pass=secret;regint=60"
wait_count "$out" '\[Phone\]: SIP Client ready for session activation' 2
wait_line "$out" '\[Phone\]: SIP Client Session Deactivation'
wait_count "$out" '\[Phone\]: SIP Client Session Activation' 2
# The first call's recording is closed: what the phone heard was alice's tone.
recording="$(ls "$data/phone1/"*dec.wav 2>/dev/null | head -n 1)"
[ -n "$recording" ] || fail "baresip recorded nothing"
"$wav_check" tone "$recording" 1000 1000 || fail "the phone did not hear alice's 1,000 Hz"

# One contact goes: the client stays (the call goes on); both gone: it stops.
stop_baresip phone2
wait_line "$out" '\[Phone\]: SIP Client De-registration'
grep -q '\[1\]: Starting wait for thread termination' "$err" && fail "the client stopped with a contact left"
[ "$(count_lines "$out" '\[Phone\]: SIP Client Session Deactivation')" -eq 1 ] || fail "the call ended with a contact left"
stop_baresip phone1
wait_count "$out" '\[Phone\]: SIP Client De-registration' 2
wait_line "$err" '\[1\]: Starting wait for thread termination'
wait_line "$err" '\[Phone\]: Client Shutdown Complete'

# Both labels' devices register (the phone's rings: the client calls it).
# $1: the baresip's name; $2: the SIP port.
register_both() {
  start_baresip "$1" "<sip:phone@$sip_host:$2>;auth_pass=secret;regint=60
<sip:other@$sip_host:$2>;auth_pass=secret2;regint=60"
}
register_both before "$sip_port"
wait_count "$out" '\[Phone\]: SIP Client ready for session activation' 3
wait_line "$out" '\[Other\]: SIP Client ready for session activation'
wait_line "$data/before/log.txt" 'Incoming call'

# New system options with another SIP port: the SIP side restarts there,
# its clients stopped first.
run_admin() {  # output-name arguments...
  local name="$1"
  shift
  "$admin" --port "$port" --timeout-ms 20000 "$@" >"$data/admin-$name.txt" 2>&1 || fail "orun-admin $name"
}
run_admin options --name admin --password masterpw --save-burst "2005@$data/options.bin"
new_sip_port="$(free_port)"
patch_u16 "$data/options.bin" "$data/options-new.bin" 27 "$new_sip_port"
run_admin sip --name admin --password masterpw --send "2005@$data/options-new.bin"
wait_line "$out" '\[admin\]: SIP Server Restart requested'
wait_line "$out" "Server ready for SIP connections \.\.\.  IP Address: $sip_host:$new_sip_port"
[ "$(count_lines "$err" '\[(Phone|Other)\]: Client Shutdown Complete')" -eq 3 ] ||
  fail "the restart did not stop both clients first"
# Both users are known again: each registers (with its password) at the new port.
register_both after "$new_sip_port"
wait_count "$out" '\[Phone\]: SIP Client ready for session activation' 4
wait_count "$out" '\[Other\]: SIP Client ready for session activation' 2

stop_crossbar
[ "$exit_code" -eq 0 ] || fail "crossbar exit code $exit_code with SIP clients up"
echo PASS
