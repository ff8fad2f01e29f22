#!/usr/bin/env bash
# Starts or stops the virtual X display shared by the end-to-end tests:
# Xvfb on a free display number, openbox as window manager and trayer as tray.
#   display.sh start STATE_DIR   writes STATE_DIR/display (":N") and STATE_DIR/pids
#   display.sh stop STATE_DIR    ends exactly the processes it started
set -u
cmd=$1
state=$2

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

case $cmd in
start)
  stop
  mkdir -p "$state"
  : > "$state/pids"
  # -displayfd picks a free display number; two servers started at the same moment can
  # still pick the same one, so a server that dies at once is started again.
  for attempt in 1 2 3; do
    : > "$state/number"
    Xvfb -displayfd 5 -screen 0 1280x800x24 -nolisten tcp 5>"$state/number" \
      >"$state/xvfb.log" 2>&1 &
    xvfb=$!
    if wait_for 10 test -s "$state/number" && kill -0 "$xvfb" 2>/dev/null; then
      echo "$xvfb" >> "$state/pids"
      break
    fi
    kill "$xvfb" 2>/dev/null
    [ "$attempt" = 3 ] && { echo "Xvfb did not start"; cat "$state/xvfb.log"; exit 1; }
  done
  export DISPLAY=":$(head -n1 "$state/number")"
  echo "$DISPLAY" > "$state/display"
  wait_for 10 xdpyinfo || { echo "display $DISPLAY not answering"; exit 1; }
  openbox >"$state/openbox.log" 2>&1 &
  echo $! >> "$state/pids"
  wait_for 30 sh -c 'xprop -root _NET_SUPPORTING_WM_CHECK | grep -q "window id"' ||
    { echo "openbox did not start"; exit 1; }
  trayer --edge top --align right --widthtype request --height 24 --SetDockType true \
    >"$state/trayer.log" 2>&1 &
  echo $! >> "$state/pids"
  wait_for 10 sh -c 'xprop -root -len 0 | grep -q . && xdpyinfo >/dev/null' || true
  echo "display $DISPLAY ready"
  ;;
stop)
  stop
  ;;
*)
  echo "usage: display.sh start|stop STATE_DIR" >&2
  exit 2
  ;;
esac
