# Steps shared by the system tests; sourced, not run. Each test defines
# fail() and sets pid to the crossbar it started.
source "$(dirname "${BASH_SOURCE[0]}")/time_limit.sh"

# Every program a test starts keeps its registry profiles in the test's own
# roots, never the machine's: stations of tests run side by side (whose
# reconnects read their profiles again) never share "Station alice". CTest
# names a folder of the build for each test (ORUN_TEST_PROFILES), emptied
# here; run by hand, a test gets a new temporary one. A program started
# with roots of its own keeps them.
if [ -z "${ORUN_SYSTEM_DIR:-}" ]; then
  if [ -n "${ORUN_TEST_PROFILES:-}" ]; then
    rm -rf "$ORUN_TEST_PROFILES"
    orun_profiles="$ORUN_TEST_PROFILES"
  else
    orun_profiles="$(mktemp -d "${TMPDIR:-/tmp}/orun-profiles-XXXXXX")"
  fi
  mkdir -p "$orun_profiles/system" "$orun_profiles/user"
  export ORUN_SYSTEM_DIR="$orun_profiles/system" ORUN_USER_DIR="$orun_profiles/user"
fi

# True when a TCP or UDP socket of this host has the port as its local port.
port_in_use() {
  local hex
  hex="$(printf '%04X' "$1")"
  awk -v port=":$hex" '$2 ~ port "$" { found = 1 } END { exit !found }' \
    /proc/net/tcp /proc/net/tcp6 /proc/net/udp /proc/net/udp6 2>/dev/null
}

# A port that no TCP or UDP socket of this host holds, for a data, audio or
# web port of crossbar; prints it, or fails. It lies below the ephemeral
# range (32768 and up), so no outgoing connection or socket bound to port 0
# of another test can take it before crossbar binds it. It is reserved
# host-wide while this script runs (tests/support/FreePort.h keeps the same
# files), so tests side by side never pick the same one, even while a
# crossbar of one is down for a restart.
# A test takes a dozen and more; each takes few processes (on a loaded
# machine every process started costs a good part of a second).
free_port() {
  local folder=/tmp/orun-test-ports
  if [ ! -e "$folder/lock" ]; then
    mkdir -p "$folder" 2>/dev/null && chmod 1777 "$folder" 2>/dev/null
    touch "$folder/lock" 2>/dev/null && chmod 666 "$folder/lock" 2>/dev/null
  fi
  (
    umask 0111  # the reservation files every user's tests may write: 0666
    flock 9 2>/dev/null
    for ((try = 0; try < 50; try++)); do
      candidate=$((20000 + (RANDOM * 32768 + RANDOM) % 12768))
      owner=""
      [ -f "$folder/$candidate" ] && { read -r owner <"$folder/$candidate" || true; } 2>/dev/null
      # Its process still runs (whoever's it is: kill -0 fails on another user's).
      [ -n "$owner" ] && [ -d "/proc/$owner" ] && continue
      port_in_use "$candidate" && continue
      echo "$$" >"$folder/$candidate" 2>/dev/null || continue
      echo "$candidate"
      exit 0
    done
    echo "FAIL: no free port" >&2
    exit 1
  ) 9>>"$folder/lock"
}

# The [SYSTEM_SETTINGS] lines that keep a test's crossbar off the machine's
# well-known ports: no SIP (unset it is 5060), RTSP and its HTTP tunnel
# (8554 and 8080 when unset) on free ports. A test that serves one of them
# names its own port after these lines: the last line of a key counts.
quiet_ports() {
  printf '%s\n' "IP_PORT_FOR_PRIMARY_SERVER_SIP = 0" "IP_PORT_FOR_LUMICAST_RTSP = $(free_port)" \
    "IP_PORT_FOR_LUMICAST_RTSP_AND_RTP_OVER_HTTP = $(free_port)"
}

# The same lines in a configuration file another program wrote, right after
# its [SYSTEM_SETTINGS] line (so the file's own ports still count).
add_quiet_ports() {
  ORUN_QUIET_PORTS="$(quiet_ports)" awk '{ print } /^\[SYSTEM_SETTINGS\]\r?$/ { print ENVIRON["ORUN_QUIET_PORTS"] }' \
    "$1" >"$1.quiet" && mv "$1.quiet" "$1"
}

# The access token of a REST login's answer (in the files named, or on
# standard input); empty when the login was refused.
access_token() { sed -n 's/.*"ACCESS_TOKEN":"\([0-9a-f]*\)".*/\1/p' "$@"; }

