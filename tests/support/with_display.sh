#!/bin/bash
# Runs a command on a virtual display of its own: with -displayfd the X
# server itself takes the first display number no other server holds (its
# lock file and its sockets both), and says which once it accepts clients.
# So tests started side by side never choose the same number, nor one whose
# old server is still going away. -noreset: by default the server resets
# when its last client leaves and refuses connections meanwhile, so a test
# that starts its program a second time could find no display.
#   with_display.sh WIDTHxHEIGHTxDEPTH command [argument...]
# The command's exit status is the script's; the server ends with it.
set -u
screen="$1"
shift
log="$(mktemp)"
exec 3< <(exec Xvfb -displayfd 1 -screen 0 "$screen" -nolisten tcp -noreset 2>"$log")
xvfb=$!
stop_server() {
  kill "$xvfb" 2>/dev/null
  wait "$xvfb" 2>/dev/null
  rm -f "$log"
}
trap stop_server EXIT
trap 'exit 143' TERM INT
if ! read -r -t 60 number <&3 || [ -z "$number" ]; then
  echo "FAIL: Xvfb gave no display within 60 s: $(cat "$log")" >&2
  exit 1
fi
DISPLAY=":$number" "$@" 3<&-
