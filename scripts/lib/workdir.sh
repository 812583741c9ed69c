# Sourced by scripts that start helper processes (a private X server, a window manager, the program):
# `use_workdir NAME` makes a throw-away folder in $workdir and an array pids; at exit, however the script
# ends, the processes in pids are stopped newest first and the folder is removed.
use_workdir() {
  workdir="$(mktemp -d "${TMPDIR:-/tmp}/tessarine-$1.XXXXXX")"
  pids=()
  _workdir_shell="$BASHPID"
  _workdir_started=0
  trap _workdir_cleanup EXIT
  trap 'exit 130' INT TERM
}

# `start_in_background COMMAND...` runs a command (a function of the script too) in the background,
# its pid in background_pid and in pids, and returns once the copy of this shell that runs it has
# dropped the script's traps. Until then, a signal (an activity stopped as soon as it started) ran this
# shell's clean-up in the copy: bash complained "wait_for: No record of process", and the copy
# stopped processes that were not its own.
background_pid=""
start_in_background() {
  local ready="$workdir/started.$((++_workdir_started))"
  mkfifo "$ready"
  (
    trap - EXIT INT TERM
    echo >"$ready"
    "$@"
  ) &
  background_pid=$!
  pids+=("$background_pid")
  read -r <"$ready"
  rm -f "$ready"
}

_workdir_cleanup() {
  local i
  # A copy of this shell started without start_in_background holds these traps for a moment.
  [[ "$BASHPID" == "$_workdir_shell" ]] || return 0
  for ((i = ${#pids[@]} - 1; i >= 0; i--)); do
    kill "${pids[i]}" 2>/dev/null || true
    wait "${pids[i]}" 2>/dev/null || true
  done
  rm -rf "$workdir"
}
