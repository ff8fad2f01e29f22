// SPDX-License-Identifier: GPL-3.0-or-later
// A small Qt editor for the end-to-end tests of the selection copy: a menu bar with
// Edit > Copy (Ctrl+C) and Paste (Ctrl+V), a text area and a password field. Every change of
// the text area is printed on its own line ("text: ..."), and every change of the password
// field as "password changed", so a test can read back a paste.
//   selection_editor TITLE TEXT [--password]   (--password focuses the password field)
#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QTimer>
#include <QVBoxLayout>
#include <cstdio>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    QMainWindow window;
    window.setWindowTitle(args.value(1, QStringLiteral("selection-editor")));
    auto* central = new QWidget(&window);
    auto* layout = new QVBoxLayout(central);
    auto* text = new QPlainTextEdit(args.value(2), central);
    auto* password = new QLineEdit(central);
    password->setEchoMode(QLineEdit::Password);
    password->setText(QStringLiteral("mật khẩu bí mật"));
    layout->addWidget(text);
    layout->addWidget(password);
    window.setCentralWidget(central);

    QMenu* edit = window.menuBar()->addMenu(QStringLiteral("&Edit"));
    edit->addAction(QStringLiteral("&Copy"), QKeySequence::Copy, [&] {
        if (password->hasFocus()) return;
        text->copy();
    });
    edit->addAction(QStringLiteral("&Paste"), QKeySequence::Paste, [&] {
        if (password->hasFocus()) password->paste();
        else text->paste();
    });
    // Terminals copy with Ctrl+Shift+C; this editor does too.
    auto* terminalCopy = new QAction(&window);
    terminalCopy->setShortcut(QKeySequence(QStringLiteral("Ctrl+Shift+C")));
    QObject::connect(terminalCopy, &QAction::triggered, [&] { text->copy(); });
    window.addAction(terminalCopy);
    QObject::connect(text, &QPlainTextEdit::textChanged, [&] {
        std::printf("text: %s\n", text->toPlainText().toUtf8().constData());
        std::fflush(stdout);
    });

    QObject::connect(password, &QLineEdit::textChanged, [] {
        std::printf("password changed\n");
        std::fflush(stdout);
    });

    window.resize(500, 300);
    window.show();
    QTimer::singleShot(0, [&] {
        if (args.contains(QStringLiteral("--password"))) {
            password->setFocus();
        } else {
            text->setFocus();
            text->selectAll();
        }
    });
    return app.exec();
}
