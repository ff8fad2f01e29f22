#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The tray menu and the browser's context menu on the virtual display, driven only from
# outside. With Chromium in front showing a local page: its context menu's "Copy image" saves
# the picture with "Chromium" as source, while copying selected text from the same menu saves
# nothing. Then a right click on the tray icon shows the menu; "Xóa mục chưa ghim…" asks on
# the panel, "Hủy" keeps everything and "Xóa lịch sử" keeps only the pinned items; excluding
# the terminal in front makes the save shortcut refuse its content; "Thoát Tarnel" quits.
#   traymenu_e2e.sh PANEL_FILL
# With TARNEL_MENU_SHOT set, the screenshot of the open tray menu is also copied there.
# Needs DISPLAY (openbox and trayer running), TARNEL_BINARY and private HOME/XDG folders.
set -u
panel_fill=$1
: "${TARNEL_BINARY:?}" "${XDG_DATA_HOME:?}" "${XDG_CONFIG_HOME:?}" "${XDG_RUNTIME_DIR:?}"

source "$(dirname "$0")/lib.sh" traymenu
folder="$XDG_DATA_HOME/TarnelNative"
db="$folder/memory.sqlite"
conf="$XDG_CONFIG_HOME/dovrane/tarnel.conf"

sql() { sqlite3 -cmd ".timeout 3000" "$db" "$1"; }
count_is() { [ "$(sql "$1")" = "$2" ]; }
tarnel_gone() { local st; st=$(ps -o stat= -p "$tarnel_pid"); [ -z "$st" ] || [ "${st#Z}" != "$st" ]; }

# ---------------------------------------------------------------------------------------
# Three saved items, one of them pinned.
mkdir -p "$folder" && chmod 700 "$folder"
"$panel_fill" "$db" "Ghim giữ lại" "Mục tạm một" "Mục tạm hai" ||
  { fail "could not fill the history"; exit 1; }
sql "UPDATE clip SET pinned=1 WHERE name='Ghim giữ lại'" || { fail "could not pin"; exit 1; }

# ---------------------------------------------------------------------------------------
# Chromium in front, with its own profile, showing a page with a picture and a line of text.
convert -size 640x400 xc:'#2060c0' -fill '#f0a020' -draw 'rectangle 120,80 520,320' \
  "$work/picture.png" || { fail "could not draw the picture"; exit 1; }
cat >"$work/page.html" <<'EOF'
<!doctype html><html><head><meta charset="utf-8"><title>tarnel-browser-page</title></head>
<body style="margin:0">
<img src="picture.png" width="640" height="400" style="position:absolute;left:0;top:0">
<p style="position:absolute;left:0;top:430px;margin:0;font:40px sans-serif">copied words</p>
</body></html>
EOF
browser_flags=(--user-data-dir="$work/chromium" --no-first-run --no-default-browser-check
  --disable-gpu --test-type --password-store=basic --disable-sync --disable-extensions
  --window-position=0,40 --window-size=900,700)
