#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The highlighted text (the X primary selection) and the paste by keys, with real applications
# on the virtual display, on a private session bus with accessibility on:
# - Super+Shift+C in xterm and in a VTE terminal (xfce4-terminal) saves the highlighted text,
#   and the command running there is not interrupted (its output after the shortcut is read);
# - Super+Shift+C in Chromium and Firefox saves the highlighted page text;
# - with "paste" on, Return in the panel pastes into xterm and the VTE terminal without running
#   the command, and into a Chromium and a Firefox <textarea> (read back from the page's title),
#   and never into Firefox's password field, which accessibility shows;
# - mousepad's highlighted text is saved without its Edit menu being needed.
#   primary_e2e.sh GRAB_CLIENT [PARTS...]   (parts: terminals browsers; default all)
set -u
if [ -z "${TARNEL_PRIMARY_BUS:-}" ]; then
  export TARNEL_PRIMARY_BUS=1
  exec dbus-run-session -- "$0" "$@" 2>/dev/null
fi
grab_client=$1; shift
parts=${*:-terminals browsers}
: "${TARNEL_BINARY:?}" "${XDG_DATA_HOME:?}" "${XDG_RUNTIME_DIR:?}" "${XDG_CONFIG_HOME:?}"

source "$(dirname "$0")/lib.sh" primary
page="$(cd "$(dirname "$0")" && pwd)/pages/paste_page.html"
db="$XDG_DATA_HOME/TarnelNative/memory.sqlite"
config="$XDG_CONFIG_HOME/dovrane/tarnel.conf"

rows() { sqlite3 "$db" "SELECT name || ' · ' || source FROM clip ORDER BY id" 2>/dev/null; }
saved_as() { rows | grep -q "^$1 · ." ; }
source_of() { rows | grep "^$1 · " | head -n1 | sed 's/.* · //'; }
window_of() { xdotool search --onlyvisible --name "$1" 2>/dev/null | head -n1 | grep .; }
activate() { xdotool windowactivate --sync "$1" >/dev/null 2>&1; }
active_is() { [ "$(xdotool getactivewindow 2>/dev/null)" = "$1" ]; }
front() { activate "$1" && wait_for 10 active_is "$1" || fail "window $1 never came to the front"; }
highlighted() { [ "$(timeout 2 xclip -o -selection primary 2>/dev/null)" = "$1" ]; }
# highlight WINDOW X Y TEXT: triple-clicks the line under the point until TEXT is highlighted
# (the line may still be on its way to the screen, and a browser just started may take seconds
# to publish the selection of its first page).
highlight() {
  local until=$((SECONDS + 30))
  until xdotool mousemove --window "$1" "$2" "$3" click --repeat 3 --delay 80 1 &&
    wait_for 3 highlighted "$4"; do
    [ $SECONDS -ge $until ] && return 1
  done
}
# title_is WINDOW TITLE: the page's title (a browser may add its own name after a dash).
title_is() {
  local title; title=$(xdotool getwindowname "$1" 2>/dev/null)
  [ "$title" = "$2" ] || [[ "$title" == "$2 — "* ]] || [[ "$title" == "$2 - "* ]]
}
panel_shown() { xdotool search --onlyvisible --name '^Tarnel$' >/dev/null 2>&1; }

dbus-send --session --print-reply --dest=org.a11y.Bus /org/a11y/bus \
  org.freedesktop.DBus.Properties.Set string:org.a11y.Status string:IsEnabled \
  variant:boolean:true >/dev/null || { fail "no accessibility bus"; exit 1; }

tarnel_pid=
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

