// SPDX-License-Identifier: GPL-3.0-or-later
// A native Wayland text window for the end-to-end tests: a QTextEdit whose application id and
// title are given, optionally holding a selected text. It prints "ready" once shown, then
// "text:" and its whole text in base 64 after every change, on standard output.
//   text_window APP_ID TITLE [SELECTED_TEXT]
#include <QApplication>
#include <QTextEdit>
#include <cstdio>

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: text_window APP_ID TITLE [SELECTED_TEXT]\n");
        return 2;
    }
    QApplication app(argc, argv);
    // On Wayland the desktop file name is the window's app_id.
    QGuiApplication::setDesktopFileName(QString::fromUtf8(argv[1]));
    QTextEdit edit;
    edit.setWindowTitle(QString::fromUtf8(argv[2]));
    if (argc > 3) {
        edit.setPlainText(QString::fromUtf8(argv[3]));
        edit.selectAll();
    }
    QObject::connect(&edit, &QTextEdit::textChanged, [&edit] {
        std::printf("text:%s\n", edit.toPlainText().toUtf8().toBase64().constData());
        std::fflush(stdout);
    });
    edit.show();
    std::printf("ready\n");
    std::fflush(stdout);
    return app.exec();
}
