#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Tarnel itself on KWin (kwin_wayland --virtual, two screens side by side), on its KDE services,
# with native Wayland clients only:
# - the shortcuts are registered with KWin's shortcut service (KGlobalAccel);
# - Super+Alt+C, pressed through KWin's fake input, saves what wl-copy put on the clipboard with
#   the front application's desktop identifier as source;
# - Super+Shift+V opens the panel at the pointer's screen, above the others, out of the taskbar,
#   with the keyboard focus (asked of KWin through a script of the test's own);
# - an item chosen in the panel is what wl-paste reads;
# - a key another component holds in KWin is reported as on X11: the panel opens at launch to
#   name it, and the other shortcuts are still registered;
# - with "paste" on, Return pastes the item through KWin's fake input into a window without
#   accessibility, and into mousepad on GDK's Wayland backend.
#   kwin_e2e.sh WAYLAND_KEYS TEXT_WINDOW
# Runs in the KWin session (kwin.sh run), on its session bus, with private HOME/XDG folders.
set -u
keys=$1
text_window=$2
: "${TARNEL_BINARY:?}" "${WAYLAND_DISPLAY:?}" "${DBUS_SESSION_BUS_ADDRESS:?}" \
  "${TARNEL_KWIN_STATE:?}" "${XDG_DATA_HOME:?}" "${XDG_CONFIG_HOME:?}"

source "$(dirname "$0")/lib.sh" kwin
# The build's own binary, with its debugging information: KWin reads a client's whole
# executable before it answers its first request (about half a second for this one), which
# Tarnel's first waits on a connection allow for.
db="$XDG_DATA_HOME/TarnelNative/memory.sqlite"
config="$XDG_CONFIG_HOME/dovrane/tarnel.conf"
sql() { sqlite3 -cmd ".timeout 3000" "$db" "$1" 2>/dev/null; }
kwin_log="$TARNEL_KWIN_STATE/kwin.log"

call() {  # call DEST PATH METHOD ARGS...: a D-Bus call on the session bus, its answer printed
  local dest=$1 path=$2 method=$3; shift 3
  dbus-send --session --print-reply=literal --dest="$dest" "$path" "$method" "$@"
}
scripting() { call org.kde.KWin /Scripting "org.kde.kwin.Scripting.$@"; }
accel() { call org.kde.kglobalaccel /kglobalaccel "org.kde.KGlobalAccel.$@"; }

# kwin_state: KWin's windows and pointer as JSON, from a script of the test's own that prints
# them to KWin's log under a tag of its own.
queries=0
cat >"$work/query.js" <<'EOF'
const six = workspace.activeWindow !== undefined;
const list = six ? workspace.windowList() : workspace.clientList();
const windows = [];
for (let i = 0; i < list.length; ++i) {
    const w = list[i], g = w.frameGeometry;
    windows.push({resourceClass: String(w.resourceClass), desktopFile: String(w.desktopFileName),
                  pid: w.pid, caption: String(w.caption), x: g.x, y: g.y, width: g.width,
                  height: g.height, keepAbove: w.keepAbove, skipTaskbar: w.skipTaskbar,
                  active: w.active});
}
print("TARNEL-QUERY @TAG@ " + JSON.stringify({windows: windows}));
EOF
kwin_state() {
  queries=$((queries + 1))
  local tag="q$$x$queries"
  sed "s/@TAG@/$tag/" "$work/query.js" >"$work/$tag.js"
  scripting loadScript "string:$work/$tag.js" "string:$tag" >/dev/null && scripting start >/dev/null
  wait_for 5 grep -aq "TARNEL-QUERY $tag " "$kwin_log"
  scripting unloadScript "string:$tag" >/dev/null
  grep -a "TARNEL-QUERY $tag " "$kwin_log" | tail -n 1 | sed 's/.*TARNEL-QUERY [^ ]* //'
}
# window FIELD CRITERIA...: FIELD of the first window whose fields equal the CRITERIA
# (key=value, compared as text; true and false for flags).
window() {
  kwin_state | python3 -c '
import json, sys
field, wanted = sys.argv[1], dict(a.split("=", 1) for a in sys.argv[2:])
def text(v): return str(v).lower() if isinstance(v, bool) else str(v)
for w in json.load(sys.stdin)["windows"]:
    if all(text(w.get(k)) == v for k, v in wanted.items()):
        print(text(w.get(field))); break
else:
    sys.exit(1)' "$@"
}
in_front() { window pid active=true "$@" >/dev/null; }
text_window() {  # text_window APP_ID TITLE: a native Qt window in front
  "$text_window" "$1" "$2" >"$work/$1.out" 2>/dev/null &
  pids+=($!)
  wait_for 10 grep -qx ready "$work/$1.out" && wait_for 10 in_front resourceClass="$1" ||
    { fail "the window $1 did not come to the front"; exit 1; }
}
copy() {  # copy TEXT: wl-copy serves it until another client takes it
  wl-copy --foreground "$1" >/dev/null 2>&1 &
  pids+=($!)
  wait_for 10 sh -c "wl-paste -n | grep -qxF '$1'" || fail "wl-copy offers nothing"
}
action() { timeout 20 "$TARNEL_BINARY" "$1" 2>"$work/action.err"; }
saved() { [ "$(sql "SELECT source FROM clip WHERE name = '$1'")" = "$2" ]; }
start_tarnel() {
  "$TARNEL_BINARY" >>"$work/tarnel.log" 2>&1 &
  tarnel_pid=$!
  pids+=($tarnel_pid)
  wait_for 20 tarnel_launched "$tarnel_pid" || { fail "Tarnel did not start"; cat "$work/tarnel.log"; exit 1; }
}
stop_tarnel() {
  kill "$tarnel_pid" 2>/dev/null
  wait "$tarnel_pid" 2>/dev/null
}
# The keys KGlobalAccel gives one of Tarnel's actions (Qt key codes in decimal).
shortcut_of() {
  accel shortcut "array:string:tarnel,$1,Tarnel,$1" 2>/dev/null | sed -n 's/^ *int32 //p' | tr '\n' ' '
}
super_shift_v=$((0x12000056))
super_alt_c=$((0x18000043))

