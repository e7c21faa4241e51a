#!/usr/bin/env bash
# Each program asked for its usage ("--help", "-h") prints it on standard
# output and ends with status 0; given an argument it does not know, it
# names it with the usage on standard error and ends with status 2. Both
# before it starts anything: no display is needed, Crossbar creates no data
# folder. The clients' own options, in any letter case, still reach the
# toolkit's start (here: no display, status 1). Overseer refuses a port or
# address it cannot use the same way.
#   programs_usage.sh <crossbar> <deskset> <overseer> <portlink>
set -euo pipefail
data="$(mktemp -d "${TMPDIR:-/tmp}/orun-system-XXXXXX")"
trap 'rm -rf "$data"' EXIT
export XDG_DATA_HOME="$data/xdg" XDG_CONFIG_HOME="$data/config" ORUN_SYSTEM_DIR="$data/system" ORUN_USER_DIR="$data/user"
export ORUN_DATA_DIR="$data/crossbar"
unset DISPLAY WAYLAND_DISPLAY ORUN_HEADLESS

fail() { echo "FAIL: $*"; echo "--- stdout"; cat "$data/out"; echo "--- stderr"; cat "$data/err"; exit 1; }

# Runs program $1 with the rest as arguments; sets code.
run() {
  code=0
  timeout 20 "$@" >"$data/out" 2>"$data/err" </dev/null || code=$?
}

# program, its own option in another letter case (empty: none), an option no program knows
cases=(
  "$1||/verbose"
  "$2|/NOCONTROLS|/login"
  "$3|/DebugLOG|/debugfile"
  "$4|/DEBUG|--profile"
)
for entry in "${cases[@]}"; do
  IFS='|' read -r program own unknown <<<"$entry"
  name="$(basename "$program")"
  for help in --help -h; do
    run "$program" $own "$help"
    [ "$code" = 0 ] || fail "$name $help ended with $code"
    grep -q "^Usage: $name" "$data/out" || fail "$name $help printed no usage"
    [ -s "$data/err" ] && fail "$name $help wrote on standard error"
  done
  run "$program" $own "$unknown" /debug
  [ "$code" = 2 ] || fail "$name $unknown ended with $code"
  [ -s "$data/out" ] && fail "$name $unknown wrote on standard output"
  grep -qF "unknown option \"$unknown\"" "$data/err" || fail "$name did not name $unknown"
  grep -q "^Usage: $name" "$data/err" || fail "$name $unknown printed no usage"
  if [ -n "$own" ]; then
    run "$program" "$own"
    [ "$code" = 1 ] && grep -q "no display can be opened" "$data/err" || fail "$name $own did not start"
  fi
  echo "$name: ok"
done
# Overseer refuses a server it could not use, with its usage, before it starts.
for value in "/ip_port 70000" "/ip_port abc" "/ip_port" "/ip_address 999.1.1.1"; do
  run "$3" $value
  [ "$code" = 2 ] || fail "overseer $value ended with $code"
  grep -q "^Overseer: ${value%% *}" "$data/err" && grep -q "^Usage: overseer" "$data/err" ||
    fail "overseer $value was not refused with its usage"
done
[ -e "$ORUN_DATA_DIR" ] && fail "crossbar started: it created $ORUN_DATA_DIR"
echo "PASS"
