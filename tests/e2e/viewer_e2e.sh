#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Pictures on the virtual display, driven only from outside: three pictures copied with xclip
# and saved with Super+Alt+C; in the panel, selecting a picture row opens the side preview
# beside the list, Space opens the gallery over the screen, the arrows browse the pictures
# (each one's colour shows in the middle of the stage), Esc goes back to the list with its
# preview; and a picture copied but not saved is listed first with its icon.
#   viewer_e2e.sh
# With TARNEL_VIEWER_SHOTS set to a folder, the screenshots of the side preview and of the
# gallery are copied there as preview.png and gallery.png.
set -u
: "${TARNEL_BINARY:?}" "${XDG_DATA_HOME:?}" "${XDG_RUNTIME_DIR:?}"

source "$(dirname "$0")/lib.sh" viewer
db="$XDG_DATA_HOME/TarnelNative/memory.sqlite"
sql() { sqlite3 -cmd ".timeout 3000" "$db" "$1"; }
rows_are() { [ "$(sql 'SELECT count(*) FROM clip')" = "$1" ]; }

# One pixel of the screen as rrggbb.
pixel() { import -silent -window root -crop "1x1+$1+$2" -depth 8 -format '%[hex:p{0,0}]' info:- 2>/dev/null | tr 'A-F' 'a-f'; }
pixel_is() { [ "$(pixel "$1" "$2")" = "$3" ]; }
# True when the screen rectangle W H X Y holds light text (its brightest pixel is light).
has_text() { awk -v m="$(import -silent -window root -crop "$1x$2+$3+$4" -colorspace Gray \
  -format '%[fx:maxima]' info:- 2>/dev/null)" 'BEGIN { exit !(m > 0.4) }'; }
# The pane's size caption "2400 × 1600 px" runs past where "Đang tải…" (loading) ends: text
# there means the picture was decoded. `decoded_small PANE_X PANE_Y`, `decoded_large X Y`.
decoded_small() { has_text 14 17 $(($1 + 18 + 66)) $(($2 + 500 - 28)); }
decoded_large() { has_text 16 16 $(($1 + 64 + 178)) $(($2 + 34)); }

# A picture with a large disc of `colour` in its middle, on a darker field with stripes.
picture() {  # picture FILE WIDTH HEIGHT FIELD DISC
  convert -size "$2x$3" "xc:#$4" -fill "#$5" \
    -draw "circle $(($2 / 2)),$(($3 / 2)) $(($2 / 2)),$(($3 / 8))" \
    -fill "#ffffff30" -draw "rectangle 0,$(($3 * 7 / 8)) $2,$3" "$1"
}

# ---------------------------------------------------------------------------------------
xterm -title tarnel-viewer-term -e sh -c 'while :; do sleep 60; done' 2>/dev/null &
pids+=($!)
wait_for 20 xdotool search --name '^tarnel-viewer-term$' || { fail "xterm did not appear"; exit 1; }
term=$(xdotool search --name '^tarnel-viewer-term$' | head -n1)
activate_term() { xdotool windowactivate --sync "$term" >/dev/null 2>&1; }
activate_term

"$TARNEL_BINARY" >"$work/tarnel.log" 2>&1 &
pids+=($!)
wait_for 20 test -s "$db" || { fail "no database after launch"; cat "$work/tarnel.log"; exit 1; }

save() { activate_term; xdotool key --clearmodifiers super+alt+c; }

# Three pictures, oldest first, then a text saved last so that the list opens on the text.
discs=(e74c3c 2ecc71 3498db)
fields=(2c3e50 34495e 1b2631)
for i in 0 1 2; do
  picture "$work/p$i.png" 2400 1600 "${fields[$i]}" "${discs[$i]}"
  own image/png "$work/p$i.png" && save
  wait_for 20 rows_are $((i + 1)) || { fail "picture $i not saved"; cat "$work/tarnel.log"; exit 1; }
done
pass "three pictures saved from the clipboard"
printf 'Ghi chú sau ảnh' >"$work/text"
own UTF8_STRING "$work/text" && save
wait_for 20 rows_are 4 && pass "a text saved after them" || fail "text not saved"

# ---------------------------------------------------------------------------------------
# The panel: a visible window named Tarnel at least 490 high (the tray icon's is small).
panel_window() { xdotool search --onlyvisible --name '^Tarnel$' 2>/dev/null | while read -r w; do
    [ "$(xdotool getwindowgeometry --shell "$w" 2>/dev/null | sed -n 's/^HEIGHT=//p')" -ge 490 ] \
      2>/dev/null && echo "$w"
  done | head -n1 | grep .; }
geometry() {  # prints "X Y W H" of the panel
  local w; w=$(panel_window) || return 1
  eval "$(xdotool getwindowgeometry --shell "$w")"
  echo "$X $Y $WIDTH $HEIGHT"
}
width_is() { [ "$(geometry | cut -d' ' -f3)" = "$1" ]; }
open_panel() {
  activate_term
  xdotool key --clearmodifiers super+shift+v
  wait_for 10 panel_window && wait_for 10 width_is 640
}
shot() {  # shot NAME: the panel's area of the screen
  read -r gx gy gw gh <<<"$(geometry)"
  import -silent -window root -crop "${gw}x${gh}+${gx}+${gy}" +repage "$work/$1.png"
  [ -n "${TARNEL_VIEWER_SHOTS:-}" ] && cp "$work/$1.png" "$TARNEL_VIEWER_SHOTS/$1.png"
}

