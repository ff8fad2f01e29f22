#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Tarnel on GNOME's compositor (mutter 43, headless, Wayland only), in its reduced mode: the
# clipboard is handed only to the client whose window has the keyboard focus.
# - the first start tells what the mode leaves out and which commands to bind;
# - `tarnel --open` shows the clipboard's unsaved picture (copied by wl-copy) as the live row,
#   and the panel's save button saves it;
# - `tarnel --save` saves what the window in front copied, by taking the focus for the moment of
#   the read, with that window (found through accessibility) as source, and gives the focus
#   back; twice in a row with different content;
# - an item chosen in the panel is what the window in front pastes;
# - the shortcuts dialog, applied, asks, then writes its keys as GNOME custom shortcuts;
# - with "paste" on, Return pastes into mousepad through its accessibility.
#   gnome_e2e.sh ATSPI_TREE MUTTER_KEYBOARD NOTIFICATION_DAEMON TEXT_WINDOW
# Runs on the test's own session bus (session-bus.sh), with private HOME and XDG folders.
set -u
atspi_tree=$1
keyboard=$2
notification_daemon=$3
text_window=$4
: "${TARNEL_BINARY:?}" "${XDG_RUNTIME_DIR:?}" "${XDG_DATA_HOME:?}" "${XDG_CONFIG_HOME:?}" \
  "${DBUS_SESSION_BUS_ADDRESS:?}"

source "$(dirname "$0")/lib.sh" gnome
db="$XDG_DATA_HOME/TarnelNative/memory.sqlite"
config="$XDG_CONFIG_HOME/dovrane/tarnel.conf"
sql() { sqlite3 -cmd ".timeout 3000" "$db" "$1" 2>/dev/null; }
unset DISPLAY WAYLAND_DISPLAY
export XDG_SESSION_TYPE=wayland XDG_CURRENT_DESKTOP=GNOME

mutter --headless --wayland --no-x11 --wayland-display=tarnel-gnome \
  --virtual-monitor 1280x720 >"$work/mutter.log" 2>&1 &
pids+=($!)
wait_for 20 test -S "$XDG_RUNTIME_DIR/tarnel-gnome" &&
  wait_for 20 dbus-send --session --print-reply --dest=org.gnome.Mutter.RemoteDesktop \
    /org/gnome/Mutter/RemoteDesktop org.freedesktop.DBus.Peer.Ping ||
  { fail "mutter did not start"; cat "$work/mutter.log"; exit 1; }
export WAYLAND_DISPLAY=tarnel-gnome

# Tarnel's panel is read through accessibility.
dbus-send --session --print-reply --dest=org.a11y.Bus /org/a11y/bus \
  org.freedesktop.DBus.Properties.Set string:org.a11y.Status string:IsEnabled \
  variant:boolean:true >/dev/null || { fail "no accessibility bus"; exit 1; }

# What Tarnel tells while the panel is closed goes to the desktop's notification service.
"$notification_daemon" "$work/notifications.log" >"$work/daemon.out" 2>&1 &
pids+=($!)
wait_for 10 grep -qx ready "$work/daemon.out" || { fail "no notification service"; exit 1; }

action() { timeout 20 "$TARNEL_BINARY" "$1" 2>"$work/action.err"; }
rows() { sql "SELECT count(*) FROM clip WHERE name = '$1'"; }
saved() { [ "$(rows "$1")" = 1 ]; }
start_tarnel() {
  "$TARNEL_BINARY" >"$work/tarnel.log" 2>&1 &
  tarnel_pid=$!
  pids+=($tarnel_pid)
  wait_for 20 tarnel_launched "$tarnel_pid" ||
    { fail "Tarnel did not start"; cat "$work/tarnel.log"; exit 1; }
}
stop_tarnel() { kill "$tarnel_pid"; wait "$tarnel_pid" 2>/dev/null; }

# ---------------------------------------------------------------------------------------
start_tarnel
wait_for 10 grep -q 'sessionNotice=.*GNOME.*tarnel --open' "$config" &&
  pass "the first start tells what GNOME leaves out and the commands to bind" ||
  fail "no GNOME notice: $(cat "$work/tarnel.log")"
# Started again, Tarnel shows nothing of its own: no window of ours has the focus.
stop_tarnel
start_tarnel

# A headless mutter's seat has no keyboard, and without one no client gets the focus.
"$keyboard" >"$work/keyboard.out" 2>&1 &
pids+=($!)
wait_for 10 grep -qx ready "$work/keyboard.out" || { fail "no keyboard on the seat"; exit 1; }
# Clients that take the focus only for a moment (wl-copy, wl-paste) race in mutter with a window
# that takes or gives it back: every copy and paste here is a window's own, made while it has
# the focus.
window() {  # window TEXT: a native Qt window in front, its TEXT selected; window_pid, window_out
  window_out="$work/window.$((++windows)).out"
  TARNEL_COPY_PNG=${copy_png:-} "$text_window" tarnel.test.ghichu "Ghi chú" "$1" >"$window_out" 2>/dev/null &
  window_pid=$!
  pids+=($window_pid)
  wait_for 10 grep -qx ready "$window_out" && wait_for 10 in_front ||
    { fail "the text window is not in front"; exit 1; }
}
windows=0
# Accessibility tells which window is in front.
in_front() { "$atspi_tree" "$window_pid" active; }
text_of_window() { sed -n 's/^text://p' "$window_out" | tail -n 1 | base64 -d; }

