// SPDX-License-Identifier: GPL-3.0-or-later
// Fills a history database for the panel's end-to-end test: panel_fill DATABASE TITLE...
// saves one item per title, the first oldest: a text, or a link when the title starts with
// "https://"; a title starting with "pin:" is saved without that prefix and pinned.
// The data folder must exist.
#include <QCoreApplication>
#include <cstdio>

#include "platform/pasteboard_types.h"
#include "store/memory.h"

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc < 3) {
        std::fprintf(stderr, "usage: panel_fill DATABASE TITLE...\n");
        return 2;
    }
    std::unique_ptr<Memory> store = Memory::initAt(QString::fromLocal8Bit(argv[1]));
    if (!store) return 1;
    for (int i = 2; i < argc; ++i) {
        QString title = QString::fromUtf8(argv[i]);
        const bool pinned = title.startsWith(QLatin1String("pin:"));
        if (pinned) title.remove(0, 4);
        const bool link = title.startsWith(QLatin1String("https://"));
        if (!store->save(title.toUtf8(), link ? kLinkItem : kTextItem, title,
                         QString::fromLatin1(NSPasteboardTypeString),
                         link ? QStringLiteral("Firefox") : QStringLiteral("Notes")))
            return 1;
        if (pinned && !store->change(kTogglePinSql, store->number("SELECT max(id) FROM clip")))
            return 1;
    }
    return 0;
}
