#!/usr/bin/env bash
# A live panel's codec changed over REST while it talks keeps its audio
# without a new login: Crossbar and two panels run by orun-station on one
# private PulseAudio daemon (as on the main road), alice talking to bob.
# Each PUT of alice's AUDIO_CODEC rebuilds her audio on Crossbar and, once
# the settings reach her panel, its engine; speech fed into her microphone
# must reach bob's speaker after every change. The chain visits each codec
# that runs at 16 kHz, from and to a 5 ms one; a codec that cannot run at
# that rate (G.711) is refused and the audio goes on as it was. ORUN_CODEC_SWITCH_ALL_PAIRS=1 runs every ordered pair
# of the codecs that run at the rate instead (minutes), at 16 kHz or at
# ORUN_CODEC_SWITCH_RATE=8000.
set -euo pipefail
source "$(dirname "$0")/common.sh"
crossbar="$1"
station="$2"
speech_check="$3"
source "$(dirname "$0")/speech_road_common.sh"
start_speech_road_test

rate="${ORUN_CODEC_SWITCH_RATE:-16000}"
lead_ms=500
feed_ms=2200  # the lead, 1.5 s of speech and the way through
# Far below every codec's figure on the main road (PCM 0.97, Opus 0.86);
# silence, or a stream decoded with the wrong codec, stays near 0.
min_similarity=0.35
max_delay_ms=500

fail() {
  echo "FAIL: $*"
  for f in stdout.txt stderr.txt alice.txt alice-err.txt bob.txt bob-err.txt put.txt; do
    echo "--- $f"; tail -n 40 "$data/$f" 2>/dev/null || true
  done
  echo "--- pulseaudio"; tail -20 "$data/pulse/daemon.log" 2>/dev/null || true
  exit 1
}

make_speech "$data/speech-whole.raw" "$rate"
# Its first 1.5 s: enough words to tell heard from not, at every change.
head -c $((rate * 2 * 3 / 2)) "$data/speech-whole.raw" >"$data/speech.raw"
start_pulseaudio "$data/pulse" "$rate" "source:alice_mic:Alice Microphone" "sink:alice_speaker:Alice Speaker" \
  "source:bob_mic:Bob Microphone" "sink:bob_speaker:Bob Speaker"

port="$(free_port)"
audio_port="$(free_port)"
http="$(free_port)"
mkdir -p "$data/crossbar"
{
  speech_road_settings "$port" "$audio_port" "$rate" 0 |
    sed "s/^\[SYSTEM_SETTINGS\]\$/[SYSTEM_SETTINGS]\nIP_PORT_FOR_WEB_SERVER_HTTP = $http\nSYSTEM_ADMINISTRATOR_LOGIN_PASSWORD = \"masterpw\"/"
  alice_and_bob_panels
  echo "[EOF]"
} >"$data/crossbar/SystemConfiguration.txt"
ORUN_HEADLESS=1 ORUN_DATA_DIR="$data/crossbar" "$crossbar" >"$out" 2>"$data/stderr.txt" &
pid=$!
wait_crossbar_ready
wait_line "$out" "Server ready for HTTP connections"
curl -sS --max-time 20 -o "$data/login.json" -X POST --data-binary '{"LOGIN_NAME":"admin","LOGIN_PASSWORD":"masterpw"}' \
  "http://127.0.0.1:$http/api/v1/authentication" || fail "no REST login"
token="$(access_token "$data/login.json")"
[ -n "$token" ] || fail "no token: $(cat "$data/login.json")"

start_alice_and_bob "$port"
echo "talk on 10002" >&5 || fail "alice is gone"
expect bob '^received 4000 DESKSET_CALL_NOTIFICATION_ON$'

restarts=0
# switch CODEC: alice's codec over REST; waits until her panel runs on it.
switch() {
  local codec="$1"
  [ "$(curl -sS --max-time 20 -o "$data/put.txt" -w '%{http_code}' -X PUT -H "Authorization: Bearer $token" \
    --data-binary "{\"AUDIO_CODEC\":$codec}" "http://127.0.0.1:$http/api/v1/config/clients/10001")" = 204 ] ||
    fail "PUT AUDIO_CODEC $codec"
  restarts=$((restarts + 1))
  expect alice '^audio restart: ' "$restarts"
  tail -n 1 <(grep '^audio restart: ' "$data/alice.txt") | grep -q "^audio restart: codec $codec, $rate Hz: running\$" ||
    fail "alice's panel after codec $codec: $(grep '^audio restart: ' "$data/alice.txt" | tail -n 1)"
}
# heard FROM TO: bob hears alice's speech.
heard() {
  "$speech_check" run "$rate" "$feed_ms" "$lead_ms" "$data/speech.raw" "$data/pulse/alice_mic.fifo" \
    "$data/pulse/bob_speaker.fifo" "$data/bob-heard.raw" || fail "the speech could not be fed or recorded"
  local figures
  figures="$("$speech_check" compare "$rate" "$data/bob-heard.raw" "$data/speech.raw" "$lead_ms" \
    "$min_similarity" "$max_delay_ms")" || fail "codec $1 to $2: bob did not hear alice ($figures)"
  echo "codec $1 to $2: $figures"
}

heard 0 0
if [ "${ORUN_CODEC_SWITCH_ALL_PAIRS:-0}" = 1 ]; then
  codecs=(0 1 2 7 9 10 11)
  [ "$rate" = 8000 ] && codecs=(0 1 4 5 6 7 9 10 11)
  current=0
  for from in "${codecs[@]}"; do
    for to in "${codecs[@]}"; do
      [ "$from" = "$to" ] && continue
      if [ "$current" != "$from" ]; then
        switch "$from"
        current="$from"
      fi
      switch "$to"
      heard "$from" "$to"
      current="$to"
    done
  done
else
  previous=0
  for codec in 9 1 2 11 7 10 0; do
    switch "$codec"
    heard "$previous" "$codec"
    previous="$codec"
  done
  # G.711 runs at 8 kHz only: refused, nothing stored, and alice goes on talking on PCM.
  code="$(curl -sS --max-time 20 -o "$data/put.txt" -w '%{http_code}' -X PUT -H "Authorization: Bearer $token" \
    --data-binary '{"AUDIO_CODEC":4}' "http://127.0.0.1:$http/api/v1/config/clients/10001")"
  [ "$code" = 422 ] && grep -q 'AUDIO_ENCODE_SAMPLE_RATE_IN_HZ' "$data/put.txt" ||
    fail "PUT AUDIO_CODEC 4 at $rate Hz answered $code: $(cat "$data/put.txt")"
  heard 0 0
  [ "$(count_lines "$data/alice.txt" '^audio restart: ')" -eq "$restarts" ] || fail "a refused codec restarted alice's audio"
fi
echo "talk off 10002" >&5 || fail "alice is gone"
expect bob '^received 4001 DESKSET_CALL_NOTIFICATION_OFF$'
[ "$(grep -c 'Client login \.\.\.' "$out")" -eq 2 ] || fail "a panel logged in again"

echo quit >&5 || true
echo quit >&6 || true
exec 5>&- 6>&-
for who in alice bob; do
  p="${who}_pid"
  wait "${!p}" || fail "$who ended with exit code $?"
  eval "${who}_pid=''"
done
stop_crossbar
[ "$exit_code" -eq 0 ] || fail "crossbar exit code $exit_code after SIGINT"
kill -TERM "$pulse_pid" 2>/dev/null || true
wait "$pulse_pid" 2>/dev/null || true
pulse_pid=""
echo "PASS"
