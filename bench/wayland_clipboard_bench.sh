#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Times the Wayland clipboard on a private headless sway (tests/e2e/wayland.sh):
#   bench/wayland_clipboard_bench.sh BUILD_DIR [ROUNDS]
# Prints, per round and as medians, the milliseconds from starting wl-copy to the change being
# seen, and from our own write to wl-paste having read it. Starting wl-copy (a process) is
# inside the first figure. Needs the end-to-end test packages (scripts/deps.sh).
set -u
build=$(cd "${1:?usage: wayland_clipboard_bench.sh BUILD_DIR [ROUNDS]}" && pwd)
rounds=${2:-15}
here=$(cd "$(dirname "$0")" && pwd)
state=$(mktemp -d "${TMPDIR:-/tmp}/tarnel-wayland-bench.XXXXXX")
"$here/../tests/e2e/wayland.sh" start "$state/session" >/dev/null || exit 1
trap '"$here/../tests/e2e/wayland.sh" stop "$state/session"; rm -rf "$state"' EXIT
QT_QPA_PLATFORM=offscreen "$here/../tests/e2e/wayland.sh" run "$state/session" \
  "$here/../tests/run-isolated.sh" "$build/bench/wayland_clipboard_latency" "$rounds"