# Chromium refuses to run as root inside its sandbox.
[ "$(id -u)" -eq 0 ] && browser_flags+=(--no-sandbox)
chromium "${browser_flags[@]}" "file://$work/page.html" >"$work/chromium.log" 2>&1 &
pids+=($!)
browser_window() { xdotool search --onlyvisible --name '^tarnel-browser-page' 2>/dev/null | head -n1 | grep .; }
wait_for 90 browser_window || { fail "Chromium did not show the page"; tail -20 "$work/chromium.log"; exit 1; }
browser=$(browser_window)
xdotool windowactivate --sync "$browser" >/dev/null 2>&1
# The page is drawn once its picture's colours are on screen.
eval "$(xdotool getwindowgeometry --shell "$browser")"  # X, Y, WIDTH, HEIGHT
page_drawn() {
  import -silent -window root "$work/screen.png" 2>/dev/null &&
    convert "$work/screen.png" -fuzz 8% -fill black +opaque '#f0a020' -fill white -opaque '#f0a020' \
      -trim -format '%X %Y' info:- 2>/dev/null >"$work/orange" && [ -s "$work/orange" ]
}
wait_for 60 page_drawn || { fail "the page was never drawn"; exit 1; }
read -r ox oy <"$work/orange"
ox=${ox#+}; oy=${oy#+}  # the orange rectangle's top left corner on screen: picture (120, 80)

# Tarnel starts with the browser in front, so its context-click observer is armed at launch.
"$TARNEL_BINARY" >"$work/tarnel.log" 2>&1 &
tarnel_pid=$!
pids+=($tarnel_pid)
# The icon is put in the tray at the end of the launch sequence.
wait_for 30 tray_icon || { fail "no tray icon"; cat "$work/tarnel.log"; exit 1; }
icon=$(tray_icon)

# Selected text copied from the browser's context menu (its first item, "Copy"): the watch
# sees text and ends. Then a picture copied from the same menu ("Copy image", the third
# item) is saved; the text, copied first, would be in the history before it.
# The context menu is one more visible window of the browser's process.
browser_pid=$(xdotool getwindowpid "$browser")
browser_windows() { xdotool search --onlyvisible --pid "$browser_pid" 2>/dev/null | wc -l; }
browser_menu() { [ "$(browser_windows)" -gt "$windows_before" ]; }
clipboard_has() { timeout 2 xclip -o -selection clipboard 2>/dev/null | grep -q "$1"; }
xdotool mousemove $((ox - 80)) $((oy + 370)) click --repeat 3 --delay 100 1
windows_before=$(browser_windows)
xdotool click 3
wait_for 20 browser_menu || fail "no context menu over the selected text"
xdotool key Down Return
wait_for 20 clipboard_has "copied words" && pass "Chromium copied the selected text" ||
  fail "the selected text never reached the clipboard"

menu_closed() { ! browser_menu; }
wait_for 20 menu_closed || fail "the context menu stayed open"
windows_before=$(browser_windows)
xdotool mousemove $((ox + 100)) $((oy + 100)) click 3
offers_png() { timeout 2 xclip -o -selection clipboard -t TARGETS 2>/dev/null | grep -qx image/png; }
wait_for 20 browser_menu || fail "no context menu over the picture"
xdotool key Down Down Down Return
wait_for 20 offers_png && pass "Chromium copied the picture" || fail "no picture on the clipboard"
wait_for 20 count_is "SELECT count(*) FROM clip WHERE k=3" 1 &&
  pass "Copy image saves the picture" || fail "the picture was not saved"
count_is "SELECT source FROM clip WHERE k=3" Chromium &&
  pass "the picture's source is Chromium" || fail "source '$(sql "SELECT source FROM clip WHERE k=3")'"
count_is "SELECT count(*) FROM clip WHERE name LIKE '%copied words%'" 0 &&
  pass "text copied from the context menu is not saved" || fail "the context menu's text was saved"
sql "DELETE FROM clip WHERE k=3"

# ---------------------------------------------------------------------------------------
# The tray menu, with an xterm in front. Qt's menus grab the keyboard, so items are chosen
# with the arrow keys: Up from no item is the last one, "Thoát Tarnel".
xterm -title tarnel-menu-term -e sh -c 'while :; do sleep 60; done' 2>/dev/null &
pids+=($!)
wait_for 20 xdotool search --name '^tarnel-menu-term$' || { fail "xterm did not appear"; exit 1; }
term=$(xdotool search --name '^tarnel-menu-term$' | head -n1)
activate_term() { xdotool windowactivate --sync "$term" >/dev/null 2>&1; }
activate_term

# A visible pop-up window of ours taller than a tooltip: the menu.
menu_window() {
  local w info
  for w in $(xdotool search --onlyvisible --pid "$tarnel_pid" 2>/dev/null); do
    info=$(xwininfo -id "$w" 2>/dev/null)
    grep -q 'Override Redirect State: yes' <<<"$info" || continue
    [ "$(awk '/Height:/ { print $2 }' <<<"$info")" -gt 100 ] && echo "$w" && return 0
  done
  return 1
}
no_menu() { ! menu_window; }
panel_shown() { xdotool search --onlyvisible --name '^Tarnel$' 2>/dev/null | while read -r w; do
    xwininfo -id "$w" 2>/dev/null | grep -q 'Width: 640' && echo "$w"; done | grep -q .; }
panel_hidden() { ! panel_shown; }
# The panel has the focus back: its window is the active one.
panel_active() {
  local active
  active=$(xdotool getactivewindow 2>/dev/null) || return 1
  xwininfo -id "$active" 2>/dev/null | grep -q 'Width: 640' &&
    [ "$(xdotool getwindowname "$active" 2>/dev/null)" = Tarnel ]
}
open_menu() {
  activate_term
  # The panel hides once the terminal is in front; the menu opens after that.
  wait_for 10 panel_hidden || return 1
  xdotool mousemove --window "$icon" 4 4 click 3
  # The pointer leaves, so that it selects no item and brings up no tooltip.
  xdotool mousemove 640 780
  wait_for 10 menu_window
}
# choose N: the N-th item counted from the bottom.
choose() {
  local i
  for ((i = 0; i < $1; i++)); do xdotool key Up; done
  xdotool key Return
  wait_for 10 no_menu
}

open_menu && pass "a right click on the tray icon shows the menu" ||
  { fail "no menu after a right click"; cat "$work/tarnel.log"; }
import -silent -window root "$work/menu.png"
[ -n "${TARNEL_MENU_SHOT:-}" ] && cp "$work/menu.png" "$TARNEL_MENU_SHOT"
xdotool key Escape
wait_for 10 no_menu && pass "Esc closes the menu" || fail "menu still open after Esc"

# Clearing the history asks on the panel, in a sheet inside the panel's own window: no window
# of ours but the panel is shown, and the sheet's card (drawn in #171B2E, the panel's sheet
# colour) covers the top of the panel.
panel_window() { xdotool search --onlyvisible --name '^Tarnel$' 2>/dev/null | while read -r w; do
    xwininfo -id "$w" 2>/dev/null | grep -q 'Width: 640' && echo "$w"; done | head -n1 | grep .; }
# A dialog window of ours beside the panel, as the question once was.
other_window() {
  local w
  for w in $(xdotool search --onlyvisible --name '^Tarnel$' 2>/dev/null); do
    xwininfo -id "$w" 2>/dev/null | grep -q 'Width: 640' || return 0
  done
  return 1
}
sheet_colour() {
  local panel
  panel=$(panel_window) || return 1
  import -silent -window "$panel" -crop 1x1+320+13 -depth 8 txt:- 2>/dev/null |
    grep -o '#[0-9A-Fa-f]\{6\}' | head -n1
}
alert_window() { [ "$(sheet_colour)" = "#171B2E" ] && ! other_window; }
no_alert() { ! alert_window; }
rows_are() { count_is "SELECT count(*) FROM clip" "$1"; }

open_menu || fail "menu did not open before clearing"
choose 2  # "Xóa mục chưa ghim…"
wait_for 10 alert_window && pass "clearing asks first, in a sheet of the panel" ||
  fail "no question before clearing (colour $(sheet_colour), other window: $(other_window && echo yes))"
[ -n "${TARNEL_SHEET_SHOT:-}" ] && import -silent -window "$(panel_window)" "$TARNEL_SHEET_SHOT"
xdotool key Escape  # "Hủy"
wait_for 10 no_alert || fail "the question stayed after Hủy"
rows_are 3 && pass "Hủy keeps every item" || fail "Hủy deleted items"
wait_for 10 panel_active || fail "the panel did not take the focus back after Hủy"

open_menu || fail "menu did not open before clearing again"
choose 2
wait_for 10 alert_window || fail "no question the second time"
xdotool key Tab space  # from the default "Hủy" to "Xóa lịch sử"
wait_for 10 no_alert || fail "the question stayed after Xóa lịch sử"
wait_for 10 rows_are 1 && count_is "SELECT name FROM clip" "Ghim giữ lại" &&
  pass "Xóa lịch sử keeps only the pinned item" || fail "left: $(sql "SELECT name FROM clip")"
# The panel takes the focus back once the question is gone; a key sent before that reaches
# another window, and the panel's late activation would then outlast the terminal's.
wait_for 10 panel_active || fail "the panel did not take the focus back after the question"
xdotool key Escape  # the panel
wait_for 10 panel_hidden || fail "Esc did not hide the panel after the question"

# Excluding the terminal in front: the fourth item from the bottom names it.
open_menu || fail "menu did not open before excluding"
choose 4
excluded() { grep -q '^excluded=.' "$conf"; }
wait_for 10 excluded && pass "the terminal is excluded ($(grep '^excluded=' "$conf"))" ||
  fail "nothing excluded: $(cat "$conf" 2>/dev/null)"
printf 'from the excluded terminal' >"$work/text.txt"
xclip -quiet -selection clipboard -i "$work/text.txt" >/dev/null 2>&1 &
pids+=($!)
wait_for 10 clipboard_has "excluded terminal" || fail "xclip did not take the clipboard"
icon_hash() { import -silent -window "$icon" rgb:- 2>/dev/null | md5sum | cut -d' ' -f1; }
normal_icon=$(icon_hash)
icon_changed() { [ "$(icon_hash)" != "$normal_icon" ]; }
before_save=$(sql "SELECT count(*) FROM clip")
activate_term
xdotool key --clearmodifiers super+alt+c
wait_for 10 icon_changed && pass "the save shortcut answers on the tray icon" || fail "no answer"
rows_are "$before_save" && pass "the excluded terminal's text is refused" || fail "the text was saved"

# ---------------------------------------------------------------------------------------
open_menu || fail "menu did not open before quitting"
choose 1  # "Thoát Tarnel"
wait_for 10 tarnel_gone && pass "Thoát Tarnel ends the process" || fail "still running after Thoát"

[ $failures -eq 0 ] && echo "all tray menu checks passed"
exit $((failures > 0))
