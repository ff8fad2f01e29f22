# SPDX-License-Identifier: GPL-3.0-or-later
# What the compositor sessions of the Wayland end-to-end tests (wayland.sh, kwin.sh) share: a
# session lives in PID, mount and network namespaces of its own, held by the process whose PID
# is in "$state/holder". Sourced; the caller sets `state` (the session's state folder) and
# `session_name` (for messages).

wait_for() {  # wait_for SECONDS COMMAND...
  local until=$((SECONDS + $1)); shift
  until "$@" >/dev/null 2>&1; do
    [ $SECONDS -ge $until ] && return 1
    sleep 0.05
  done
}

alive() { [ -f "$state/holder" ] && kill -0 "$(cat "$state/holder")" 2>/dev/null; }

# The first process of the session's PID namespace, as the host sees it.
first_process() {
  local holder
  holder=$(cat "$state/holder")
  cat "/proc/$holder/task/$holder/children" 2>/dev/null | awk '{print $1}'
}

# Runs a command inside the session's mount, network and PID namespaces (user namespace too
# when the session was started without root).
enter() {
  local target
  target=$(first_process)
  [ -n "$target" ] || { echo "no $session_name session in $state" >&2; return 1; }
  local user=()
  [ "$(id -u)" -eq 0 ] || user=(--user --preserve-credentials)
  nsenter --target "$target" "${user[@]}" --mount --net --pid -- "$@"
}
