// SPDX-License-Identifier: GPL-3.0-or-later
// Floor of the launch figure (bench/live_side_by_side.sh): a bare Qt 6 program that shows a
// tray icon and nothing else, so its time from exec to a viewable icon is what Qt and the
// tray cost by themselves.
#include <QApplication>
#include <QIcon>
#include <QPixmap>
#include <QSystemTrayIcon>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    app.setQuitOnLastWindowClosed(false);
    QPixmap pixmap(22, 22);
    pixmap.fill(QColor(0x2f6fdf));
    QSystemTrayIcon tray{QIcon(pixmap)};
    tray.show();
    return app.exec();
}