text_window tarnel.test.ghichu "Ghi chú"
start_tarnel
# A bare KWin has no tray (StatusNotifierItem needs Plasma's shell as its watcher): the first
# launch shows the panel once instead, and Escape closes it.
wait_for 10 window x pid="$tarnel_pid" caption=Tarnel active=true &&
  grep -q '^trayMissingShown=true' "$config" &&
  pass "without a tray the first launch shows the panel" || fail "no panel at the first launch"
"$keys" Escape
wait_for 10 in_front resourceClass=tarnel.test.ghichu || fail "the window did not come back"
[ "$(shortcut_of open)" = "$super_shift_v " ] && [ "$(shortcut_of save)" = "$super_alt_c " ] &&
  pass "Super+Shift+V and Super+Alt+C are registered with KWin's shortcut service" ||
  fail "KGlobalAccel holds '$(shortcut_of open)' and '$(shortcut_of save)'"

# ---------------------------------------------------------------------------------------
copy "Ghi chú từ KWin"
action --save && wait_for 10 saved "Ghi chú từ KWin" tarnel.test.ghichu &&
  pass "tarnel --save saves what wl-copy copied, with the window's desktop identifier as source" ||
  fail "--save: $(cat "$work/action.err"); rows: $(sql 'SELECT name, source FROM clip')"
# The launch is over by now, and with KWin's fake input all works: nothing to tell.
! grep -q '^sessionNotice=' "$config" && ! window x pid="$tarnel_pid" caption=Tarnel &&
  pass "no notice at the first start on KWin" || fail "a notice: $(grep sessionNotice "$config")"
copy "Lưu bằng Super+Alt+C"
"$keys" super+alt+c && wait_for 10 saved "Lưu bằng Super+Alt+C" tarnel.test.ghichu &&
  pass "Super+Alt+C through KGlobalAccel saves the clipboard with the front application as source" ||
  fail "Super+Alt+C saved nothing: $(sql 'SELECT name, source FROM clip')"

# ---------------------------------------------------------------------------------------
# The pointer on the second screen, right of the first: the panel opens there, centred and
# 20 pixels above the centre, as the toolkit planned it on its own screen.
"$keys" pointer=1900,300 super+shift+v || fail "no key through fake input"
panel() { window "$1" pid="$tarnel_pid" caption=Tarnel active=true keepAbove=true skipTaskbar=true; }
wait_for 10 panel x && pass "Super+Shift+V opens the panel above the others, out of the taskbar, focused" ||
  fail "no panel: $(kwin_state)"
