#!/usr/bin/env bash
# The two key settings end to end: Crossbar reads them from its per-user
# registry, each test station from its own profile. Stations that agree with
# Crossbar on its non-default keys log in by domain and hear each other's
# enciphered audio unchanged; a station left with the built-in keys fails the
# domain login and hears only noise. A malformed key stops either program
# with a line that names the setting.
set -euo pipefail
source "$(dirname "$0")/common.sh"
crossbar="$1"
station="$2"
wav_check="$3"
data="$(mktemp -d "${TMPDIR:-/tmp}/orun-system-XXXXXX")"
pid=""
alice_pid=""
bob_pid=""
cleanup() {
  exec 5>&- 6>&- 2>/dev/null || true
  for p in $alice_pid $bob_pid $pid; do kill -KILL "$p" 2>/dev/null || true; done
  rm -rf "$data"
}
trap cleanup EXIT
out="$data/stdout.txt"

fail() {
  echo "FAIL: $*"
  echo "--- crossbar stdout"; cat "$out" 2>/dev/null || true
  echo "--- crossbar stderr"; cat "$data/stderr.txt" 2>/dev/null || true
  for f in "$data"/*.txt; do
    case "$f" in "$out" | "$data/stderr.txt") continue ;; esac
    echo "--- $(basename "$f")"; cat "$f"
  done
  exit 1
}

payload_key=00112233445566778899aabbccddeeff00112233445566778899aabbccddeeff
domain_key=0f1e2d3c4b5a69788796a5b4c3d2e1f0

# A registry root holding one key with the given value lines (registry.txt, 0600).
registry() {
  local root="$1" key="$2"
  shift 2
  mkdir -p "$root"
  { echo "[$key]"; printf '%s\n' "$@"; } >"$root/registry.txt"
  chmod 600 "$root/registry.txt"
}
crossbar_key='Software\Pelliton\Crossbar\Default'
station_key='Software\Pelliton\Deskset\Keys'
# Station profiles: alice (a domain login) and agreeing have Crossbar's keys;
# stranger (a domain login) and builtin have none.
keys=("\"AudioPayloadKey\"=\"$payload_key\"" "\"DomainLoginKeyTable\"=\"$domain_key\"")
for profile in alice stranger; do
  registry "$data/$profile/system" "$station_key" '"UseDomainAuthentication"=dword:00000001'
done
registry "$data/alice/user" "$station_key" "${keys[@]}"
registry "$data/agreeing/user" "$station_key" "${keys[@]}"
mkdir -p "$data/stranger/user" "$data/builtin/user"
# Runs the station with a profile.
station_as() {
  local profile="$1"
  shift
  ORUN_SYSTEM_DIR="$data/$profile/system" ORUN_USER_DIR="$data/$profile/user" "$station" --profile Keys "$@"
}

port="$(free_port)"
audio_port="$(free_port)"
mkdir -p "$data/crossbar"
cat >"$data/crossbar/SystemConfiguration.txt" <<CONFIG
[FILE_INFORMATION]
FILE_VERSION = 5
[SYSTEM_SETTINGS]
$(quiet_ports)
IP_PORT_FOR_PRIMARY_SERVER_DATA = $port
IP_PORT_FOR_PRIMARY_SERVER_AUDIO = $audio_port
AUDIO_MIX_SAMPLE_RATE_IN_HZ = 32000
AUDIO_OUTPUT_LEVEL_GAIN_STEP = 0
[ORUN_CLIENT_DEFAULTS]
AUDIO_CODEC = 0
AUDIO_ENCODE_SAMPLE_RATE_IN_HZ = 32000
AUDIO_FRAMES_PER_PACKET = 1
AUDIO_ENCRYPTION_METHOD = AES_FIXED_256-BIT_KEY
[alice]
LABEL_ID = 10001
LABEL_CATEGORY = ORUN_CLIENT
LABEL_INDEX = 0
LABEL_TYPE = DSK_DESKTOP_PANEL
SELECTOR_NAME = "Alice"
LOGIN_NAME = "Alice.Domain"
USE_DOMAIN_AUTHENTICATION = ON
SELECTOR_TALK = bob
[bob]
LABEL_ID = 10002
LABEL_CATEGORY = ORUN_CLIENT
LABEL_INDEX = 1
LABEL_TYPE = DSK_DESKTOP_PANEL
SELECTOR_NAME = "Bob"
LOGIN_NAME = "bob"
LOGIN_PASSWORD = "b"
SELECTOR_TALK = alice
[EOF]
CONFIG

# A malformed key stops Crossbar before it serves anything.
registry "$data/crossbar-user" "$crossbar_key" "\"AudioPayloadKey\"=\"${payload_key:0:62}zz\""
set +e
ORUN_HEADLESS=1 ORUN_DATA_DIR="$data/crossbar" ORUN_SYSTEM_DIR="$data/crossbar-system" \
  ORUN_USER_DIR="$data/crossbar-user" timeout 20 "$crossbar" >"$out" 2>"$data/stderr.txt"
code=$?
set -e
[ "$code" -eq 1 ] || fail "crossbar with a malformed key: exit code $code (1 expected)"
grep -q 'ERROR: The setting AudioPayloadKey cannot be used: its character 63 is not a hexadecimal digit. The server does not start.' \
  "$out" || fail "no line naming the malformed key"
grep -q "${payload_key:0:16}" "$out" "$data/stderr.txt" && fail "the key's text reached the output"

registry "$data/crossbar-user" "$crossbar_key" "${keys[@]}"
ORUN_HEADLESS=1 ORUN_DATA_DIR="$data/crossbar" ORUN_SYSTEM_DIR="$data/crossbar-system" \
  ORUN_USER_DIR="$data/crossbar-user" "$crossbar" >"$out" 2>"$data/stderr.txt" &
pid=$!
wait_crossbar_ready

# Domain logins: the password field is the name enciphered under the table.
set +e
station_as stranger --port "$port" --name alice.domain --timeout-ms 20000 >"$data/domain-builtin.txt" 2>&1
code=$?
set -e
[ "$code" -eq 4 ] || fail "a domain login under the built-in table gave exit code $code (4 expected)"
grep -q '^login: rejected (reason 1)$' "$data/domain-builtin.txt" || fail "no rejection of the built-in table"

# A malformed key in a station's profile stops it before it connects.
registry "$data/broken/user" "$station_key" '"DomainLoginKeyTable"="0f1e"'
set +e
station_as broken --port "$port" --name bob --password b >"$data/broken.txt" 2>&1
code=$?
set -e
[ "$code" -eq 7 ] || fail "a station with a malformed key gave exit code $code (7 expected)"
[ "$(cat "$data/broken.txt")" = "error: The setting DomainLoginKeyTable cannot be used: it holds 4 characters, not the 32 hexadecimal digits of a 16-byte key" ] ||
  fail "the station's line for a malformed key"

"$wav_check" noise 32000 4000 7 "$data/speech.wav" >/dev/null || fail "cannot make the speech file"
mkfifo "$data/alice.in" "$data/bob.in" "$data/bob2.in"
station_as alice --port "$port" --name alice.domain --audio --wav "$data/speech.wav" --stay --timeout-ms 20000 \
  <"$data/alice.in" >"$data/alice.txt" 2>"$data/alice-err.txt" &
alice_pid=$!
exec 5>"$data/alice.in"
trap '' PIPE
alice() { echo "$*" >&5 || fail "alice is gone before \"$*\""; }
# Waits up to 20 s until a station's output holds count lines matching the pattern.
expect() {
  local who="$1" pattern="$2" count="${3:-1}"
  for _ in $(seq 1 200); do
    [ "$(grep -c -E "$pattern" "$data/$who.txt" 2>/dev/null || true)" -ge "$count" ] && return 0
    sleep 0.1
  done
  fail "$who: no line \"$pattern\" (x$count) within 20 s"
}
expect alice '^ready for commands$'
grep -q '^login: accepted client 0 as "Alice"$' "$data/alice.txt" || fail "alice's domain login"

# Bob listens with a profile, hears one talk of alice's and saves it.
listen() {
  local profile="$1" file="$2"
  station_as "$profile" --port "$port" --name bob --password b --audio --stay --timeout-ms 20000 \
    <"$data/$file.in" >"$data/$file.txt" 2>"$data/$file-err.txt" &
  bob_pid=$!
  exec 6>"$data/$file.in"
  expect "$file" '^ready for commands$'
  alice "talk on 10002"
  expect "$file" '^received 4000 DESKSET_CALL_NOTIFICATION_ON$'
  alice "send 1000"
  expect alice '^send: [0-9]+ frames, then a stop$' "$3"
  alice "talk off 10002"
  expect "$file" '^heard: [1-9][0-9]* frames, then a stop$'
  echo "save $data/$file.wav" >&6
  expect "$file" "^saved: [0-9]+ samples to $data/$file.wav\$"
  echo quit >&6
  wait "$bob_pid" || fail "$file ended with exit code $?"
  bob_pid=""
  exec 6>&-
}
listen agreeing bob 1
"$wav_check" contains "$data/bob.wav" "$data/speech.wav" 16000 >/dev/null ||
  fail "bob, agreeing on the keys, did not hear alice unchanged"
listen builtin bob2 2
"$wav_check" contains "$data/bob2.wav" "$data/speech.wav" 16000 >/dev/null &&
  fail "bob with the built-in payload key heard alice's enciphered audio"

alice quit
wait "$alice_pid" || fail "alice ended with exit code $?"
alice_pid=""
stop_crossbar
[ "$exit_code" -eq 0 ] || fail "crossbar exit code $exit_code after SIGINT"
echo "agreeing keys: domain login and audio unchanged; built-in keys: login refused, audio unheard; malformed keys refused"
