// SPDX-License-Identifier: GPL-3.0-or-later
// Time from selecting a picture row to its decoded picture drawn in the side preview, through
// the real controller, store, decoding worker and pane (the platform services are the test
// fakes, so the 35 ms pause before decoding is skipped, not waited). Then the memory with the
// gallery open after browsing every picture of a folder.
//   viewer_bench PICTURE ROUNDS            prints one line per round: "tarnel SECONDS"
//   viewer_bench --gallery FOLDER          prints "gallery PICTURES FOOTPRINT_BYTES RSS_BYTES"
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <cstdio>
#include <fstream>
#include <string>

#include "bench_process.h"
#include "fake/fake_platform.h"
#include "panel/history_table.h"
#include "platform/pasteboard_types.h"
#include "viewer/photo_pane.h"

namespace {

long long residentBytes() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0) return std::atoll(line.c_str() + 6) * 1024;
    return 0;
}

QString formatOf(const QString& path) {
    if (path.endsWith(QLatin1String(".png"), Qt::CaseInsensitive))
        return QString::fromLatin1(NSPasteboardTypePNG);
    return QStringLiteral("public.jpeg");
}

// Lets the decode pause pass at once, waits for the worker and draws what it handed back.
void finishDecode(FakePlatform& fake, Tarnel& tarnel) {
    fake.timers.advance(kDecodePauseMs);
    if (tarnel.viewer.decodes) tarnel.viewer.decodes->waitIdle();
    fake.timers.runPending();
    if (tarnel.viewer.preview) tarnel.viewer.preview->repaint();
}

}  // namespace

int main(int argc, char** argv) {
    // A wide virtual screen, so that the side preview has room beside the panel.
    QTemporaryDir dir;
    const QString config = dir.filePath(QStringLiteral("screen.json"));
    QFile file(config);
    if (!file.open(QIODevice::WriteOnly)) return 1;
    file.write(R"({"screens":[{"name":"bench","x":0,"y":0,"width":1920,"height":1080,)"
               R"("logicalDpi":96,"logicalBaseDpi":96,"dpr":1}]})");
    file.close();
    qputenv("QT_QPA_PLATFORM", ("offscreen:configfile=" + config).toLocal8Bit());
    QApplication app(argc, argv);
    if (argc < 3) {
        std::fputs("usage: viewer_bench PICTURE ROUNDS | viewer_bench --gallery FOLDER\n", stderr);
        return 2;
    }

    FakePlatform fake;
    Tarnel tarnel(fake.services());
    tarnel.store = Memory::initAt(dir.filePath(QStringLiteral("memory.sqlite")));
    if (!tarnel.store) return 1;
    tarnel.registered.hotShow = tarnel.registered.hotSave = tarnel.registered.hotSelection = true;

    const bool galleryMode = QByteArray(argv[1]) == "--gallery";
    QStringList pictures;
    if (galleryMode) {
        const QDir folder(QString::fromLocal8Bit(argv[2]));
        for (const QString& name : folder.entryList(
                 {QStringLiteral("*.jpg"), QStringLiteral("*.png")}, QDir::Files, QDir::Name))
            pictures.append(folder.filePath(name));
    } else {
        pictures.append(QString::fromLocal8Bit(argv[1]));
    }
    for (const QString& path : pictures) {
        QFile picture(path);
        if (!picture.open(QIODevice::ReadOnly) ||
            !tarnel.store->save(picture.readAll(), kImageItem, QFileInfo(path).fileName(),
                                formatOf(path), QStringLiteral("bench"))) {
            std::fprintf(stderr, "could not save %s\n", qPrintable(path));
            return 1;
        }
    }
    // A text saved last: the panel opens on it, with the list alone.
    tarnel.store->save("văn bản", kTextItem, QStringLiteral("văn bản"),
                       QString::fromLatin1(NSPasteboardTypeString), QStringLiteral("bench"));
    tarnel.show();
    QApplication::processEvents();

    if (!galleryMode) {
        const int rounds = QByteArray(argv[2]).toInt();
        for (int i = 0; i < rounds; ++i) {
            tarnel.selectIndex(0);
            QApplication::processEvents();
            QElapsedTimer timer;
            timer.start();
            tarnel.selectIndex(1);
            finishDecode(fake, tarnel);
            const qint64 ns = timer.nsecsElapsed();
            PhotoPane* pane = tarnel.viewer.preview;
            if (!pane || pane->failed || pane->pixels.isEmpty()) {
                std::fputs("the picture was not shown\n", stderr);
                return 1;
            }
            std::printf("tarnel %.6f %dx%d\n", double(ns) / 1e9, pane->photo.width(),
                        pane->photo.height());
        }
        return 0;
    }

    tarnel.selectIndex(1);
    tarnel.enterGallery();
    finishDecode(fake, tarnel);
    for (qsizetype i = 1; i < tarnel.listed.imageRows.size(); ++i) {
        tarnel.nextPicture();
        finishDecode(fake, tarnel);
        QApplication::processEvents();
    }
    std::printf("gallery %lld %lld %lld\n", (long long)tarnel.listed.imageRows.size(),
                benchFootprintBytes(), residentBytes());
    return 0;
}