placed() { [ "$(panel x)" = $((1280 + (1280 - 640) / 2)) ] && [ "$(panel y)" = $(((720 - 500) / 2 - 20)) ]; }
wait_for 5 placed && pass "the panel is on the pointer's screen, where Tarnel placed it" ||
  fail "the panel is at $(panel x),$(panel y)"

"$keys" Down Return
clipboard_is() { [ "$(timeout 2 wl-paste -n 2>/dev/null)" = "$1" ]; }
wait_for 10 clipboard_is "Ghi chú từ KWin" && pass "the chosen item is what wl-paste reads" ||
  fail "wl-paste reads '$(timeout 2 wl-paste -n)'"
wait_for 10 in_front resourceClass=tarnel.test.ghichu &&
  pass "the window that was in front is in front again" || fail "front: $(kwin_state)"

# ---------------------------------------------------------------------------------------
# Another component holds Super+Shift+V: the next launch shows the panel, which names the
# missing shortcut, and still registers Super+Alt+C. KGlobalAccel keeps an application's keys
# after it ends; the key is given to the other one as the desktop's shortcut settings would.
stop_tarnel
accel unRegister array:string:tarnel,open,Tarnel,open >/dev/null
other=array:string:tarnel-test-other,grab,Khác,Giữ
accel doRegister "$other" >/dev/null
[ "$(accel setShortcut "$other" "array:int32:$super_shift_v" uint32:6 | sed -n 's/^ *int32 //p')" = \
  "$super_shift_v" ] && pass "Super+Shift+V taken by another component" ||
  fail "could not take Super+Shift+V"
printf 'paste=true\n' >>"$config"
start_tarnel
wait_for 10 window x pid="$tarnel_pid" caption=Tarnel &&
  grep -q '^historyRegistered=false' "$config" &&
  pass "a key taken by another component is reported: the panel opens at launch" ||
  fail "no panel at launch with Super+Shift+V taken: $(kwin_state)"
[ -z "$(shortcut_of open | tr -d ' 0')" ] && [ "$(shortcut_of save)" = "$super_alt_c " ] &&
  pass "Super+Alt+C still registered, Super+Shift+V left to its holder" ||
  fail "KGlobalAccel holds '$(shortcut_of open)' and '$(shortcut_of save)' for Tarnel"
accel unRegister "$other" >/dev/null

# With "paste" on, Return in that panel pastes into the window that was in front at launch,
# which has no accessibility running (the bus's switch is off): through Ctrl+V from KWin's
# fake input.
"$keys" Return
typed() {
  local line
  line=$(grep '^text:' "$work/tarnel.test.ghichu.out" | tail -n 1)
  [ -n "$line" ] && [ "$(printf %s "${line#text:}" | base64 -d)" = "$(timeout 2 wl-paste -n)" ]
}
wait_for 10 typed && pass "Return pastes through KWin's fake input where accessibility is off" ||
  fail "nothing pasted into the window in front: $(tail -n 3 "$work/tarnel.log")"
stop_tarnel

# ---------------------------------------------------------------------------------------
# Return pastes into mousepad, a GTK editor on Wayland, through its accessibility or keys.
call org.a11y.Bus /org/a11y/bus org.freedesktop.DBus.Properties.Set string:org.a11y.Status \
  string:IsEnabled variant:boolean:true >/dev/null || fail "no accessibility bus"
start_tarnel
printf 'Dau: ' >"$work/pad.txt"
GDK_BACKEND=wayland mousepad "$work/pad.txt" >"$work/mousepad.log" 2>&1 &
mousepad_pid=$!
pids+=($mousepad_pid)
pad_front() { in_front pid="$mousepad_pid"; }
wait_for 30 pad_front || { fail "mousepad did not come to the front: $(kwin_state)"; exit 1; }
source_id=$(window desktopFile pid="$mousepad_pid")
copy "Dán vào mousepad"
action --save && wait_for 10 saved "Dán vào mousepad" "$source_id" || fail "the text to paste was not saved"
"$keys" ctrl+End super+shift+v
wait_for 10 panel x || fail "no panel over mousepad"
"$keys" Return
pasted() { "$keys" ctrl+s && grep -q 'Dau: Dán vào mousepad' "$work/pad.txt"; }
wait_for 10 pad_front && wait_for 10 pasted &&
  pass "Return pastes the item into mousepad" ||
  fail "mousepad's text after Return: $(cat "$work/pad.txt"); $(tail -n 5 "$work/tarnel.log")"

[ $failures -eq 0 ] && echo "all KWin checks passed"
exit $((failures > 0))
