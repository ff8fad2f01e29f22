#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Runs a command on the display started by display.sh, with private HOME and XDG folders and
# a private session bus.
set -u
state=$1; shift
[ -f "$state/display" ] || { echo "no virtual display in $state" >&2; exit 1; }
DISPLAY=$(cat "$state/display")
export DISPLAY
# The X11 tests run on this display, whatever session the developer is in.
unset WAYLAND_DISPLAY XDG_SESSION_TYPE
export QT_QPA_PLATFORM=xcb
here=$(dirname "$0")
exec "$here/../run-isolated.sh" "$here/session-bus.sh" "$@"
