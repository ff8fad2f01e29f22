// SPDX-License-Identifier: GPL-3.0-or-later
// What a GLib-based session (GNOME, Xfce, Cinnamon, MATE) makes of an autostart entry, asked of
// GLib itself. Kept apart from the Qt test code, whose keywords clash with GLib's headers.
#pragma once

#include <optional>
#include <string>

// The program GLib would start for the desktop entry at `path`: the first word of its Exec line
// as GLib parses it. std::nullopt when GLib refuses the entry, which it does when it cannot
// find that program (or the TryExec one).
std::optional<std::string> glibEntryProgram(const std::string& path);
