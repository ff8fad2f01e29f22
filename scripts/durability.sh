#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The long durability run: the end-to-end kill test with hundreds of cycles, on a private
# virtual display, against the application in build/ (make it first: cmake --build build).
#   scripts/durability.sh [CYCLES]   default 300
set -euo pipefail
cd "$(dirname "$0")/.."
state=$(mktemp -d "${TMPDIR:-/tmp}/tarnel-durability-display.XXXXXX")
rmdir "$state"
tests/e2e/display.sh start "$state"
trap 'tests/e2e/display.sh stop "$state"' EXIT
TARNEL_KILL_CYCLES=${1:-300} TARNEL_BINARY=$PWD/build/tarnel TARNEL_SOURCE_DIR=$PWD \
  tests/e2e/with-display.sh "$state" tests/e2e/durability_e2e.sh "$PWD/build/tests/platform/x11_grab_client"
