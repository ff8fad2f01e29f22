#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Starts or stops the KWin session shared by the KDE end-to-end tests, and runs commands in it.
#   kwin.sh start STATE_DIR    (outside /tmp, which the session replaces with its own)
#                              starts kwin_wayland --virtual with two 1280x720 outputs side by
#                              side and its own session bus; writes STATE_DIR/holder and
#                              STATE_DIR/env
#   kwin.sh run STATE_DIR CMD...
#                              runs CMD inside the session's namespaces, with its
#                              WAYLAND_DISPLAY (an absolute path) and DBUS_SESSION_BUS_ADDRESS:
#                              KWin's shortcut and scripting services live on that bus; then
#                              ends every process of the session that CMD left behind, the
#                              services the bus started for it included
#   kwin.sh stop STATE_DIR     ends the session: every process it started is gone
#
# The session lives in its own PID, mount and network namespaces with a private /tmp, where its
# bus and Wayland sockets are. Ending the namespace's first process ends every process in it
# (KWin, the bus daemon and whatever the bus activated).
# The packaged kwin_wayland carries a file capability that a container may not grant: a copy of
# it, without the capability, runs. Its restricted protocols (fake input) are let through with
# KWIN_WAYLAND_NO_PERMISSION_CHECKS, as an installed desktop entry's X-KDE-Wayland-Interfaces
# would.
set -u
cmd=${1:-}
state=${2:-}
[ -n "$cmd" ] && [ -n "$state" ] || {
  echo "usage: kwin.sh start|run|stop STATE_DIR [CMD...]" >&2
  exit 2
}
# Inside the namespace: the session's runtime folder, on the private /tmp.
runtime=/tmp/tarnel-kwin

session_name=KWin
# shellcheck source=namespace_session.sh
source "$(dirname "$0")/namespace_session.sh"

stop() {
  if alive; then
    local holder first
    holder=$(cat "$state/holder")
    first=$(first_process)
    # Ending the namespace's first process ends every process in it at once; nothing of the
    # session outlives it (its files are on its own /tmp). Then unshare leaves.
    [ -n "$first" ] && kill -9 "$first" 2>/dev/null
    wait_for 5 sh -c "! kill -0 $holder" || kill -9 "$holder" 2>/dev/null
  fi
  rm -rf "$state"
}

# The session, run as the first process of the new namespaces.
session() {
  mount -t tmpfs -o mode=1777 tmpfs /tmp || exit 1
  mkdir -p "$runtime/home" "$runtime/config"
  chmod 700 "$runtime"
  # A plain copy carries no file capability.
  cp /usr/bin/kwin_wayland "$runtime/kwin_wayland" || exit 1
  # env -i: nothing of the caller's session (DISPLAY, WAYLAND_DISPLAY, D-Bus) leaks in. Once
  # KWin is ready it runs its "application", which writes the environment its clients see.
  env -i PATH=/usr/local/bin:/usr/bin:/bin HOME="$runtime/home" \
    XDG_RUNTIME_DIR="$runtime" XDG_CONFIG_HOME="$runtime/config" \
    KWIN_COMPOSE=Q KWIN_WAYLAND_NO_PERMISSION_CHECKS=1 QT_LOGGING_RULES=kwin_scripting.debug=true \
    dbus-run-session -- "$runtime/kwin_wayland" --virtual --socket wayland-kwin --width 1280 --height 720 \
    --output-count 2 --no-lockscreen \
    "sh -c 'env > $runtime/session.env.part && mv $runtime/session.env.part $runtime/session.env && exec sleep infinity'"
}

start_once() {
  mkdir -p "$state"
  local ns=(--pid --fork --kill-child --mount-proc --mount --propagation private --net)
  [ "$(id -u)" -eq 0 ] || ns=(--map-root-user "${ns[@]}")
  unshare "${ns[@]}" bash -c "$(declare -f session); runtime=$runtime; session" \
    >"$state/kwin.log" 2>&1 &
  echo $! > "$state/holder"
  if ! wait_for 20 enter test -s "$runtime/session.env"; then
    echo "KWin did not start"; cat "$state/kwin.log"; return 1
  fi
  enter cat "$runtime/session.env" > "$state/session.env"
  local wayland bus
  wayland=$(sed -n 's/^WAYLAND_DISPLAY=//p' "$state/session.env")
  bus=$(sed -n 's/^DBUS_SESSION_BUS_ADDRESS=//p' "$state/session.env")
  {
    echo "WAYLAND_DISPLAY=$runtime/$wayland"
    echo "DBUS_SESSION_BUS_ADDRESS=$bus"
    echo "XDG_CURRENT_DESKTOP=KDE"
    echo "KDE_SESSION_VERSION=5"
  } > "$state/env"
  kglobalaccel() {
    enter env DBUS_SESSION_BUS_ADDRESS="$bus" dbus-send --session --print-reply \
      --dest=org.kde.kglobalaccel /kglobalaccel org.kde.KGlobalAccel.allComponents
  }
  if ! wait_for 10 kglobalaccel; then
    echo "KWin's shortcut service does not answer"; cat "$state/kwin.log"; return 1
  fi
  echo "KWin ready: $runtime/$wayland"
}

case $cmd in
start)
  stop
  for attempt in 1 2 3; do
    start_once && exit 0
    echo "attempt $attempt failed; starting KWin again"
    stop
  done
  exit 1
  ;;
run)
  shift 2
  alive || { echo "no KWin session in $state" >&2; exit 1; }
  vars=()
  while IFS= read -r line; do vars+=("$line"); done < "$state/env"
  # The session's processes before CMD: any other one left at the end is CMD's, or started by
  # the bus for it.
  enter env -u WAYLAND_DISPLAY -u DISPLAY -u SWAYSOCK -u DBUS_SESSION_BUS_ADDRESS "${vars[@]}" \
    TARNEL_KWIN_STATE="$state" bash -c '
      before=" $(cd /proc && echo [0-9]*) "
      "$@"
      status=$?
      for pid in $(cd /proc && echo [0-9]*); do
        case $before in *" $pid "*) ;; *) [ "$pid" = $$ ] || kill "$pid" 2>/dev/null ;; esac
      done
      exit $status' kwin-run "$@"
  ;;
stop)
  stop
  ;;
*)
  echo "usage: kwin.sh start|run|stop STATE_DIR [CMD...]" >&2
  exit 2
  ;;
esac
