# A system test ends itself a little before its CTest time limit, saying
# where it was: CTest kills a test at its limit with SIGKILL, and the scripts
# print only on failure, so a killed test would say nothing. Sourced (once)
# by common.sh and deskset_common.sh; CTest gives each test its limit in
# ORUN_TEST_TIMEOUT (tests/system/CMakeLists.txt). Run by hand, without it,
# nothing is armed.
if [ -n "${ORUN_TEST_TIMEOUT:-}" ] && [ -z "${orun_time_limit_armed:-}" ]; then
  orun_time_limit_armed=1

  # Where the script stood when its time ran out: the command, the calls
  # that led there (function, and the line of the script or file it was
  # called from), what is still running; then the test's own failure report
  # (its fail(), which shows its programs' logs) or the ends of its files.
  orun_time_limit_reached() {
    trap - TERM
    local command="$BASH_COMMAND" i
    echo "TIMEOUT: still running after $SECONDS s of its ${ORUN_TEST_TIMEOUT} s; at: $command"
    echo "  the script's step: line $orun_script_line of $0"
    for ((i = 1; i < ${#FUNCNAME[@]} - 1; i++)); do
      echo "  in ${FUNCNAME[i]}, called from ${BASH_SOURCE[i + 1]:-${BASH_SOURCE[i]}} line ${BASH_LINENO[i]}"
    done
    echo "--- its processes"; ps -o pid,stat,etime,time,args --ppid $$ 2>/dev/null || true
    if declare -F fail >/dev/null; then
      fail "the test's time limit is near (at: $command)"
    fi
    local f
    for f in "${data:-}"/* "${work:-}"/*; do
      [ -f "$f" ] && grep -Iq . "$f" 2>/dev/null && { echo "--- $f"; tail -n 30 "$f"; }
    done
    exit 124
  }
  trap orun_time_limit_reached TERM
  # The line of the script's own body it runs (its step); within a function
  # the calls above say more.
  orun_script_line=0
  trap 'orun_script_line=$LINENO' DEBUG

  # The watchdog: SIGTERM to the script 15 s before the limit (a trap runs
  # once the foreground command ends; a program that does not end gets
  # SIGTERM 5 s later). It polls the script each second, so it ends with it;
  # its output goes nowhere, so CTest never waits on it; disowned, it is
  # none of the script's jobs (jobs -p, wait).
  (
    exec </dev/null >/dev/null 2>&1
    deadline=$((SECONDS + ORUN_TEST_TIMEOUT - 15))
    while kill -0 $$; do
      if [ "$SECONDS" -ge "$deadline" ]; then
        kill -TERM $$
        sleep 5
        pkill -TERM -P $$
        exit 0
      fi
      sleep 1
    done
  ) &
  disown $!
fi
