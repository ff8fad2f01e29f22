// SPDX-License-Identifier: GPL-3.0-or-later
// Turns starting with the login session on or off, or tells its state, through the functions
// behind the tray menu's item and the user's XDG folders from the environment.
//   login_item_tool on EXECUTABLE | off | state EXECUTABLE
// (state prints "on" when the entry starts EXECUTABLE, else "off")
#include <QCoreApplication>
#include <cstdio>
#include <cstring>

#include "app/login_item.h"
#include "platform/xdg_paths.h"

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    XdgPaths paths;
    const QString folder = paths.configDirectory();
    if (argc == 3 && std::strcmp(argv[1], "state") == 0) {
        std::puts(opensAtLogin(folder, QString::fromLocal8Bit(argv[2])) ? "on" : "off");
        return 0;
    }
    const bool on = argc == 3 && std::strcmp(argv[1], "on") == 0;
    if (!on && !(argc == 2 && std::strcmp(argv[1], "off") == 0)) return 2;
    const auto message =
        setOpensAtLogin(folder, on, on ? QString::fromLocal8Bit(argv[2]) : QString());
    if (message) std::fprintf(stderr, "%s\n", message->toUtf8().constData());
    return message ? 1 : 0;
}
