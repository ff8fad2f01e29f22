#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# A password copied with Ctrl+C from a real KeePassXC window is never saved by Super+Alt+C:
# not with KeePassXC in front (a password manager), and not with another window in front
# (KeePassXC marks what it copies). Ordinary text saved before and after shows that the save
# shortcut works all along; the last save also marks that the refused ones were handled.
#   keepassxc_e2e.sh
# Needs DISPLAY (openbox running), TARNEL_BINARY and private HOME/XDG folders.
set -u
: "${TARNEL_BINARY:?}" "${XDG_DATA_HOME:?}" "${XDG_CONFIG_HOME:?}" "${XDG_RUNTIME_DIR:?}"

source "$(dirname "$0")/lib.sh" keepassxc
db="$XDG_DATA_HOME/TarnelNative/memory.sqlite"
sql() { sqlite3 -cmd ".timeout 3000" "$db" "$1"; }
rows() { sql "SELECT count(*) FROM clip"; }
has_row() { [ "$(sql "SELECT count(*) FROM clip WHERE name='$1'")" = 1 ]; }

# ---------------------------------------------------------------------------------------
# A database made here: one entry whose password is the secret.
secret='Tarnel-e2e-S3cr3t-9f4k'
master='mật khẩu chính e2e'
kdbx="$work/ket.kdbx"
printf '%s\n%s\n' "$master" "$master" | keepassxc-cli db-create -p -t 100 "$kdbx" >/dev/null 2>&1 &&
  printf '%s\n%s\n' "$master" "$secret" |
  keepassxc-cli add -u an -p "$kdbx" 'Ngân hàng' >/dev/null 2>&1 ||
  { fail "keepassxc-cli could not make the database"; exit 1; }

# KeePassXC keeps the copied password on the clipboard (no clearing after 10 s), so each
# save below sees it; and asks nothing at its first start.
mkdir -p "$XDG_CONFIG_HOME/keepassxc"
cat >"$XDG_CONFIG_HOME/keepassxc/keepassxc.ini" <<'EOF'
[General]
ConfigVersion=2
[GUI]
CheckForUpdates=false
CheckForUpdatesNextCheck=0
[Security]
ClearClipboard=false
LockDatabaseIdle=false
LockDatabaseMinimize=false
EOF

# ---------------------------------------------------------------------------------------
xterm -title tarnel-kp-term -e sh -c 'while :; do sleep 60; done' 2>/dev/null &
pids+=($!)
wait_for 20 xdotool search --name '^tarnel-kp-term$' || { fail "xterm did not appear"; exit 1; }
term=$(xdotool search --name '^tarnel-kp-term$' | head -n1)
activate() { xdotool windowactivate --sync "$1" >/dev/null 2>&1; }
activate "$term"

"$TARNEL_BINARY" >"$work/tarnel.log" 2>&1 &
pids+=($!)
wait_for 20 test -s "$db" || { fail "no database after launch"; cat "$work/tarnel.log"; exit 1; }

owner=
offered() { timeout 2 xclip -o -selection clipboard -t TARGETS 2>/dev/null | grep -qx "$1"; }
own_text() {  # own_text TEXT: xclip serves TEXT as UTF8_STRING on CLIPBOARD
  [ -n "$owner" ] && kill "$owner" 2>/dev/null
  printf '%s' "$1" >"$work/text"
  xclip -quiet -selection clipboard -t UTF8_STRING -i "$work/text" >/dev/null 2>&1 &
  owner=$!
  pids+=($owner)
  wait_for 10 offered UTF8_STRING
}
save_with() { activate "$1"; xdotool key --clearmodifiers super+alt+c; }

own_text 'Trước KeePassXC'
save_with "$term"
wait_for 10 has_row 'Trước KeePassXC' && pass "ordinary text saved first" ||
  { fail "the save shortcut saved nothing"; exit 1; }

# ---------------------------------------------------------------------------------------
# KeePassXC, unlocked with the password on its standard input; the entry is selected.
printf '%s\n' "$master" | keepassxc --pw-stdin "$kdbx" >"$work/keepassxc.log" 2>&1 &
pids+=($!)
unlocked() { xdotool search --name '^ket\.kdbx - KeePassXC$'; }
wait_for 60 unlocked || { fail "KeePassXC did not open the database"; cat "$work/keepassxc.log"; exit 1; }
keepassxc=$(unlocked | head -n1)

clipboard_is_secret() { [ "$(timeout 2 xclip -o -selection clipboard 2>/dev/null)" = "$secret" ]; }
copy_password() { activate "$keepassxc" && xdotool key --clearmodifiers ctrl+c && wait_for 3 clipboard_is_secret; }
wait_for 30 copy_password && pass "Ctrl+C in KeePassXC copied the password" ||
  { fail "KeePassXC did not copy the password"; exit 1; }
[ -n "$owner" ] && kill "$owner" 2>/dev/null; owner=

# KeePassXC in front: a password manager.
save_with "$keepassxc"
# Another window in front: KeePassXC's mark on the content.
clipboard_is_secret && pass "the password is still on the clipboard" ||
  fail "the password left the clipboard"
save_with "$term"

# Saves are handled in order, so once this one is stored the two before it were handled.
own_text 'Sau KeePassXC'
save_with "$term"
wait_for 10 has_row 'Sau KeePassXC' && pass "ordinary text saved after" ||
  fail "the save after KeePassXC saved nothing"

[ "$(rows)" = 2 ] && pass "nothing else saved" || fail "$(rows) rows, want 2"
leaked=$(sql "SELECT count(*) FROM clip WHERE instr(CAST(data AS TEXT), '$secret') OR instr(name, '$secret')")
[ "$leaked" = 0 ] && pass "the password is not in the history" || fail "the password was saved"

[ $failures -eq 0 ]