# paste_item TEXT WINDOW [X Y]: TEXT becomes the newest item (highlighted in mousepad and
# copied), then the panel opens over WINDOW (after a click at X Y in it, which focuses the field
# there) and Return is pressed.
pad=
paste_item() {
  if [ -z "$pad" ]; then
    : > "$work/pad.txt"
    mousepad "$work/pad.txt" >"$work/mousepad.log" 2>&1 &
    pids+=($!)
    wait_for 30 window_of 'pad.txt' || { fail "mousepad did not appear"; return 1; }
    pad=$(window_of 'pad.txt')
  fi
  front "$pad"
  xdotool mousemove --window "$pad" 200 160 click 1
  xdotool key ctrl+a key BackSpace type "$1"
  xdotool key ctrl+a
  wait_for 10 highlighted "$1" || { fail "mousepad highlighted nothing"; return 1; }
  xdotool key super+shift+c
  wait_for 10 saved_as "$1" || { fail "not saved from mousepad: $1"; return 1; }
  front "$2"
  [ $# -ge 4 ] && xdotool mousemove --window "$2" "$3" "$4" click 1
  xdotool key super+shift+v
  wait_for 10 panel_shown || { fail "no panel over $2"; return 1; }
  xdotool key Return
}

# --- terminals -------------------------------------------------------------------------
# The terminals run bash with a plain prompt.
printf 'PS1="$ "\n' > "$work/bashrc"
terminal_test() {  # terminal_test NAME WINDOW X Y
  local name=$1 w=$2 x=$3 y=$4
  front "$w"
  # The output's first line is the one highlighted; the command goes on for 4 seconds.
  xdotool type --delay 20 "clear; echo pick-$name; sleep 4; echo DONE > $work/$name.done"
  xdotool key Return
  highlight "$w" "$x" "$y" "pick-$name" ||
    fail "$name highlighted nothing: $(timeout 2 xclip -o -selection primary 2>&1)"
  xdotool key super+shift+c
  if wait_for 10 saved_as "pick-$name"; then
    [ -e "$work/$name.done" ] && fail "$name: the command had ended before the copy was checked"
    pass "Super+Shift+C in $name saves the highlighted text ($(source_of "pick-$name"))"
  else
    fail "$name: the highlighted text was not saved: $(rows)"
  fi
  wait_for 10 grep -qx DONE "$work/$name.done" &&
    pass "the command running in $name was not interrupted" ||
    fail "$name: the command was interrupted (no DONE)"

  # Return in the panel pastes a command into the terminal, which does not run it.
  paste_item "touch $work/$name.ran" "$w" || return
  if wait_for 3 test -e "$work/$name.ran"; then
    fail "$name: the pasted command ran by itself"
  else
    front "$w"
    xdotool key Return
    wait_for 10 test -e "$work/$name.ran" &&
      pass "Return pastes into $name without running the command" ||
      fail "$name: nothing was pasted"
  fi
}

if [[ " $parts " == *" terminals "* ]]; then
  start_tarnel paste=true
  xterm -geometry 80x10+0+0 -T tarnel-xterm -e bash --rcfile "$work/bashrc" -i \
    >"$work/xterm.log" 2>&1 &
  pids+=($!)
  wait_for 30 window_of '^tarnel-xterm$' || fail "xterm did not appear"
  xt=$(window_of '^tarnel-xterm$')
  [ -n "$xt" ] && terminal_test xterm "$xt" 20 8

  xfce4-terminal --disable-server --hide-menubar --hide-toolbar --hide-scrollbar \
    --geometry 80x10+0+300 --title tarnel-vte -x bash --rcfile "$work/bashrc" -i \
    >"$work/vte.log" 2>&1 &
  pids+=($!)
  wait_for 30 window_of '^tarnel-vte$' || fail "xfce4-terminal did not appear"
  vte=$(window_of '^tarnel-vte$')
  [ -n "$vte" ] && terminal_test vte "$vte" 20 10
  kill "$tarnel_pid" 2>/dev/null; wait "$tarnel_pid" 2>/dev/null
fi

# --- browsers ----------------------------------------------------------------------------
browser_test() {  # browser_test NAME WINDOW PASSWORD-CHECK
  local name=$1 w=$2
  front "$w"
  highlight "$w" 30 20 "Highlighted $name text" || fail "$name highlighted nothing"
  xdotool key super+shift+c
  wait_for 10 saved_as "Highlighted $name text" &&
    pass "Super+Shift+C in $name saves the highlighted page text ($(source_of "Highlighted $name text"))" ||
    fail "$name: the page text was not saved: $(rows)"

  paste_item "pasted into $name" "$w" 100 90 || return
  wait_for 10 title_is "$w" "area:pasted into $name" &&
    pass "Return pastes into the $name textarea" ||
    fail "$name's textarea after Return: $(xdotool getwindowname "$w")"

  if [ "$3" = password ]; then
    front "$w"
    xdotool mousemove --window "$w" 100 160 click 1
    xdotool type x
    wait_for 10 title_is "$w" "secret:1" || fail "$name's password field took no key"
    paste_item "never into a password" "$w" 100 160 || return
    if wait_for 3 sh -c "! xdotool getwindowname $w | grep -q '^secret:1\\b'"; then
      fail "Return pasted into $name's password field: $(xdotool getwindowname "$w")"
    else
      pass "Return never pastes into $name's password field"
    fi
  fi
}

if [[ " $parts " == *" browsers "* ]]; then
  start_tarnel paste=true
  # --test-type keeps the warning about --no-sandbox (needed as root) off the page.
  chromium --no-sandbox --disable-gpu --disable-quic --no-first-run \
    --disable-background-networking --disable-component-update --disable-sync --test-type \
    --user-data-dir="$work/chromium" --app="file://$page#chromium" >"$work/chromium.log" 2>&1 &
  pids+=($!)
  wait_for 60 window_of '^tarnel-page$' || fail "chromium did not appear"
  cr=$(window_of '^tarnel-page$')
  [ -n "$cr" ] && browser_test chromium "$cr" none
  [ -n "$cr" ] && xdotool windowclose "$cr" 2>/dev/null
  wait_for 20 sh -c "! xdotool search --onlyvisible --name '^(tarnel-page|area:|secret:)' >/dev/null"

  mkdir -p "$work/firefox"
  firefox-esr --new-instance --no-remote --profile "$work/firefox" --kiosk "file://$page#firefox" \
    >"$work/firefox.log" 2>&1 &
  pids+=($!)
  wait_for 60 window_of '^tarnel-page' || fail "firefox did not appear"
  ff=$(window_of '^tarnel-page')
  [ -n "$ff" ] && browser_test firefox "$ff" password
fi

[ "$failures" -eq 0 ] || { echo "--- tarnel log"; cat "$work/tarnel.log"; import -window root "${TMPDIR:-/tmp}/primary_e2e_fail.png" 2>/dev/null; }
exit "$failures"