# rest_request <output file> <method> <path> [body]: a REST request to the
# crossbar whose HTTP port is $http, with the access token $token, its answer
# in $data/<output file>; prints the HTTP status.
rest_request() {
  local file="$1" method="$2" path="$3"
  shift 3
  local body=()
  [ $# -gt 0 ] && body=(--data-binary "$1")
  curl -sS --max-time 20 -o "$data/$file" -w '%{http_code}' -X "$method" -H "Authorization: Bearer $token" \
    "${body[@]}" "http://127.0.0.1:$http/api/v1/$path"
}

# A REST login at BASE (its .../api/v1) as NAME with PASSWORD: prints the
# token, empty when refused.
rest_login() {
  curl -sS --max-time 20 -X POST --data-binary "{\"LOGIN_NAME\":\"$2\",\"LOGIN_PASSWORD\":\"$3\"}" \
    "$1/authentication" | access_token
}

# The monotonic enough wall clock of timing checks, in milliseconds.
now_ms() { date +%s%3N; }

# Waits up to 30 s for crossbar to end by itself and sets exit_code; clears
# pid so the EXIT trap does not kill a reused number. what names the
# situation in the failure message.
wait_crossbar_end() {
  local what="$1"
  for _ in $(seq 1 300); do
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
  done
  kill -0 "$pid" 2>/dev/null && fail "crossbar still running $what"
  set +e
  wait "$pid"
  exit_code=$?
  set -e
  pid=""
}

# Waits up to 60 s for a line matching the extended regular expression $2 in
# file $1: a log line may be written a moment after the answer it follows.
wait_line() {
  for _ in $(seq 1 600); do
    grep -q -E "$2" "$1" 2>/dev/null && return 0
    sleep 0.1
  done
  fail "no line \"$2\" in $1 within 60 s"
}

# Copies the record in file $1 to file $2 with its 16-bit little-endian field
# at byte offset $3 set to $4 (a port in the system options, say).
patch_u16() {
  cp "$1" "$2"
  printf "$(printf '\\x%02x\\x%02x' $(($4 & 255)) $(($4 >> 8)))" | dd of="$2" bs=1 seek="$3" conv=notrunc status=none
}

# The number of lines of file $1 matching the extended regular expression $2.
count_lines() { grep -c -E "$2" "$1" || true; }
# Waits up to 60 s for $3 lines matching $2 in file $1.
wait_count() {
  for _ in $(seq 1 600); do
    [ "$(count_lines "$1" "$2")" -ge "$3" ] && return 0
    sleep 0.1
  done
  fail "fewer than $3 lines \"$2\" in $1 within 60 s"
}

# Sends SIGINT to crossbar and waits for it to end (sets exit_code).
stop_crossbar() {
  kill -INT "$pid"
  wait_crossbar_end "30 s after SIGINT"
}

# Waits up to 30 s for crossbar's start-up lines in $out and for its data
# port ($port) to accept a connection; fails when crossbar ends first. The
# port opens at the start's first step, and clients that connect are served
# once its threads run; a client hears nothing meanwhile and closes its link
# after 3.5 s of silence, so on a loaded machine (a start of seconds) the
# wait lasts until the audio port's line of the latest start, a step before
# the data port is served.
wait_crossbar_ready() {
  for _ in $(seq 1 300); do
    grep -q "Server configuration file:" "$out" && break
    kill -0 "$pid" 2>/dev/null || fail "crossbar ended before it was running"
    sleep 0.1
  done
  grep -q "Server configuration file:" "$out" || fail "no start-up lines within 30 s"
  for _ in $(seq 1 300); do
    (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null && break
    sleep 0.1
  done
  (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null || fail "the data port $port did not open within 30 s"
  local starts
  starts="$(count_lines "$out" "Server configuration file:")"
  for _ in $(seq 1 300); do
    [ "$(count_lines "$out" "Server ready for Orun connections|Cannot listen on UDP")" -ge "$starts" ] && return 0
    kill -0 "$pid" 2>/dev/null || fail "crossbar ended before it served"
    sleep 0.1
  done
  fail "crossbar did not open its audio port within 30 s"
}

# The arguments of module-pipe-source for the microphone $3 described as $4,
# its pipe in folder $1, at $2 Hz.
pipe_source_arguments() {
  echo "source_name=$3 file=$1/$3.fifo format=s16le rate=$2 channels=1 source_properties='device.description=\"$4\"'"
}
# The arguments of module-remap-source that make source $1 (description $2)
# of a tone microphone's feed (start_pulseaudio's "tone:"): loaded again, the
# microphone is plugged in again.
tone_source_arguments() {
  echo "source_name=$1 master=${1}_feed.monitor channels=1 source_properties='device.description=\"$2\"'"
}

# Names a private jackd after one of the host-wide slots the test fixtures
# share (tests/support/JackDaemon.h), held on descriptor 7 until the script
# ends, waiting for one to free. JACK keeps a killed server's entry until a
# server of the same name starts: names of their own would fill its table.
take_jackd_slot() {
  local slot
  for slot in 0 1 2 3 4 5; do
    exec 7>"/tmp/orun-test-jackd-slot-$slot"
    flock -n 7 && break
    [ "$slot" -eq 5 ] && flock 7
  done
  export JACK_DEFAULT_SERVER="orun-test-jackd-$slot" JACK_NO_AUDIO_RESERVATION=1
}

# Starts a private PulseAudio daemon in folder $1 (runtime folder and home of
# its own) at rate $2 Hz, mono, with a null sink; each further argument
# "source:NAME:DESCRIPTION" adds a pipe source fed through $1/NAME.fifo (a
# microphone), "sink:NAME:DESCRIPTION" a pipe sink that plays in real time
# into $1/NAME.fifo (a speaker), "tone:NAME:DESCRIPTION[:HZ]" a source playing a
# tone of HZ (440 unless given) in real time (a microphone always talking: a sine played into a
# null sink NAME_feed, whose monitor is remapped into the source, so the
# server hands it over in the blocks the capture asks for, as a device does;
# the server's own sine source posts 2 s at a time, which a panel sends as
# bursts). Exports PULSE_SERVER, sets pulse_pid; fails when the daemon does
# not answer within 60 s.
start_pulseaudio() {
  local folder="$1" rate="$2" kind name description hz
  shift 2
  mkdir -p "$folder/runtime"
  chmod 700 "$folder/runtime"
  {
    echo ".fail"
    echo "load-module module-null-sink sink_name=orun_null sink_properties='device.description=\"Orun Null Output\"'"
    for device in "$@"; do
      IFS=: read -r kind name description hz <<<"$device"
      if [ "$kind" = tone ]; then
        echo "load-module module-null-sink sink_name=${name}_feed rate=$rate channels=1" \
          "sink_properties='device.description=\"$description Feed\"'"
        echo "load-module module-sine sink=${name}_feed frequency=${hz:-440}"
        echo "load-module module-remap-source $(tone_source_arguments "$name" "$description")"
      elif [ "$kind" = source ]; then
        echo "load-module module-pipe-source $(pipe_source_arguments "$folder" "$rate" "$name" "$description")"
      else
        echo "load-module module-pipe-sink sink_name=$name file=$folder/$name.fifo format=s16le rate=$rate" \
          "channels=1 use_system_clock_for_timing=yes sink_properties='device.description=\"$description\"'"
      fi
    done
    # Last, so an answering socket means every module above is loaded.
    echo "load-module module-native-protocol-unix socket=$folder/native auth-anonymous=1"
  } >"$folder/daemon.pa"
  XDG_RUNTIME_DIR="$folder/runtime" HOME="$folder" pulseaudio -n -F "$folder/daemon.pa" --daemonize=no \
    --exit-idle-time=-1 --log-target=stderr --use-pid-file=no 2>"$folder/daemon.log" &
  pulse_pid=$!
  export PULSE_SERVER="unix:$folder/native"
  for _ in $(seq 1 600); do
    pactl info >/dev/null 2>&1 && { pulse_devices_real_time; return 0; }
    kill -0 "$pulse_pid" 2>/dev/null || break
    sleep 0.1
  done
  fail "pulseaudio did not start: $(cat "$folder/daemon.log")"
}

# The daemon runs the threads of its null sinks at real-time priority, as it
# does those of sound cards, but not those of its pipe microphones and
# speakers; on a loaded machine those then stall and catch up in bursts, which
# the panels and Crossbar carry as delay or drop, so a speech check would
# measure the load on the daemon rather than the road. They get the daemon's
# own real-time class where the system permits it.
pulse_devices_real_time() {
  local task
  for task in /proc/"$pulse_pid"/task/*; do
    case "$(cat "$task/comm" 2>/dev/null)" in
      pipe-source | pipe-sink) chrt -r -p 5 "${task##*/}" >/dev/null 2>&1 || true ;;
    esac
  done
}

# Speech of about four seconds, made with espeak-ng and converted with sox
# to raw 16-bit mono samples at $2 Hz in the file $1.
make_speech() {
  command -v espeak-ng >/dev/null || fail "espeak-ng is missing (scripts/deps)"
  command -v sox >/dev/null || fail "sox is missing (scripts/deps)"
  espeak-ng -w "$1.wav" "The quick brown fox jumps over the lazy dog near the river bank." ||
    fail "espeak-ng made no speech"
  sox "$1.wav" -r "$2" -c 1 -b 16 -e signed-integer -t raw "$1" || fail "sox did not convert"
}

# The settings of a crossbar that carries speech from panel to panel as the
# speech checks want it: data port $1, audio port $2, rate $3 Hz for the mix
# and every client, codec $4, one frame a packet, no gain step, no automatic
# gain; the file's head up to the label sections.
speech_road_settings() {
  cat <<SETTINGS
[FILE_INFORMATION]
FILE_VERSION = 5
[SYSTEM_SETTINGS]
$(quiet_ports)
IP_PORT_FOR_PRIMARY_SERVER_DATA = $1
IP_PORT_FOR_PRIMARY_SERVER_AUDIO = $2
AUDIO_MIX_SAMPLE_RATE_IN_HZ = $3
AUDIO_OUTPUT_LEVEL_GAIN_STEP = 0
[ORUN_CLIENT_DEFAULTS]
AUDIO_CODEC = $4
AUDIO_ENCODE_SAMPLE_RATE_IN_HZ = $3
AUDIO_FRAMES_PER_PACKET = 1
AUDIO_AGC_ENABLE = OFF
SETTINGS
}

# The label section of alice, a desktop panel (label id 10001, index 0,
# password "a"), without a selector.
alice_panel() {
  cat <<LABELS
[alice]
LABEL_ID = 10001
LABEL_CATEGORY = ORUN_CLIENT
LABEL_INDEX = 0
LABEL_TYPE = DSK_DESKTOP_PANEL
SELECTOR_NAME = "Alice"
LOGIN_NAME = "alice"
LOGIN_PASSWORD = "a"
LABELS
}

# The label section of RTSP video source $1 (login name; its selector name
# capitalised, its password its first letter), label index $2, pulled over
# UDP from orun-rtsp-source on port $3 as its requester $2; each further
# argument is one more line before the RTSP lines.
rtsp_camera_label() {
  local name="$1" index="$2" source_port="$3"
  shift 3
  cat <<LABEL
[$name]
LABEL_ID = $((10000 + index))
LABEL_CATEGORY = ORUN_CLIENT
LABEL_INDEX = $index
LABEL_TYPE = RTSP_VIDEO_SOURCE
SELECTOR_NAME = "${name^}"
LOGIN_NAME = "$name"
LOGIN_PASSWORD = "${name:0:1}"
LABEL
  [ $# -eq 0 ] || printf '%s\n' "$@"
  printf 'RTSP_STREAMING_METHOD = RTSP_WITH_RTP_OVER_UDP\nRTSP_URI = "127.0.0.1:%s/_client.%s_"\n' "$source_port" "$index"
}

# The label sections of two desktop panels that talk to each other: alice
# (index 0, password "a") and bob (index 1, password "b"), for a test's
# configuration file. $1, when given, replaces alice's selector line
# ("SELECTOR_TALK = bob").
alice_and_bob_panels() {
  alice_panel
  cat <<LABELS
${1:-SELECTOR_TALK = bob}
[bob]
LABEL_ID = 10002
LABEL_CATEGORY = ORUN_CLIENT
LABEL_INDEX = 1
LABEL_TYPE = DSK_DESKTOP_PANEL
SELECTOR_NAME = "Bob"
LOGIN_NAME = "bob"
LOGIN_PASSWORD = "b"
SELECTOR_TALK = alice
LABELS
}

# The test's own directory server for domain logins: slapd on an ldapi://
# socket in $data, SASL EXTERNAL (the peer credentials of the socket), named
# by $LDAPCONF; $slapd_pid is its process. Needs fail() and $data.
start_slapd() {
  local socket="$data/ldapi" uri
  printf 'pidfile %s/slapd.pid\nargsfile %s/slapd.args\n' "$data" "$data" >"$data/slapd.conf"
  uri="ldapi://${socket//\//%2F}"
  /usr/sbin/slapd -f "$data/slapd.conf" -h "$uri" -d 0 >"$data/slapd.log" 2>&1 &
  slapd_pid=$!
  for _ in $(seq 1 600); do
    [ -S "$socket" ] && break
    kill -0 "$slapd_pid" 2>/dev/null || fail "slapd ended at its start"
    sleep 0.1
  done
  [ -S "$socket" ] || fail "slapd's socket did not appear within 60 s"
  printf 'URI %s\nSASL_MECH EXTERNAL\n' "$uri" >"$data/ldap.conf"
  export LDAPCONF="$data/ldap.conf"
}
