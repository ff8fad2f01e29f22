#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The selection copy with real applications on the virtual display, on a private session bus
# with the accessibility bus switched on (as a desktop with accessibility on):
# - text highlighted in mousepad (GTK) and in a Qt editor is saved by Super+Shift+C with the
#   application's name as its source; with nothing highlighted nothing is saved;
# - with the shared Ctrl+C, the user's own Ctrl+C in the editor is saved, Ctrl+Shift+C is not;
# - with "paste" on, Return in the panel pastes the item into mousepad (read back from the
#   saved file);
# - a focused password field blocks the copy and the paste.
#   selection_e2e.sh GRAB_CLIENT SELECTION_EDITOR
set -u
grab_client=$1
editor=$2
: "${TARNEL_BINARY:?}" "${XDG_DATA_HOME:?}" "${XDG_RUNTIME_DIR:?}" "${XDG_CONFIG_HOME:?}"

source "$(dirname "$0")/lib.sh" selection
db="$XDG_DATA_HOME/TarnelNative/memory.sqlite"
config="$XDG_CONFIG_HOME/dovrane/tarnel.conf"

rows() { sqlite3 "$db" "SELECT name || ' · ' || source FROM clip ORDER BY id" 2>/dev/null; }
has_row() { rows | grep -qxF "$1"; }
row_count() { sqlite3 "$db" "SELECT count(*) FROM clip" 2>/dev/null || echo 0; }
window_of() { xdotool search --onlyvisible --name "$1" 2>/dev/null | head -n1 | grep .; }
activate() { xdotool windowactivate --sync "$1" >/dev/null 2>&1; }
active_is() { [ "$(xdotool getactivewindow 2>/dev/null)" = "$1" ]; }
# Brings a window to the front and clicks into its text, so it takes typed keys at once.
focus_text() {
  activate "$1" && wait_for 10 active_is "$1" || fail "window $1 never came to the front"
  xdotool mousemove --window "$1" 200 160 click 1
}
# The highlighted text, as every X application publishes it (the PRIMARY selection).
highlighted() { [ "$(timeout 2 xclip -o -selection primary 2>/dev/null)" = "$1" ]; }

accessibility_bus || exit 1
# Accessibility on, as the desktop's settings would leave it.
dbus-send --session --print-reply --dest=org.a11y.Bus /org/a11y/bus \
  org.freedesktop.DBus.Properties.Set string:org.a11y.Status string:IsEnabled \
  variant:boolean:true >/dev/null || { fail "no accessibility bus"; exit 1; }

start_tarnel() {  # start_tarnel [SETTINGS-LINES...]
  mkdir -p "$(dirname "$config")"
  printf '[General]\n' > "$config"
  for line in "$@"; do printf '%s\n' "$line" >> "$config"; done
  "$TARNEL_BINARY" >>"$work/tarnel.log" 2>&1 &
  tarnel_pid=$!
  pids+=($tarnel_pid)
  held() { tarnel_launched "$tarnel_pid" && [ "$("$grab_client" key 65 c </dev/null)" = refused ]; }
  wait_for 20 held || { fail "Super+Shift+C never registered"; cat "$work/tarnel.log"; exit 1; }
}
stop_tarnel() { kill "$tarnel_pid" 2>/dev/null; wait "$tarnel_pid" 2>/dev/null; }

# ---------------------------------------------------------------------------------------
printf 'Chào từ mousepad' > "$work/doc.txt"
mousepad "$work/doc.txt" >"$work/mousepad.log" 2>&1 &
pids+=($!)
wait_for 30 window_of 'doc.txt' || { fail "mousepad did not appear"; exit 1; }
pad=$(window_of 'doc.txt')

"$editor" tarnel-qt-editor "Chào từ Qt" >"$work/qt.log" 2>&1 &
pids+=($!)
wait_for 30 window_of '^tarnel-qt-editor$' || { fail "the Qt editor did not appear"; exit 1; }
qt=$(window_of '^tarnel-qt-editor$')

start_tarnel

# Super+Shift+C in mousepad with its whole text highlighted.
focus_text "$pad"
xdotool key ctrl+a
wait_for 10 highlighted 'Chào từ mousepad' || fail "mousepad highlighted nothing"
xdotool key super+shift+c
wait_for 10 has_row "Chào từ mousepad · Mousepad" &&
  pass "Super+Shift+C saves mousepad's highlighted text with its name" ||
  fail "mousepad's selection not saved: $(rows)"

