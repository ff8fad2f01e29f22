// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Starting with the login session. On the Linux desktop there is no system list of login
// items: the session starts every entry of $XDG_CONFIG_HOME/autostart, so Tarnel writes its
// own entry there ("tarnel.desktop") and removes it again. A user who disables the entry in
// their desktop's session settings leaves it with Hidden=true (or, on GNOME,
// X-GNOME-Autostart-enabled=false); such an entry does not count as on, and neither does one
// that would start another program: a copy that no longer exists, or another copy of Tarnel
// (a build folder's, after the package was installed).

#include <QString>
#include <optional>

// The tray menu's title of the setting.
inline constexpr char kLoginItemTitle[] = "Mở cùng phiên đăng nhập";

// The entry's path inside the configuration folder; empty when that folder is unknown.
QString loginItemPath(const QString& configDirectory);

// True when the entry exists, the session will start it (not hidden, not disabled, its TryExec
// program present) and its Exec program is the file `executable` (an absolute path; both
// sides through their links).
bool opensAtLogin(const QString& configDirectory, const QString& executable);

// Writes the entry, so that the session starts `executable` (an absolute path), or removes
// it. std::nullopt on success, otherwise the Vietnamese message for the user; a path that an
// entry cannot carry (see execValue) is refused with it.
std::optional<QString> setOpensAtLogin(const QString& configDirectory, bool on,
                                       const QString& executable);

// The Exec value of a desktop entry that runs `executable` with no arguments: quoted and
// escaped when the path needs it. Empty for a path an entry cannot carry safely (relative, or
// with control characters), so that no path can add arguments or lines to the entry, and for
// a path holding '%': an entry must write it "%%", and GLib-based sessions look that up as it
// stands, find no program and skip the entry.
QString execValue(const QString& executable);

// The program an Exec value starts: its first word with the string escapes and the quoting
// undone. Empty when the value is malformed (an open quote) or the word holds '%'.
QString execProgram(const QString& exec);
