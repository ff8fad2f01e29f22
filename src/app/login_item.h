#pragma once
// Starting with the login session. On the Linux desktop there is no system list of login
// items: the session starts every entry of $XDG_CONFIG_HOME/autostart, so Tarnel writes its
// own entry there ("tarnel.desktop") and removes it again. A user who disables the entry in
// their desktop's session settings leaves it with Hidden=true (or, on GNOME,
// X-GNOME-Autostart-enabled=false); such an entry does not count as on.

#include <QString>
#include <optional>

// The tray menu's title of the setting.
inline constexpr char kLoginItemTitle[] = "Mở cùng phiên đăng nhập";

// The entry's path inside the configuration folder; empty when that folder is unknown.
QString loginItemPath(const QString& configDirectory);

// True when the entry exists and the session will start it (not hidden, not disabled).
bool opensAtLogin(const QString& configDirectory);

// Writes the entry, so that the session starts `executable` (an absolute path), or removes
// it. std::nullopt on success, otherwise the Vietnamese message for the user.
std::optional<QString> setOpensAtLogin(const QString& configDirectory, bool on,
                                       const QString& executable);

// The Exec value of a desktop entry that runs `executable` with no arguments: quoted and
// escaped when the path needs it. Empty for a path an entry cannot carry safely (relative, or
// with control characters), so that no path can add arguments or lines to the entry.
QString execValue(const QString& executable);