# ---------------------------------------------------------------------------------------
# The first window copies a picture as soon as it has the focus.
convert -size 64x48 xc:'#2060c0' "$work/blue.png"
copy_png="$work/blue.png" window "Chép từ GNOME"
wait_for 10 grep -qx copied "$window_out" || fail "the window copied no picture"
tree() { "$atspi_tree" "$tarnel_pid" 2>/dev/null; }
live_row() { tree | grep -q '^item: .*Ảnh trên clipboard'; }
action --open && wait_for 10 live_row &&
  pass "the panel shows the clipboard's picture as the live row" || fail "no live row: $(tree)"
pictures() { sql "SELECT count(*) FROM clip WHERE k = 3 AND source = 'text_window'"; }
picture_saved() { [ "$(pictures)" = 1 ]; }
"$atspi_tree" "$tarnel_pid" press "＋ Lưu" && wait_for 10 picture_saved &&
  pass "the panel's save button saves it, with the window the panel came from as source" ||
  fail "no picture saved: $(sql 'SELECT name, k, source FROM clip')"
"$keyboard" Escape
wait_for 10 in_front || fail "the focus did not come back to the window after the panel"
# Opened again, the panel is handed the same picture, which is saved now: no live row.
panel_active() { "$atspi_tree" "$tarnel_pid" active; }
saved_row() { tree | grep -q '^item: .*Ảnh PNG'; }
action --open && wait_for 10 panel_active && wait_for 10 saved_row && ! live_row &&
  pass "opened again, the saved picture is not shown as unsaved" || fail "the panel lists: $(tree | tr "\n" "|")"
"$keyboard" Escape
wait_for 10 in_front || fail "the focus did not come back to the window after the panel"

"$keyboard" ctrl+c
action --save && wait_for 10 saved "Chép từ GNOME" &&
  [ "$(sql "SELECT source FROM clip WHERE name = 'Chép từ GNOME'")" = text_window ] &&
  pass "tarnel --save saves what the window in front copied, with it as source" ||
  fail "--save: $(cat "$work/action.err"); rows: $(sql 'SELECT name, source FROM clip')"
wait_for 10 in_front && pass "and the window in front has the focus again" ||
  fail "the focus did not come back to the window"

window "Rồi một dòng khác"
"$keyboard" ctrl+c
action --save && wait_for 10 saved "Rồi một dòng khác" && saved "Chép từ GNOME" &&
  pass "and the next copy too, each once" || fail "second --save: $(sql 'SELECT name FROM clip')"
wait_for 10 in_front || fail "the focus did not come back to the window"

# The newest item is the last text; the next one is the first. Chosen, it is on the clipboard:
# the window pastes it in place of its selected text.
action --open && wait_for 10 panel_active || fail "--open: the panel has no focus"
"$keyboard" Down Return
wait_for 10 in_front || fail "the focus did not come back to the window after the panel"
"$keyboard" ctrl+v
pasted() { [ "$(text_of_window)" = "Chép từ GNOME" ]; }
wait_for 10 pasted && pass "the item chosen in the panel is what the window pastes" ||
  fail "the window holds '$(text_of_window)'"

# ---------------------------------------------------------------------------------------
# The shortcuts dialog, applied, asks before it writes the keys into GNOME's settings.
keys_path=/org/gnome/settings-daemon/plugins/media-keys/custom-keybindings/tarnel-open/
setting() {
  gsettings get "org.gnome.settings-daemon.plugins.media-keys.custom-keybinding:$keys_path" "$1"
}
press() { "$atspi_tree" "$tarnel_pid" press "$1"; }
action --open && wait_for 10 panel_active && wait_for 10 press "Phím tắt" &&
  wait_for 10 press "Áp dụng" || fail "the shortcuts dialog did not apply"
wait_for 10 press "Thêm" || fail "no question before writing into GNOME's settings"
written() {
  [ "$(setting binding)" = "'<Super><Shift>v'" ] &&
    gsettings get org.gnome.settings-daemon.plugins.media-keys custom-keybindings |
    grep -qF "$keys_path"
}
wait_for 10 written && setting command | grep -qF "tarnel' --open" &&
  pass "applied and agreed, the shortcuts are GNOME custom shortcuts running tarnel --open" ||
  fail "GNOME's settings hold: $(setting binding) $(setting command)"

# ---------------------------------------------------------------------------------------
# With "paste" on, Return pastes the chosen item into mousepad, a GTK editor on GDK's Wayland
# backend, through its accessibility (no application may send keys on GNOME).
stop_tarnel
printf 'paste=true\n' >>"$config"
start_tarnel
printf 'Dau: ' >"$work/pad.txt"
GDK_BACKEND=wayland mousepad "$work/pad.txt" >"$work/mousepad.log" 2>&1 &
mousepad_pid=$!
pids+=($mousepad_pid)
mousepad_in_front() { "$atspi_tree" "$mousepad_pid" active; }
wait_for 30 mousepad_in_front || { fail "mousepad did not come to the front"; exit 1; }
"$keyboard" ctrl+End
# The newest item is the last text saved.
action --open && wait_for 10 panel_active || fail "no panel over mousepad"
"$keyboard" Return
pasted_in_mousepad() { "$keyboard" ctrl+s && grep -q 'Dau: Rồi một dòng khác' "$work/pad.txt"; }
wait_for 10 mousepad_in_front && wait_for 10 pasted_in_mousepad &&
  pass "Return pastes the item into mousepad through accessibility" ||
  fail "mousepad's text after Return: $(cat "$work/pad.txt")"

stop_tarnel
[ "$failures" -eq 0 ]
