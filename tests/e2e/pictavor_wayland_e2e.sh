#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# pictavor alone on Wayland captures the screen through grim: with a native Wayland window in
# front, which an X11 grab under Xwayland cannot see, the picture on the clipboard is the
# screen as grim shows it, at the output's size, with the window's light pixels.
#   pictavor_wayland_e2e.sh PICTAVOR TEXT_WINDOW
# Runs in the headless sway session (wayland.sh run), with private HOME/XDG folders and no
# Tarnel running.
set -u
pictavor=$1
text_window=$2
: "${WAYLAND_DISPLAY:?}" "${DISPLAY:?}"

source "$(dirname "$0")/lib.sh" pictavor-wayland
# pictavor's child keeps serving the clipboard in a session of its own until another client
# takes it; it is told apart by the command line of a link in this test's folder.
ln -s "$pictavor" "$work/pictavor"
server() { pgrep -f -x "$work/pictavor"; }
trap 'for pid in $(server); do kill "$pid"; done; cleanup' EXIT

"$text_window" tarnel.test.anh "Ảnh" >"$work/window" 2>/dev/null &
pids+=($!)
wait_for 10 grep -qx ready "$work/window" || { fail "the window did not open"; exit 1; }
focused() { swaymsg -t get_tree | grep -q '"app_id": "tarnel.test.anh"'; }
wait_for 10 focused || { fail "the window is not on the screen"; exit 1; }
grim -t png "$work/grim.png" && size=$(identify -format '%w %h' "$work/grim.png") ||
  { fail "grim alone fails"; exit 1; }

"$work/pictavor" </dev/null >"$work/out" 2>"$work/err"
status=$?
# No Tarnel runs: status 1 and one line, and the picture stays on the clipboard.
[ $status -eq 1 ] && grep -q 'Tarnel chưa chạy' "$work/err" && [ "$(wc -l <"$work/err")" = 1 ] &&
  pass "no Tarnel: '$(cat "$work/err")'" || fail "status $status, '$(cat "$work/err")'"
clipboard_png() { timeout 5 xclip -o -selection clipboard -t image/png >"$work/clip.png" 2>/dev/null; }
if wait_for 10 clipboard_png; then
  got=$(identify -format '%w %h' "$work/clip.png")
  [ "$got" = "$size" ] && pass "the capture has the screen's size ($got)" ||
    fail "capture $got, screen $size"
  # The window is light; an X11 grab of the same screen is black where it is.
  light=$(convert "$work/clip.png" -colorspace Gray -format '%[fx:mean>0.5]' info:)
  [ "$light" = 1 ] && pass "the Wayland window is in the capture" ||
    fail "the capture does not show the window (mean $(convert "$work/clip.png" -colorspace Gray -format '%[fx:mean]' info:))"
else
  fail "no picture on the clipboard"
fi
echo text >"$work/text"
own UTF8_STRING "$work/text" || fail "xclip did not take the clipboard"
wait_for 10 sh -c "! pgrep -f -x '$work/pictavor'" && pass "pictavor ends once the clipboard is taken" ||
  fail "pictavor still serves"
exit $((failures > 0))
