#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds Tarnel's Debian package and checks it with lintian (errors fail the script).
#   scripts/package.sh                     a clean build folder (build-package), then the package
#   scripts/package.sh --from BUILD [OUT]  the package of a folder already built, nothing compiled
# The package is written to OUT (default: BUILD/package); its path is the last line printed.
set -euo pipefail
cd "$(dirname "$0")/.."

build=build-package
out=
if [ "${1:-}" = --from ]; then
  build=${2:?"--from needs a build folder"}
  out=${3:-}
  [ -f "$build/CPackConfig.cmake" ] || { echo "$build is not a configured build folder" >&2; exit 1; }
else
  bash scripts/deps.sh
  rm -rf "$build"
  launcher=()
  command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=OFF \
    "${launcher[@]}" >&2
  cmake --build "$build" >&2
fi
out=${out:-$build/package}

rm -rf "$out/_CPack_Packages" "$out"/tarnel_*.deb
# CPack installs the built tree into a staging folder under OUT and packs it.
cpack --config "$build/CPackConfig.cmake" -G DEB -B "$out" >&2
deb=$(ls "$out"/tarnel_*.deb)
rm -rf "$out/_CPack_Packages"

# lintian runs as root too, but says so on every run.
status=0
report=$(lintian --display-info --fail-on error "$deb" 2>&1) || status=$?
grep -v 'running with root privileges' <<<"$report" >&2 || true
[ $status -eq 0 ] || { echo "lintian found errors in $deb" >&2; exit $status; }
echo "$deb"
