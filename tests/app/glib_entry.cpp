// SPDX-License-Identifier: GPL-3.0-or-later
#include "glib_entry.h"

#include <gio/gdesktopappinfo.h>

// Loads the entry through GLib and copies out the first word of its parsed command line; argv
// stays null when nothing is parsed, which g_strfreev accepts.
std::optional<std::string> glibEntryProgram(const std::string& path) {
    GDesktopAppInfo* info = g_desktop_app_info_new_from_filename(path.c_str());
    if (!info) return std::nullopt;
    std::optional<std::string> program;
    gchar** argv = nullptr;
    const char* line = g_app_info_get_commandline(G_APP_INFO(info));
    if (line && g_shell_parse_argv(line, nullptr, &argv, nullptr)) program = argv[0];
    g_strfreev(argv);
    g_object_unref(info);
    return program;
}
