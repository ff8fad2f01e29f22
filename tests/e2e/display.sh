#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Starts or stops the virtual X display shared by the end-to-end tests:
# Xvfb on a free display number, openbox as window manager and trayer as tray.
#   display.sh start STATE_DIR   writes STATE_DIR/display (":N") and STATE_DIR/pids
#   display.sh stop STATE_DIR    ends exactly the processes it started
set -u
cmd=$1
state=$2
# The display's programs reach no bus of the user's own session (each test brings its own).
unset DBUS_SESSION_BUS_ADDRESS AT_SPI_BUS_ADDRESS

stop() {
  if [ -f "$state/pids" ]; then
    while read -r pid; do kill "$pid" 2>/dev/null; done < "$state/pids"
    sleep 0.2
    while read -r pid; do kill -9 "$pid" 2>/dev/null; done < "$state/pids"
  fi
  rm -rf "$state"
}

wait_for() {  # wait_for SECONDS COMMAND...
  local until=$((SECONDS + $1)); shift
  until "$@" >/dev/null 2>&1; do
    [ $SECONDS -ge $until ] && return 1
    sleep 0.05
  done
}

# One attempt at the whole display; false, with the reason printed, when a part fails.
start_once() {
  mkdir -p "$state"
  : > "$state/pids"
  : > "$state/number"
  # -displayfd picks a free display number and writes it once the server listens.
  Xvfb -displayfd 5 -screen 0 1280x800x24 -nolisten tcp 5>"$state/number" \
    >"$state/xvfb.log" 2>&1 &
  echo $! >> "$state/pids"
  local xvfb=$!
  if ! wait_for 10 test -s "$state/number" || ! kill -0 "$xvfb" 2>/dev/null; then
    echo "Xvfb did not start"; cat "$state/xvfb.log"; return 1
  fi
  export DISPLAY=":$(head -n1 "$state/number")"
  echo "$DISPLAY" > "$state/display"
  wait_for 10 xdpyinfo || { echo "display $DISPLAY not answering"; return 1; }
  openbox >"$state/openbox.log" 2>&1 &
  echo $! >> "$state/pids"
  local wm=$!
  if ! wait_for 30 sh -c 'xprop -root _NET_SUPPORTING_WM_CHECK | grep -q "window id"'; then
    echo "openbox did not start on $DISPLAY (running: $(kill -0 "$wm" 2>/dev/null && echo yes || echo no))"
    cat "$state/openbox.log" "$state/xvfb.log"
    return 1
  fi
  trayer --edge top --align right --widthtype request --height 24 --SetDockType true \
    >"$state/trayer.log" 2>&1 &
  echo $! >> "$state/pids"
  echo "display $DISPLAY ready"
}

case $cmd in
start)
  stop
  for attempt in 1 2 3; do
    start_once && exit 0
    echo "attempt $attempt failed; starting the display again"
    stop
  done
  exit 1
  ;;
stop)
  stop
  ;;
*)
  echo "usage: display.sh start|stop STATE_DIR" >&2
  exit 2
  ;;
esac