open_panel && pass "the panel opens on the text row, list alone" ||
  { fail "no panel of the list's size"; cat "$work/tarnel.log"; exit 1; }
read -r px py _ _ <<<"$(geometry)"

# Down selects the newest picture: the panel grows by the side preview on its right. On the
# 1280 × 800 screen the list sits at x 320, leaving 298 for the preview.
xdotool key Down
wait_for 10 width_is $((640 + 10 + 298)) && pass "selecting a picture row opens the side preview" ||
  fail "panel geometry $(geometry) after Down"
# The middle of the preview's stage shows the picture's disc.
stage_x=$((px + 650 + 12 + (298 - 24) / 2))
stage_y=$((py + 53 + (500 - 116) / 2))
wait_for 10 pixel_is $stage_x $stage_y "${discs[2]}" && pass "the preview shows the picture" ||
  fail "preview pixel $(pixel $stage_x $stage_y)"
wait_for 10 decoded_small $((px + 650)) $py && pass "the preview's picture is decoded" ||
  fail "the preview still loads"
shot preview

# Space opens the gallery: 84 % × 85 % of the screen, centred.
xdotool key space
wait_for 10 width_is 1075 && pass "Space opens the gallery" || fail "gallery geometry $(geometry)"
read -r gx gy _ _ <<<"$(geometry)"
[ "$gx $gy" = "103 60" ] && pass "gallery centred" || fail "gallery at $gx $gy"
mid_x=$((gx + 54 + (1075 - 108) / 2))
mid_y=$((gy + 61 + (680 - 142) / 2))
wait_for 10 pixel_is $mid_x $mid_y "${discs[2]}" && pass "the gallery shows the selected picture" ||
  fail "gallery pixel $(pixel $mid_x $mid_y)"
wait_for 10 decoded_large $gx $gy && pass "the gallery's picture is decoded" ||
  fail "the gallery still loads"
shot gallery

xdotool key Right
wait_for 10 pixel_is $mid_x $mid_y "${discs[1]}" && pass "Right shows the next picture" ||
  fail "after Right: $(pixel $mid_x $mid_y)"
xdotool key Right
wait_for 10 pixel_is $mid_x $mid_y "${discs[0]}" && pass "Right again shows the oldest" ||
  fail "after Right Right: $(pixel $mid_x $mid_y)"
xdotool key Right
wait_for 10 pixel_is $mid_x $mid_y "${discs[2]}" && pass "Right after the last wraps around" ||
  fail "after the wrap: $(pixel $mid_x $mid_y)"
xdotool key Left
wait_for 10 pixel_is $mid_x $mid_y "${discs[0]}" && pass "Left goes back, wrapping" ||
  fail "after Left: $(pixel $mid_x $mid_y)"

xdotool key Escape
wait_for 10 width_is $((640 + 10 + 298)) && pass "Esc leaves the gallery for the list and preview" ||
  fail "geometry after Esc $(geometry)"
read -r lx ly _ _ <<<"$(geometry)"
[ "$lx $ly" = "$px $py" ] && pass "the list is back where it was" || fail "list at $lx $ly"
xdotool key Escape
panel_hidden() { ! panel_window; }
wait_for 10 panel_hidden && pass "Esc then closes the panel" || fail "panel still shown"

# ---------------------------------------------------------------------------------------
# A picture copied but not saved: listed first, with its icon, and previewed from the clipboard.
live=ff9f1a
picture "$work/live.png" 1200 900 4a235a "$live"
own image/png "$work/live.png"
activate_term
xdotool key --clearmodifiers super+shift+v
wait_for 10 panel_window || fail "no panel for the live row"
wait_for 10 width_is $((640 + 10 + 298)) && pass "the live row is selected and previewed" ||
  fail "geometry with the live row $(geometry)"
read -r px py _ _ <<<"$(geometry)"
# The row's icon: the 36-pixel tile at (14, 10) of the first row, the list at (16, 157).
wait_for 10 pixel_is $((px + 16 + 32)) $((py + 157 + 28)) "$live" &&
  pass "the live row shows the clipboard's picture as its icon" ||
  fail "live icon pixel $(pixel $((px + 16 + 32)) $((py + 157 + 28)))"
stage_x=$((px + 650 + 12 + (298 - 24) / 2))
wait_for 10 pixel_is $stage_x $stage_y "$live" && pass "the preview shows the clipboard's picture" ||
  fail "live preview pixel $(pixel $stage_x $stage_y)"
wait_for 10 decoded_small $((px + 650)) $py && pass "the clipboard's picture is decoded" ||
  fail "the live row's preview still loads"
rows_are 4 && pass "the live picture is not saved" || fail "rows $(sql 'SELECT count(*) FROM clip')"
xdotool key Escape

[ $failures -eq 0 ] && echo "all viewer checks passed"
exit $((failures > 0))
