#!/usr/bin/env bash
# Runs one test command with a private, temporary HOME and XDG directories,
# so that no test ever reads or writes the user's real files.
set -u
root=$(mktemp -d "${TMPDIR:-/tmp}/tarnel-test.XXXXXX")
mkdir -p "$root/home" "$root/data" "$root/config" "$root/cache" "$root/runtime"
chmod 700 "$root/runtime"
export HOME="$root/home" XDG_DATA_HOME="$root/data" XDG_CONFIG_HOME="$root/config"
export XDG_CACHE_HOME="$root/cache" XDG_RUNTIME_DIR="$root/runtime"
export TARNEL_TEST_ROOT="$root"
# The tests run on their own X display, whatever session the developer is in; those run in
# the headless sway session (tests/e2e/wayland.sh run) keep its display.
[ -n "${TARNEL_WAYLAND_STATE:-}" ] || unset WAYLAND_DISPLAY XDG_SESSION_TYPE
"$@"
status=$?
rm -rf "$root"
exit $status
