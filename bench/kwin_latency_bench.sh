#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Times Tarnel on its KDE services, on a private KWin (kwin_wayland --virtual,
# tests/e2e/kwin.sh):
#   bench/kwin_latency_bench.sh BUILD_DIR [ROUNDS]
# Prints, per round and as medians, the milliseconds
# - from Super+Shift+V sent through KWin's fake input to KWin activating the panel's window
#   (told by a KWin script of the benchmark's own, on KWin's clock);
# - from Super+Alt+C sent the same way to the row saved in the history, the text copied with
#   wl-copy beforehand, and from starting `tarnel --save` to the row saved;
# - from Return in the panel (with "paste" on) to the pasted text in the window in front.
# Needs the end-to-end test packages (scripts/deps.sh).
set -u
build=$(cd "${1:?usage: kwin_latency_bench.sh BUILD_DIR [ROUNDS]}" && pwd)
rounds=${2:-15}
here=$(cd "$(dirname "$0")" && pwd)
# Outside /tmp: the session has a /tmp of its own, and KWin's log is read from inside it.
state=$(mktemp -d "$build/kwin-bench.XXXXXX")
"$here/../tests/e2e/kwin.sh" start "$state/session" >/dev/null || exit 1
trap '"$here/../tests/e2e/kwin.sh" stop "$state/session"; rm -rf "$state"' EXIT
# KWin reads a client's whole executable when it connects: Tarnel runs stripped, as packaged.
strip -o "$state/tarnel" "$build/tarnel" || exit 1
QT_QPA_PLATFORM=wayland TARNEL_BINARY="$state/tarnel" KEYS="$build/tests/e2e/wayland_keys" \
  WINDOW="$build/tests/platform/text_window" ROUNDS="$rounds" \
  "$here/../tests/e2e/kwin.sh" run "$state/session" "$here/../tests/run-isolated.sh" \
  python3 "$here/kwin_latency.py"
