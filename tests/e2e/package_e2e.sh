#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The Debian package as a user gets it: built from this build folder (nothing compiled),
# checked by lintian, installed with apt-get, started from its desktop entry's Exec line,
# saving a text with Super+Alt+C; then turned on at login, started again from the autostart
# entry as the session would, turned off; and removed. The machine is left as it was, on
# failure too: the package and every package its installation brought are purged.
#   package_e2e.sh BUILD_DIR LOGIN_ITEM_TOOL GRAB_CLIENT
# Needs DISPLAY (openbox running), private HOME/XDG folders, and root or password-less sudo.
set -u
build=$1
login_item=$2
grab_client=$3
: "${TARNEL_SOURCE_DIR:?}" "${XDG_DATA_HOME:?}" "${XDG_CONFIG_HOME:?}" "${XDG_RUNTIME_DIR:?}"

source "$(dirname "$0")/lib.sh" package
db="$XDG_DATA_HOME/TarnelNative/memory.sqlite"
sql() { sqlite3 -cmd ".timeout 3000" "$db" "$1"; }
rows_are() { [ "$(sql "SELECT count(*) FROM clip")" = "$1" ]; }

sudo=()
[ "$(id -u)" -eq 0 ] || sudo=(sudo -n)
if ! "${sudo[@]}" true 2>/dev/null; then echo "SKIP: needs root or password-less sudo"; exit 77; fi
if dpkg-query -W -f='${db:Status-Status}' tarnel 2>/dev/null | grep -qx installed; then
  echo "SKIP: a tarnel package is installed already; this test would replace it"
  exit 77
fi
for tool in cpack lintian desktop-file-validate appstreamcli dpkg-shlibdeps; do
  command -v "$tool" >/dev/null || { fail "$tool is missing (scripts/deps.sh installs it)"; exit 1; }
done

