#!/usr/bin/env bash
# Each windowed client started without a display says so in one line on
# standard error and ends with status 1, where the toolkit would abort.
#   clients_without_display.sh <program>...
set -euo pipefail
data="$(mktemp -d "${TMPDIR:-/tmp}/orun-system-XXXXXX")"
trap 'rm -rf "$data"' EXIT
export XDG_DATA_HOME="$data/xdg" XDG_CONFIG_HOME="$data/config" ORUN_SYSTEM_DIR="$data/system" ORUN_USER_DIR="$data/user"
for program in "$@"; do
  code=0
  env -u DISPLAY -u WAYLAND_DISPLAY timeout 30 "$program" 2>"$data/stderr.txt" >/dev/null || code=$?
  name="$(basename "$program")"
  [ "$code" -eq 1 ] || { echo "FAIL: $name without a display ended with $code"; cat "$data/stderr.txt"; exit 1; }
  [ "$(wc -l <"$data/stderr.txt")" -eq 1 ] && grep -q "no display can be opened" "$data/stderr.txt" ||
    { echo "FAIL: $name without a display said:"; cat "$data/stderr.txt"; exit 1; }
  echo "$name: $(cat "$data/stderr.txt")"
done
echo "PASS"
