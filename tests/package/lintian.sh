#!/usr/bin/env bash
# Builds the Debian package from a package build's tree (its CPack configuration, as `cpack -G DEB` does
# there) into a folder of its own, and has lintian check it. Fails on any error or warning, and prints
# every finding, informational ones included, so a log shows what stayed. Findings the package itself
# overrides (packaging/lintian-overrides, each with its reason) do not count. scripts/test runs it on
# the package build it makes.
#   tests/package/lintian.sh <package build folder>
set -euo pipefail
build="$1"
command -v lintian >/dev/null || { echo "lintian.sh: lintian is not installed (scripts/setup test installs it)" >&2; exit 1; }
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

if ! cpack --config "$build/CPackConfig.cmake" -G DEB -B "$work" >"$work/cpack.log" 2>&1; then
  cat "$work/cpack.log" >&2
  exit 1
fi
debs=("$work"/tessarine_*.deb)
[[ -f "${debs[0]}" ]] || { echo "lintian.sh: cpack wrote no package" >&2; cat "$work/cpack.log" >&2; exit 1; }
dpkg-deb --field "${debs[0]}" Package Version Maintainer Section Installed-Size

echo "lintian ${debs[0]##*/}"
# As root lintian says once that it should not be; that line is no finding. Its temporary files (a
# database of its own that it leaves behind) go into the work folder, which goes at the end.
TMPDIR="$work" lintian --fail-on error,warning --display-info "${debs[0]}" 2> >(grep -v 'root privileges' >&2)
echo "lintian: no error, no warning"