# The package and whatever new packages its installation brings are purged at exit, however
# the script ends. (The list comes from apt's own plan, so that packages someone else installs
# meanwhile are left alone.)
added=()
uninstall() {
  local present=() p
  for p in "${added[@]}"; do dpkg-query -W -f='${db:Status-Status}' "$p" 2>/dev/null | grep -qx installed && present+=("$p"); done
  [ ${#present[@]} -eq 0 ] && return
  DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get -o DPkg::Lock::Timeout=300 purge -y -qq \
    "${present[@]}" >"$work/purge.log" 2>&1 || { echo "FAIL: could not purge ${present[*]}"; cat "$work/purge.log"; }
}
trap 'uninstall; cleanup' EXIT
trap 'exit 1' INT TERM HUP

# ---------------------------------------------------------------------------------------
# The package, from the executables already built, and lintian without errors or warnings.
# apt's download user reads the package from the work folder.
chmod 755 "$work"
if "$TARNEL_SOURCE_DIR/scripts/package.sh" --from "$build" "$work/deb" >"$work/package.out" 2>&1; then
  pass "package built, lintian without errors"
else
  fail "package or lintian failed"; cat "$work/package.out"; exit 1
fi
deb=$(tail -n1 "$work/package.out")
grep -E '^[EW]: ' "$work/package.out" && fail "lintian has more to say" || pass "lintian says nothing"
# Built as Debian hardens its packages: lintian's notes on a missing hardening are absent too.
grep -E 'hardening-no-(bindnow|fortify-functions|pie|relro)' "$work/package.out" &&
  fail "lintian finds the executables unhardened" || pass "lintian finds every hardening flag"
maintainer=$(sed -n 's/^TARNEL_PACKAGE_MAINTAINER:[A-Z]*=//p' "$build/CMakeCache.txt")
[ -n "$maintainer" ] && [ "$(dpkg-deb -f "$deb" Maintainer)" = "$maintainer" ] &&
  pass "maintainer from TARNEL_PACKAGE_MAINTAINER: $maintainer" ||
  fail "maintainer '$(dpkg-deb -f "$deb" Maintainer)', TARNEL_PACKAGE_MAINTAINER '$maintainer'"
dpkg-deb -f "$deb" Depends | grep -q 'tesseract-ocr-vie' && dpkg-deb -f "$deb" Depends | grep -q 'libqt6widgets6' &&
  pass "dependencies: $(dpkg-deb -f "$deb" Depends)" || fail "dependencies: $(dpkg-deb -f "$deb" Depends)"
[ -z "$(dpkg-deb --ctrl-tarfile "$deb" | tar -t | grep -Ev '^\./(control|md5sums)?$')" ] &&
  pass "no maintainer scripts" || fail "control files: $(dpkg-deb --ctrl-tarfile "$deb" | tar -t | tr '\n' ' ')"

# ---------------------------------------------------------------------------------------
# Installed as the README says, every file in its standard place.
apt_get() { (cd "$work/deb" && DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get -o DPkg::Lock::Timeout=300 "$@"); }
# New packages only: an upgraded one ("Inst NAME [OLD] ...") cannot be put back by a purge.
mapfile -t added < <(apt_get -s install ./"$(basename "$deb")" 2>/dev/null | awk '$1 == "Inst" && $3 !~ /^\[/ { print $2 }')
printf '%s\n' "${added[@]}" | grep -qx tarnel || added+=(tarnel)
[ "${added[*]}" = tarnel ] || echo "installing also brings: ${added[*]}"
apt_get install -y -qq ./"$(basename "$deb")" >"$work/install.log" 2>&1 &&
  pass "apt-get install ./$(basename "$deb")" || { fail "install failed"; cat "$work/install.log"; exit 1; }
entry=/usr/share/applications/tarnel.desktop
for file in /usr/bin/tarnel "$entry" /usr/share/icons/hicolor/scalable/apps/tarnel.svg \
  /usr/share/metainfo/com.dovrane.tarnel.metainfo.xml /usr/share/man/man1/tarnel.1.gz \
  /usr/share/man/man1/pictavor.1.gz \
  /usr/share/doc/tarnel/copyright; do
  dpkg -S "$file" >/dev/null 2>&1 && pass "$file" || fail "$file not installed"
done
desktop-file-validate "$entry" && pass "desktop entry valid" || fail "desktop entry invalid"
grep -qx 'License: GPL-3+' /usr/share/doc/tarnel/copyright &&
  grep -q '<project_license>GPL-3.0-or-later</project_license>' /usr/share/metainfo/com.dovrane.tarnel.metainfo.xml &&
  pass "copyright and metainfo: GPL-3.0-or-later" || fail "the licence is not named in copyright and metainfo"
appstreamcli validate --no-net /usr/share/metainfo/com.dovrane.tarnel.metainfo.xml >"$work/as.log" 2>&1 &&
  pass "metainfo valid" || { fail "metainfo invalid"; cat "$work/as.log"; }

# ---------------------------------------------------------------------------------------
# Started from the desktop entry's Exec line, with a terminal in front to save from.
xterm -title tarnel-pkg-term -e sh -c 'while :; do sleep 60; done' 2>/dev/null &
pids+=($!)
wait_for 20 xdotool search --name '^tarnel-pkg-term$' || { fail "xterm did not appear"; exit 1; }
term=$(xdotool search --name '^tarnel-pkg-term$' | head -n1)

start_from() {  # start_from ENTRY: runs its Exec line (no field codes, no quoting in ours)
  local exec_line
  exec_line=$(sed -n 's/^Exec=//p' "$1" | head -n1)
  read -ra argv <<<"$exec_line"
  echo "${argv[0]}"
  (cd "$HOME" && exec "${argv[@]}") >>"$work/tarnel.log" 2>&1 &
  tarnel=$!
  pids+=($tarnel)
}
start_from "$entry" >"$work/exec"
[ "$(command -v "$(cat "$work/exec")")" = /usr/bin/tarnel ] && pass "Exec runs /usr/bin/tarnel" ||
  fail "Exec runs '$(cat "$work/exec")'"
wait_for 20 test -s "$db" || { fail "no database after launch"; cat "$work/tarnel.log"; exit 1; }

owner=
offered() { timeout 2 xclip -o -selection clipboard -t TARGETS 2>/dev/null | grep -qx UTF8_STRING; }
save_text() {  # save_text TEXT: owns the clipboard with TEXT and presses the save shortcut
  [ -n "$owner" ] && kill "$owner" 2>/dev/null
  printf '%s' "$1" >"$work/text"
  xclip -quiet -selection clipboard -t UTF8_STRING -i "$work/text" >/dev/null 2>&1 &
  owner=$!
  pids+=($owner)
  wait_for 10 offered
  xdotool windowactivate --sync "$term" >/dev/null 2>&1
  xdotool key --clearmodifiers super+alt+c
}
save_text 'Gói cài đặt của Tarnel'
wait_for 10 rows_are 1 && [ "$(sql "SELECT name FROM clip")" = 'Gói cài đặt của Tarnel' ] &&
  pass "the installed tarnel saves with Super+Alt+C" || { fail "text not saved"; cat "$work/tarnel.log"; }

# Pictures are decoded by the module installed beside the program: the saved row has its icon.
convert -size 64x48 xc:teal "$work/picture.png"
kill "$owner" 2>/dev/null
xclip -quiet -selection clipboard -t image/png -i "$work/picture.png" >/dev/null 2>&1 &
owner=$!
pids+=($owner)
wait_for 10 sh -c 'timeout 2 xclip -o -selection clipboard -t TARGETS | grep -qx image/png'
xdotool windowactivate --sync "$term" >/dev/null 2>&1
xdotool key --clearmodifiers super+alt+c
wait_for 10 rows_are 2 && [ "$(sql "SELECT count(*) FROM clip WHERE length(icon) > 0")" = 1 ] &&
  pass "the installed tarnel saves a picture with its icon" || fail "picture not saved with an icon"

# ---------------------------------------------------------------------------------------
# Start at login: the entry the menu item writes starts the installed tarnel as the session
# would, and the item removes it again.
autostart="$XDG_CONFIG_HOME/autostart/tarnel.desktop"
[ "$("$login_item" state /usr/bin/tarnel)" = off ] && "$login_item" on /usr/bin/tarnel && [ "$("$login_item" state /usr/bin/tarnel)" = on ] &&
  pass "login item turned on" || fail "login item not turned on"
desktop-file-validate "$autostart" && pass "autostart entry valid" || fail "autostart entry invalid"
kill "$tarnel"; wait "$tarnel" 2>/dev/null
start_from "$autostart" >/dev/null
# Launched once its history is open and it holds the save shortcut (another client asking for
# it is refused); asked earlier, the question could take the shortcut from a Tarnel still
# registering it.
save_held() { tarnel_launched "$tarnel" && [ "$("$grab_client" key 72 c </dev/null)" = refused ]; }
wait_for 20 save_held || fail "the tarnel started from the autostart entry holds no shortcut"
save_text 'Mở cùng phiên đăng nhập'
wait_for 20 rows_are 3 && kill -0 "$tarnel" 2>/dev/null &&
  pass "tarnel started from the autostart entry saves" || fail "autostart entry did not start a working tarnel"
"$login_item" off && [ ! -e "$autostart" ] && [ "$("$login_item" state /usr/bin/tarnel)" = off ] &&
  pass "login item turned off" || fail "login item not turned off"
kill "$tarnel"; wait "$tarnel" 2>/dev/null

# ---------------------------------------------------------------------------------------
# Removed: its files go, the history stays.
apt_get remove -y -qq tarnel >"$work/remove.log" 2>&1 && pass "apt-get remove tarnel" ||
  { fail "remove failed"; cat "$work/remove.log"; }
[ ! -e /usr/bin/tarnel ] && [ ! -e "$entry" ] && pass "files removed" || fail "files left behind"
rows_are 3 && pass "history kept" || fail "history lost"

echo "$failures failure(s)"
[ $failures -eq 0 ]
