#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Runs one test command with a private, temporary HOME and XDG directories, so that no test
# ever reads or writes the user's real files; then ends every process the test left running.
set -u
root=$(mktemp -d "${TMPDIR:-/tmp}/tarnel-test.XXXXXX")
mkdir -p "$root/home" "$root/data" "$root/config" "$root/cache" "$root/runtime"
chmod 700 "$root/runtime"
export HOME="$root/home" XDG_DATA_HOME="$root/data" XDG_CONFIG_HOME="$root/config"
export XDG_CACHE_HOME="$root/cache" XDG_RUNTIME_DIR="$root/runtime"
# Every process the test starts inherits this entry, daemons and the services its buses start
# included, whatever process group or session they move to; it names what is left at the end.
export TARNEL_TEST_ROOT="$root"

left() {
  env -u TARNEL_TEST_ROOT grep -lzxF "TARNEL_TEST_ROOT=$root" /proc/[0-9]*/environ 2>/dev/null |
    while IFS=/ read -r _ _ pid _; do
      # A zombie is gone but for its parent's wait; ending its parent ends it.
      [ "$(sed 's/.*) //' "/proc/$pid/stat" 2>/dev/null | cut -d' ' -f1)" = Z ] || echo "$pid"
    done
}

"$@"
status=$?

# Nothing a test started outlives it: a daemon holding the test's output would keep the test
# runner waiting, and one holding its bus or files would reach into the next test.
pids=$(left)
if [ -n "$pids" ]; then
  echo "ending what the test left running: $(ps -o comm= -p "${pids//$'\n'/,}" | tr '\n' ' ')"
  kill $pids 2>/dev/null
  until=$((SECONDS + 5))
  while pids=$(left) && [ -n "$pids" ] && [ $SECONDS -lt $until ]; do sleep 0.05; done
  [ -z "$pids" ] || kill -KILL $pids 2>/dev/null
fi
rm -rf "$root"
exit $status
