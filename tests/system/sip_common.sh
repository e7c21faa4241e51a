# baresip as the SIP device of a system test; sourced after common.sh by a
# test that defines fail(), sets data to its folder and declares
#   declare -A baresip_pids=()

# Starts baresip $1 (home and log in $data/$1) with the accounts file's
# lines $2: a 440 Hz sine as its microphone, what it hears and says recorded
# in its home, its SIP trace in its log.
start_baresip() {
  local home="$data/$1" media
  media="$(free_port)"
  mkdir -p "$home"
  cat >"$home/config" <<CONF
poll_method epoll
sip_listen 127.0.0.1:0
net_interface 127.0.0.1
rtp_ports $media-$((media + 99))
audio_source ausine,440
ausrc_srate 48000
ausrc_channels 2
auplay_srate 48000
audio_player aubridge,nowhere
audio_alert aubridge,nowhere
module_path /usr/lib/baresip/modules
module g711.so
module ausine.so
module aubridge.so
module sndfile.so
snd_path $home
module_app account.so
module_app menu.so
CONF
  printf '%s\n' "$2" >"$home/accounts"
  # Line-buffered, so its SIP trace is in the log as each message passes.
  stdbuf -oL -eL baresip -4 -s -f "$home" </dev/null >"$home/log.txt" 2>&1 &
  baresip_pids[$1]=$!
}

# Ends baresip $1 as a user quitting does: it hangs up and de-registers.
stop_baresip() {
  local p="${baresip_pids[$1]}"
  kill -TERM "$p"
  for _ in $(seq 1 100); do
    kill -0 "$p" 2>/dev/null || break
    sleep 0.1
  done
  kill -KILL "$p" 2>/dev/null || true
  wait "$p" 2>/dev/null || true
  unset "baresip_pids[$1]"
}

# Sets variable $1 to the milliseconds since the epoch at which baresip
# $2's log first holds a line matching $3, looked for every 20 ms for up to 20 s.
when_baresip() {
  for _ in $(seq 1 1000); do
    grep -q -E "$3" "$data/$2/log.txt" 2>/dev/null && { printf -v "$1" '%s' "$(date +%s%3N)"; return 0; }
    sleep 0.02
  done
  fail "baresip $2: no line \"$3\" within 20 s"
}

# The label sections of alice, a desktop panel (index 0, password "a"), and
# phone, a SIP softphone (index 1, label id 10002, user "phone", password
# "secret"), for a test's configuration file; $1, when given, is one more
# line of the phone's section.
alice_and_phone_labels() {
  alice_panel
  cat <<LABELS
[phone]
LABEL_ID = 10002
LABEL_CATEGORY = ORUN_CLIENT
LABEL_INDEX = 1
LABEL_TYPE = SIP_SOFTPHONE
SELECTOR_NAME = "Phone"
LOGIN_NAME = "phone"
LOGIN_PASSWORD = "secret"
${1:-}
LABELS
}

# Logs alice in with orun-station $1 at data port $2 (UDP audio, a 1,000 Hz
# tone) and keeps her: alice "COMMAND" sends her a command. Sets alice_pid;
# the test's cleanup closes descriptor 5 and kills alice_pid.
start_alice() {
  mkfifo "$data/alice.in"
  "$1" --port "$2" --name alice --password a --audio --tone 1000 --stay --timeout-ms 30000 \
    <"$data/alice.in" >"$data/alice.txt" 2>"$data/alice-err.txt" &
  alice_pid=$!
  exec 5>"$data/alice.in"
  trap '' PIPE
  wait_line "$data/alice.txt" '^ready for commands$'
}
alice() { echo "$*" >&5 || fail "alice is gone before \"$*\""; }
