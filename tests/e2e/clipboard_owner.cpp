// SPDX-License-Identifier: GPL-3.0-or-later
// Owns the clipboard with several types at once, as a password manager does when it marks a
// copied password, which xclip and xsel cannot do.
//   clipboard_owner TYPE VALUE [TYPE VALUE]...
// Each TYPE is a MIME type ("text/plain;charset=utf-8", "x-kde-passwordManagerHint", …) and
// VALUE its content. Prints "ready" once it owns the clipboard and runs until it loses it or
// is killed.
#include <QApplication>
#include <QClipboard>
#include <QMimeData>
#include <cstdio>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    if (argc < 3 || argc % 2 != 1) {
        std::fputs("usage: clipboard_owner TYPE VALUE [TYPE VALUE]...\n", stderr);
        return 2;
    }
    auto* mime = new QMimeData;
    for (int i = 1; i + 1 < argc; i += 2) mime->setData(QString::fromUtf8(argv[i]), argv[i + 1]);
    QClipboard* clipboard = QGuiApplication::clipboard();
    clipboard->setMimeData(mime, QClipboard::Clipboard);
    QObject::connect(clipboard, &QClipboard::dataChanged, &app, [clipboard] {
        if (!clipboard->ownsClipboard()) QCoreApplication::quit();
    });
    std::puts(clipboard->ownsClipboard() ? "ready" : "refused");
    std::fflush(stdout);
    return clipboard->ownsClipboard() ? app.exec() : 1;
}
