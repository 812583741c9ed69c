# Sourced by scripts that start helper processes (a private X server, a window manager, the program):
# `use_workdir NAME` makes a throw-away folder in $workdir and an array pids; at exit, however the script
# ends, the processes in pids are stopped newest first and the folder is removed.
use_workdir() {
  workdir="$(mktemp -d "${TMPDIR:-/tmp}/tessarine-$1.XXXXXX")"
  pids=()
  _workdir_shell="$BASHPID"
  trap _workdir_cleanup EXIT
  trap 'exit 130' INT TERM
}

_workdir_cleanup() {
  local i
  # A function started in the background runs in a copy of this shell, which holds these traps until
  # it has dropped them: a signal in that moment (an activity stopped as soon as it started) ran the
  # cleanup there, stopping this shell's processes and waiting for processes that were not its own.
  [[ "$BASHPID" == "$_workdir_shell" ]] || return 0
  for ((i = ${#pids[@]} - 1; i >= 0; i--)); do
    kill "${pids[i]}" 2>/dev/null || true
    wait "${pids[i]}" 2>/dev/null || true
  done
  rm -rf "$workdir"
}
