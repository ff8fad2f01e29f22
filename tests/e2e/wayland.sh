#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Starts or stops the headless sway session shared by the Wayland end-to-end tests, and runs
# commands in it.
#   wayland.sh start STATE_DIR [KEYBOARD]
#                                     starts sway; writes STATE_DIR/holder and STATE_DIR/env.
#                                     KEYBOARD: a program that keeps a virtual keyboard on the
#                                     seat for the whole session (headless sway has none, so
#                                     GTK windows are never active and keys get lost); sway
#                                     starts it, and the session is ready once the seat has it
#   wayland.sh run STATE_DIR CMD...   runs CMD inside the session's namespaces, with its
#                                     WAYLAND_DISPLAY (an absolute path), SWAYSOCK and DISPLAY
#   wayland.sh stop STATE_DIR         ends the session: every process it started is gone
#
# The session lives in its own PID, mount and network namespaces, with a private /tmp: sway
# takes the first free X display for Xwayland and cannot be told another, so its lock files and
# sockets must not meet other tests or the user's own session. Ending the namespace's first
# process ends every process in it (sway, Xwayland, swaybar, the D-Bus daemon).
# sway refuses to run as the superuser: under root the session runs as "nobody"; under an
# ordinary user, as that user, in a user namespace of its own.
set -u
cmd=${1:-}
state=${2:-}
keyboard=${3:+$(realpath "$3")}
[ -n "$cmd" ] && [ -n "$state" ] || {
  echo "usage: wayland.sh start|run|stop STATE_DIR [CMD...]" >&2
  exit 2
}
here=$(cd "$(dirname "$0")" && pwd)
# Inside the namespace: the session's runtime folder, on the private /tmp.
runtime=/tmp/tarnel-wayland

session_name=Wayland
# shellcheck source=namespace_session.sh
source "$(dirname "$0")/namespace_session.sh"

stop() {
  if alive; then
    local holder
    holder=$(cat "$state/holder")
    # sway first, so that it ends its clients (Xwayland, swaybar) itself.
    enter sh -c 'for f in '"$runtime"'/sway.pid; do [ -f "$f" ] && kill "$(cat "$f")"; done' \
      2>/dev/null
    wait_for 3 sh -c "! grep -q . /proc/$holder/task/$holder/children" || true
    # unshare ends its child with SIGKILL (--kill-child), and with it the whole namespace.
    kill "$holder" 2>/dev/null
    wait_for 5 sh -c "! kill -0 $holder" || kill -9 "$holder" 2>/dev/null
  fi
  rm -rf "$state"
}

# The session, run as the first process of the new namespaces.
session() {
  mount -t tmpfs -o mode=1777 tmpfs /tmp || exit 1
  mkdir -p "$runtime/home" "$runtime/config"
  cat > "$runtime/config/sway" <<EOF
xwayland enable
output HEADLESS-1 resolution 1280x720
bar {
}
$( [ -n "$keyboard" ] && echo "exec $keyboard" )
# Xwayland lets in local clients of any user (the tests run as root): none but the session's
# own can reach it, in its namespaces. Then the environment the session's clients see: the
# display, IPC and D-Bus addresses, which tells the session is ready.
exec xhost +local: > /dev/null && env > $runtime/session.env.part && mv $runtime/session.env.part $runtime/session.env
EOF
  local user=()
  if [ "$outer_uid" -eq 0 ]; then
    chown -R 65534:65534 "$runtime"
    user=(setpriv --reuid=65534 --regid=65534 --clear-groups)
  else
    # Root of this user namespace could become root again, which sway refuses: the session
    # runs as the caller's own user in a namespace nested in it.
    user=(unshare --user --map-user="$outer_uid" --map-group="$outer_gid")
  fi
  chmod 700 "$runtime"
  # env -i: nothing of the caller's session (DISPLAY, WAYLAND_DISPLAY, D-Bus) leaks in.
  "${user[@]}" env -i PATH=/usr/local/bin:/usr/bin:/bin HOME="$runtime/home" \
    XDG_RUNTIME_DIR="$runtime" XDG_CONFIG_HOME="$runtime/config" \
    WLR_BACKENDS=headless WLR_RENDERER=pixman WLR_LIBINPUT_NO_DEVICES=1 \
    dbus-run-session -- sh -c 'echo $$ > '"$runtime"'/sway.pid; exec sway -c '"$runtime"'/config/sway'
}

# Whether the seat of the sway answering on socket $1 has a keyboard.
has_keyboard() {
  enter env SWAYSOCK="$1" swaymsg -r -t get_inputs | grep -q '"type": "keyboard"'
}

start_once() {
  mkdir -p "$state"
  local ns=(--pid --fork --kill-child --mount-proc --mount --propagation private --net)
  [ "$(id -u)" -eq 0 ] || ns=(--map-root-user "${ns[@]}")
  # The session function runs in a fresh bash inside the namespaces.
  unshare "${ns[@]}" bash -c "$(declare -f session); runtime=$runtime outer_uid=$(id -u) \
    outer_gid=$(id -g) keyboard=$(printf %q "$keyboard"); session" \
    >"$state/sway.log" 2>&1 &
  echo $! > "$state/holder"
  if ! wait_for 20 enter test -s "$runtime/session.env"; then
    echo "sway did not start"; cat "$state/sway.log"; return 1
  fi
  enter cat "$runtime/session.env" > "$state/session.env"
  local wayland sock display
  wayland=$(sed -n 's/^WAYLAND_DISPLAY=//p' "$state/session.env")
  sock=$(sed -n 's/^SWAYSOCK=//p' "$state/session.env")
  display=$(sed -n 's/^DISPLAY=//p' "$state/session.env")
  {
    echo "WAYLAND_DISPLAY=$runtime/$wayland"
    echo "SWAYSOCK=$sock"
    echo "DISPLAY=$display"
  } > "$state/env"
  if ! wait_for 10 enter env SWAYSOCK="$sock" swaymsg -t get_version; then
    echo "sway does not answer"; cat "$state/sway.log"; return 1
  fi
  if [ -n "$keyboard" ] && ! wait_for 10 has_keyboard "$sock"; then
    echo "the virtual keyboard did not come"; cat "$state/sway.log"; return 1
  fi
  echo "sway ready: $runtime/$wayland"
}

case $cmd in
start)
  stop
  for attempt in 1 2 3; do
    start_once && exit 0
    echo "attempt $attempt failed; starting sway again"
    stop
  done
  exit 1
  ;;
run)
  shift 2
  alive || { echo "no Wayland session in $state" >&2; exit 1; }
  vars=()
  while IFS= read -r line; do vars+=("$line"); done < "$state/env"
  enter env -u WAYLAND_DISPLAY -u DISPLAY -u SWAYSOCK "${vars[@]}" \
    TARNEL_WAYLAND_STATE="$state" "$@"
  ;;
stop)
  stop
  ;;
*)
  echo "usage: wayland.sh start|run|stop STATE_DIR [CMD...]" >&2
  exit 2
  ;;
esac
