#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Times Tarnel on its Wayland services, on a private headless sway (tests/e2e/wayland.sh):
#   bench/sway_latency_bench.sh BUILD_DIR [ROUNDS]
# Prints, per round and as medians, the milliseconds
# - from starting wl-copy to the row saved in the history, `tarnel --save` run as soon as
#   wl-paste reads the text (the processes' starts are inside the figure), and from starting
#   `tarnel --save` to the row saved;
# - from starting `tarnel --open` to sway telling that the panel's window has the focus (the
#   command's start is inside the figure); the panel is closed with Esc between rounds.
# Needs the end-to-end test packages (scripts/deps.sh).
set -u
build=$(cd "${1:?usage: sway_latency_bench.sh BUILD_DIR [ROUNDS]}" && pwd)
rounds=${2:-15}
here=$(cd "$(dirname "$0")" && pwd)
state=$(mktemp -d "${TMPDIR:-/tmp}/tarnel-sway-bench.XXXXXX")
"$here/../tests/e2e/wayland.sh" start "$state/session" "$build/tests/e2e/virtual_keyboard_holder" \
  >/dev/null || exit 1
trap '"$here/../tests/e2e/wayland.sh" stop "$state/session"; rm -rf "$state"' EXIT
QT_QPA_PLATFORM=wayland TARNEL_BINARY="$build/tarnel" KEYS="$build/tests/e2e/wayland_keys" \
  WINDOW="$build/tests/platform/text_window" ROUNDS="$rounds" \
  "$here/../tests/e2e/wayland.sh" run "$state/session" "$here/../tests/run-isolated.sh" \
  "$here/../tests/e2e/session-bus.sh" python3 "$here/sway_latency.py"
