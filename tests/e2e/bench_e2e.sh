#!/usr/bin/env bash
# `tarnel --bench` with no display at all: it prints exactly one line of figures, exits 0,
# and leaves an existing history database as it was.
#   bench_e2e.sh PANEL_FILL
set -u
panel_fill=$1
: "${TARNEL_BINARY:?}" "${XDG_DATA_HOME:?}"
folder="$XDG_DATA_HOME/TarnelNative"
mkdir -p "$folder" && chmod 700 "$folder"
"$panel_fill" "$folder/memory.sqlite" "Lịch họp thứ Hai" || { echo "FAIL: could not fill"; exit 1; }
before=$(md5sum "$folder/memory.sqlite")

out=$(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM timeout 20 "$TARNEL_BINARY" --bench 2>/dev/null)
status=$?
failures=0
[ $status -eq 0 ] && echo "ok: exits 0" || { echo "FAIL: status $status"; failures=1; }
pattern='^build_ms=[0-9]+\.[0-9]{2} search120_p95_ms=[0-9]+\.[0-9]{3} footprint_bytes=[0-9]+ runtime=[0-9]+\.[0-9]{3}$'
[ "$(printf '%s\n' "$out" | wc -l)" = 1 ] && printf '%s\n' "$out" | grep -Eq "$pattern" &&
  echo "ok: one line of figures: $out" || { echo "FAIL: output '$out'"; failures=1; }
[ "$before" = "$(md5sum "$folder/memory.sqlite")" ] && echo "ok: history untouched" ||
  { echo "FAIL: history changed"; failures=1; }
exit $failures
