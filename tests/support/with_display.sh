#!/bin/bash
# Runs a command on a virtual display of its own, under a window manager
# (openbox) as on a user's desktop: a window gets a frame outside its client
# area, a place of the manager's choosing and the focus the manager gives.
# With -displayfd the X server itself takes the first display number no
# other server holds (its lock file and its sockets both), and says which
# once it accepts clients. So tests started side by side never choose the
# same number, nor one whose old server is still going away. -noreset: by
# default the server resets when its last client leaves and refuses
# connections meanwhile, so a test that starts its program a second time
# could find no display.
#   with_display.sh WIDTHxHEIGHTxDEPTH command [argument...]
# The command's exit status is the script's; the server and the manager end
# with it. ORUN_WINDOW_MANAGER=xfwm4 runs xfwm4 in place of openbox: another
# desktop's frames, places and size hints. It reads its settings through
# xfconfd on a session bus, so it gets a bus and a settings folder of its
# own, gone with it.
set -u
screen="$1"
shift
log="$(mktemp)"
wm_log="$(mktemp)"
exec 3< <(exec Xvfb -displayfd 1 -screen 0 "$screen" -nolisten tcp -noreset 2>"$log")
xvfb=$!
wm=""
wm_name="${ORUN_WINDOW_MANAGER:-openbox}"
bus_pid=""
wm_home=""
stop_server() {
  [ -n "$wm" ] && { kill "$wm" 2>/dev/null; wait "$wm" 2>/dev/null; }
  [ -n "$bus_pid" ] && kill "$bus_pid" 2>/dev/null
  [ -n "$wm_home" ] && rm -rf "$wm_home"
  kill "$xvfb" 2>/dev/null
  wait "$xvfb" 2>/dev/null
  rm -f "$log" "$wm_log"
}
trap stop_server EXIT
trap 'exit 143' TERM INT
if ! read -r -t 60 number <&3 || [ -z "$number" ]; then
  echo "FAIL: Xvfb gave no display within 60 s: $(cat "$log")" >&2
  exit 1
fi
export DISPLAY=":$number"
# The manager has taken the display once it names its check window on the
# root (the EWMH sign every manager gives); until then a window mapped would
# be placed and framed by nobody.
case "$wm_name" in
  openbox)
    openbox --sm-disable --config-file /etc/xdg/openbox/rc.xml </dev/null >"$wm_log" 2>&1 3<&- &
    ;;
  xfwm4)
    wm_home="$(mktemp -d)"
    bus="$(dbus-daemon --session --fork --nopidfile --print-address=1 --print-pid=1 3<&-)" || {
      echo "FAIL: no session bus for xfwm4" >&2
      exit 1
    }
    bus_pid="$(sed -n 2p <<<"$bus")"
    DBUS_SESSION_BUS_ADDRESS="$(sed -n 1p <<<"$bus")" XDG_CONFIG_HOME="$wm_home" XDG_CACHE_HOME="$wm_home" \
      NO_AT_BRIDGE=1 xfwm4 --compositor=off --sm-client-disable </dev/null >"$wm_log" 2>&1 3<&- &
    ;;
  *)
    echo "FAIL: unknown window manager \"$wm_name\"" >&2
    exit 1
    ;;
esac
wm=$!
for _ in $(seq 1 200); do
  xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break
  if ! kill -0 "$wm" 2>/dev/null; then
    echo "FAIL: $wm_name ended before it took the display: $(cat "$wm_log")" >&2
    exit 1
  fi
  sleep 0.05
done
if ! xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; then
  echo "FAIL: $wm_name did not take the display within 10 s: $(cat "$wm_log")" >&2
  exit 1
fi
"$@" 3<&-
