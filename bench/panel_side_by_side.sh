#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Runs `tarnel --bench` and its two baselines alternately, so that all three see the same load:
#   bench/panel_side_by_side.sh BUILD_DIR [ROUNDS]
# Each round prints three lines: the bare SQLite list query, the bare Qt list window, Tarnel.
set -u
build=${1:?usage: panel_side_by_side.sh BUILD_DIR [ROUNDS]}
rounds=${2:-5}
for ((i = 1; i <= rounds; i++)); do
  "$build/bench/bare_sqlite_list"
  "$build/bench/bare_qt_list" 2>/dev/null
  "$build/tarnel" --bench 2>/dev/null
done
