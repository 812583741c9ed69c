# Sourced by scripts that start helper processes (a private X server, a window manager, the program):
# `use_workdir NAME` makes a throw-away folder in $workdir and an array pids; at exit, however the script
# ends, the processes in pids are stopped newest first and the folder is removed.
use_workdir() {
  workdir="$(mktemp -d "${TMPDIR:-/tmp}/tessarine-$1.XXXXXX")"
  pids=()
  trap _workdir_cleanup EXIT
  trap 'exit 130' INT TERM
}

_workdir_cleanup() {
  local i
  for ((i = ${#pids[@]} - 1; i >= 0; i--)); do
    kill "${pids[i]}" 2>/dev/null || true
    wait "${pids[i]}" 2>/dev/null || true
  done
  rm -rf "$workdir"
}
