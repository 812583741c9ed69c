#!/usr/bin/env bash
# scripts/setup against apt's plans as a machine behind the archive gets them, with stand-ins for
# apt-get, apt-cache and dpkg-query on PATH that print a recorded simulation and note what would be
# installed. Nothing on the machine is changed.
#   tests/scripts/setup-plans.sh <repository root>
set -euo pipefail
root="$1"
plans="$root/tests/scripts/apt-plans"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

mkdir "$work/bin"
# Every wanted package is missing.
cat >"$work/bin/dpkg-query" <<'STUB'
#!/bin/sh
exit 1
STUB
cat >"$work/bin/apt-cache" <<'STUB'
#!/bin/sh
exit 0
STUB
cat >"$work/bin/apt-get" <<'STUB'
#!/bin/sh
case "$*" in
  update*) exit 0 ;;
  "-s install"*) cat "$SETUP_PLAN"; exit 0 ;;
  *install*) echo "$*" >>"$SETUP_INSTALLED"; exit 0 ;;
esac
echo "apt-get stand-in: unexpected call: $*" >&2
exit 2
STUB
chmod +x "$work/bin/"*

failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

# plan, expected status, text the output must hold, whether apt installs
check() {
  local plan="$1" want_status="$2" want_text="$3" want_install="$4" status=0
  rm -f "$work/installed" "$work/out"
  PATH="$work/bin:$PATH" SETUP_PLAN="$plans/$plan" SETUP_INSTALLED="$work/installed" \
    bash "$root/scripts/setup" build run >"$work/out" 2>&1 || status=$?
  [[ $status -eq $want_status ]] || fail "$plan: status $status, not $want_status"
  grep -qF -- "$want_text" "$work/out" || fail "$plan: the output does not say \"$want_text\""
  if [[ $want_install == yes ]]; then
    [[ -s "$work/installed" ]] || fail "$plan: nothing was installed"
    grep -q -- "--no-remove" "$work/installed" 2>/dev/null || fail "$plan: installed without --no-remove"
  else
    [[ ! -e "$work/installed" ]] || fail "$plan: apt installed although set-up should have stopped"
  fi
  sed "s/^/  $plan: /" "$work/out"
}

# Upgrades of installed packages to the archive's newer versions go ahead, said in one line.
check upgrades.txt 0 "also upgrades 3 installed packages to their current versions: bsdutils perl-base libglib2.0-0" yes
# A removal stops set-up with the packages named, as does a step back to an older version.
check removal.txt 1 "pipewire-audio" no
check removal.txt 1 "nothing was installed" no
check downgrade.txt 1 "libglib2.0-0 2.74.6-2+deb12u9 -> 2.74.6-2+deb12u8" no

if [[ $failures -eq 0 ]]; then
  echo "set-up followed each of apt's plans"
fi
exit $((failures > 0))