# The same in the Qt editor, whose text is highlighted at start.
focus_text "$qt"
xdotool key ctrl+a
wait_for 10 highlighted 'Chào từ Qt' || fail "the Qt editor highlighted nothing"
xdotool key super+shift+c
qt_saved() { rows | grep -q '^Chào từ Qt · .'; }
wait_for 10 qt_saved && ! rows | grep -qx 'Chào từ Qt · Linux' &&
  pass "Super+Shift+C saves the Qt editor's highlighted text with its name ($(rows | grep '^Chào từ Qt' | sed 's/.* · //'))" ||
  fail "the Qt editor's selection not saved: $(rows)"

# Nothing highlighted: the clipboard does not change and nothing is saved.
focus_text "$pad"
xdotool key ctrl+End
before=$(row_count)
xdotool key super+shift+c
# The copy waits 1.25 s at most; a row arriving later than 3 s would be a fault too.
if wait_for 3 test "$(row_count)" != "$before"; then
  fail "something was saved with nothing highlighted: $(rows)"
else
  pass "nothing highlighted: nothing saved"
fi

# A focused password field blocks the copy.
stop_tarnel
"$editor" tarnel-qt-password "văn bản thường" --password >"$work/qtp.log" 2>&1 &
pids+=($!)
wait_for 30 window_of '^tarnel-qt-password$' || { fail "the password editor did not appear"; exit 1; }
secret=$(window_of '^tarnel-qt-password$')
start_tarnel
activate "$secret" && wait_for 10 active_is "$secret"
xdotool key ctrl+a
before=$(row_count)
xdotool key super+shift+c
if wait_for 3 test "$(row_count)" != "$before"; then
  fail "a password field's content was copied: $(rows)"
else
  pass "a focused password field blocks the copy"
fi

# ---------------------------------------------------------------------------------------
# The shared Ctrl+C.
stop_tarnel
start_tarnel saveKey=182
focus_text "$pad"
xdotool key ctrl+a key BackSpace type 'Chep bang Ctrl+C'
xdotool key ctrl+a key ctrl+c
wait_for 10 has_row "Chep bang Ctrl+C · Mousepad" &&
  pass "the user's own Ctrl+C is saved" || fail "the user's Ctrl+C not saved: $(rows)"

focus_text "$qt"
xdotool key ctrl+a key BackSpace type 'Chep bang Ctrl+Shift+C'
xdotool key ctrl+a key ctrl+shift+c
got_copy() { [ "$(timeout 2 xclip -o -selection clipboard 2>/dev/null)" = 'Chep bang Ctrl+Shift+C' ]; }
wait_for 10 got_copy || fail "the Qt editor did not copy on Ctrl+Shift+C"
if wait_for 3 has_row "Chep bang Ctrl+Shift+C · $(rows | grep '^Chào từ Qt' | sed 's/.* · //')"; then
  fail "Ctrl+Shift+C was saved"
else
  pass "Ctrl+Shift+C is not saved"
fi

# ---------------------------------------------------------------------------------------
# Return in the panel pastes into mousepad.
stop_tarnel
start_tarnel paste=true
focus_text "$pad"
xdotool key ctrl+a key BackSpace type 'Dau: '
panel_shown() { xdotool search --onlyvisible --name '^Tarnel$' >/dev/null 2>&1; }
xdotool key super+shift+v
wait_for 10 panel_shown || fail "no panel"
pad_in_front() { active_is "$pad"; }
xdotool key Return
wait_for 10 pad_in_front
# The paste lands within the command's budget; saving shows the editor's text.
pasted() { xdotool key ctrl+s; grep -q 'Dau: Chep bang Ctrl+C' "$work/doc.txt"; }
wait_for 10 pasted && pass "Return pastes the item into mousepad" ||
  fail "mousepad's text after Return: $(cat "$work/doc.txt")"

# A focused password field is never pasted into.
activate "$secret" && wait_for 10 active_is "$secret"
xdotool key super+shift+v
wait_for 10 panel_shown || fail "no panel over the password field"
xdotool key Return
if wait_for 3 grep -q 'password changed' "$work/qtp.log"; then
  fail "Return pasted into a password field"
else
  pass "a focused password field blocks the paste"
fi

[ "$failures" -eq 0 ] || { echo "--- tarnel log"; cat "$work/tarnel.log"; import -window root "${TMPDIR:-/tmp}/selection_e2e_fail.png" 2>/dev/null; }
exit "$failures"
