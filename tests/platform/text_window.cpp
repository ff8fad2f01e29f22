// SPDX-License-Identifier: GPL-3.0-or-later
// A native Wayland text window for the end-to-end tests: a QTextEdit whose application id and
// title are given, optionally holding a selected text. It prints "ready" once shown, then
// "text:" and its whole text in base 64 after every change, on standard output.
//   text_window APP_ID TITLE [SELECTED_TEXT]
// With TARNEL_COPY_PNG set to a file, the window copies that picture (image/png) the first time
// it has the keyboard focus, as an application copies, and prints "copied".
#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QMimeData>
#include <QTextEdit>
#include <QWindow>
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
    const QString picture = qEnvironmentVariable("TARNEL_COPY_PNG");
    if (!picture.isEmpty()) {
        QObject::connect(qApp, &QGuiApplication::focusWindowChanged, &edit, [picture](QWindow* w) {
            static bool copied = false;
            if (!w || copied) return;
            QFile file(picture);
            if (!file.open(QIODevice::ReadOnly)) return;
            auto* mime = new QMimeData;
            mime->setData(QStringLiteral("image/png"), file.readAll());
            QGuiApplication::clipboard()->setMimeData(mime);
            copied = true;
            std::printf("copied\n");
            std::fflush(stdout);
        });
    }
    edit.show();
    std::printf("ready\n");
    std::fflush(stdout);
    return app.exec();
}
