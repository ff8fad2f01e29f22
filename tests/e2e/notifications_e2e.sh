#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Messages while the panel is closed reach the desktop's notification service: a small
# service of the test's own on its session bus records every call. A refusal made with the
# save command (a card number on the clipboard) arrives there with the reason and nothing of
# the clipboard's content, expiring by itself; a second one replaces the first.
#   notifications_e2e.sh DAEMON
# Needs DISPLAY (openbox and trayer running), TARNEL_BINARY, private HOME/XDG folders and the
# test's own session bus.
set -u
: "${TARNEL_BINARY:?}" "${XDG_DATA_HOME:?}" "${DBUS_SESSION_BUS_ADDRESS:?}"
daemon_script=${1:?usage: notifications_e2e.sh DAEMON}

source "$(dirname "$0")/lib.sh" notifications
log="$work/notifications.jsonl"
: >"$log"

/usr/bin/python3 "$daemon_script" "$log" >"$work/daemon.out" 2>&1 &
pids+=($!)
wait_for 20 grep -qx ready "$work/daemon.out" ||
  { fail "the notification service did not start"; cat "$work/daemon.out"; exit 1; }

xterm -title tarnel-notify-term -e sh -c 'while :; do sleep 60; done' &
pids+=($!)
wait_for 20 xdotool search --name '^tarnel-notify-term$' || { fail "xterm did not appear"; exit 1; }
xdotool windowactivate --sync "$(xdotool search --name '^tarnel-notify-term$' | head -n1)" \
  >/dev/null 2>&1

"$TARNEL_BINARY" >"$work/tarnel.log" 2>&1 &
tarnel_pid=$!
pids+=($tarnel_pid)
wait_for 20 tarnel_launched "$tarnel_pid" || { fail "Tarnel did not start"; cat "$work/tarnel.log"; exit 1; }
wait_for 20 tray_icon || fail "no tray icon"

card="4111 1111 1111 1111"
printf '%s' "$card" >"$work/card.txt"
own UTF8_STRING "$work/card.txt" || fail "xclip does not offer the card number"
timeout 20 "$TARNEL_BINARY" --save >"$work/save.out" 2>&1 || fail "--save: $(cat "$work/save.out")"
calls() { [ "$(grep -c . "$log")" -ge "$1" ]; }
if wait_for 10 calls 1; then
  first=$(head -n1 "$log")
  python3 - "$first" "$card" <<'PY' && pass "a refusal with the panel closed reaches the notification service" ||
import json, sys
call, card = json.loads(sys.argv[1]), sys.argv[2]
ok = (call["app"] == "Tarnel" and call["body"] == "Đã bỏ qua nội dung có thể nhạy cảm"
      and call["replaces"] == 0 and 0 < call["timeout"] <= 10000 and "transient" in call["hints"]
      and "4111" not in call["summary"] + call["body"])
sys.exit(0 if ok else 1)
PY
    fail "unexpected notification: $first"
else
  fail "no notification; log: $(cat "$work/tarnel.log")"
fi

# The next message takes the place of the first one.
timeout 20 "$TARNEL_BINARY" --save >"$work/save2.out" 2>&1 || fail "--save again: $(cat "$work/save2.out")"
if wait_for 10 calls 2; then
  first_id=$(head -n1 "$log" | python3 -c 'import json,sys; print(json.load(sys.stdin)["id"])')
  replaces=$(sed -n 2p "$log" | python3 -c 'import json,sys; print(json.load(sys.stdin)["replaces"])')
  [ "$replaces" = "$first_id" ] && pass "a second message replaces the first" ||
    fail "the second message replaces $replaces, not $first_id"
else
  fail "no second notification"
fi

# With the panel open the status line speaks, not the desktop.
panel_window() { xdotool search --onlyvisible --name '^Tarnel$' 2>/dev/null | while read -r w; do
    xdotool getwindowgeometry "$w" 2>/dev/null | grep -q 'Geometry: 640x500' && echo "$w"
  done | head -n1 | grep .; }
timeout 20 "$TARNEL_BINARY" --open >/dev/null 2>&1 && wait_for 10 panel_window || fail "no panel"
xdotool key --clearmodifiers super+alt+c
# Nothing may arrive for it. Calls reach the service in the order they are made, so the
# refusal the next --save makes with the panel closed must be the third call, not the fourth.
xdotool key Escape
wait_for 10 sh -c '! xdotool search --onlyvisible --name "^Tarnel$" >/dev/null 2>&1' ||
  fail "the panel did not close"
timeout 20 "$TARNEL_BINARY" --save >/dev/null 2>&1
wait_for 10 calls 3 || fail "no third notification"
[ "$(grep -c . "$log")" -eq 3 ] && pass "the save made with the panel open sent nothing" ||
  fail "notifications: $(cat "$log")"

[ $failures -eq 0 ] && echo "all notification checks passed"
exit $((failures > 0))
