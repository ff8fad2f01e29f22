// SPDX-License-Identifier: GPL-3.0-or-later
// The time from starting `wl-copy` to the Wayland pasteboard's change count moving, and from
// our own write to `wl-paste` having read it, on the session of WAYLAND_DISPLAY. Run by
// bench/wayland_clipboard_bench.sh inside the headless sway of the end-to-end tests.
//   wayland_clipboard_latency [ROUNDS]
// Prints each round and the medians, in milliseconds.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QProcess>
#include <QThread>
#include <algorithm>
#include <cstdio>
#include <vector>

#include "platform/wayland/wayland_pasteboard.h"

namespace {

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

}  // namespace

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 15;
    WaylandPasteboards boards{QString()};
    if (!boards.isValid()) {
        std::fprintf(stderr, "no data control on this display\n");
        return 1;
    }
    Pasteboard& board = boards.general();
    std::vector<double> seen, served;
    for (int i = 0; i < rounds; ++i) {
        const qint64 before = board.changeCount();
        QProcess copy;
        QElapsedTimer timer;
        timer.start();
        copy.start(QStringLiteral("wl-copy"),
                   {QStringLiteral("--foreground"), QStringLiteral("round %1").arg(i)});
        while (board.changeCount() == before && timer.elapsed() < 5000) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
        }
        seen.push_back(timer.nsecsElapsed() / 1e6);
        copy.kill();
        copy.waitForFinished();

        // Our write, until another client has read it whole.
        timer.restart();
        board.clearAndWrite({{NSPasteboardTypeString, QStringLiteral("ours %1").arg(i).toUtf8()}});
        QProcess paste;
        paste.start(QStringLiteral("wl-paste"), {QStringLiteral("--no-newline")});
        while (paste.state() != QProcess::NotRunning && timer.elapsed() < 5000) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
            paste.waitForFinished(0);
        }
        served.push_back(timer.nsecsElapsed() / 1e6);
        const bool right =
            paste.readAllStandardOutput() == QStringLiteral("ours %1").arg(i).toUtf8();
        std::printf("round %2d: change seen %7.2f ms, own write read by wl-paste %7.2f ms%s\n",
                    i + 1, seen.back(), served.back(), right ? "" : " (wrong content)");
    }
    std::printf("median of %d: change seen %.2f ms, own write read by wl-paste %.2f ms\n", rounds,
                median(seen), median(served));
    return 0;
}
