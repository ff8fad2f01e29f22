// Fills a history database for the panel's end-to-end test: panel_fill DATABASE TITLE...
// saves one text item per title, the first oldest. The data folder must exist.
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
        const QString title = QString::fromUtf8(argv[i]);
        if (!store->save(title.toUtf8(), kTextItem, title,
                         QString::fromLatin1(NSPasteboardTypeString), QStringLiteral("Notes")))
            return 1;
    }
    return 0;
}
