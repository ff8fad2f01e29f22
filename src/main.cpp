// Tarnel's entry point: everything else lives in tarnel_core.
#include <sys/stat.h>

#include <QApplication>

int main(int argc, char** argv) {
    umask(077);
    QApplication app(argc, argv);
    app.setQuitOnLastWindowClosed(false);
    return app.exec();
}
