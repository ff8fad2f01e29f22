// SPDX-License-Identifier: GPL-3.0-or-later
// Indexing saved pictures by the words in them, while the panel is open and "OCR" is ticked:
// the newest picture without words is recognised, its words stored, and the next follows.
#include "app/tarnel.h"
#include "platform/settings.h"

namespace {

const QString kFailedMessage = QStringLiteral("OCR lỗi · tắt rồi bật OCR để thử lại");

}  // namespace

void Tarnel::toggleOCR(bool on) {
    sys.settings.setBoolean(QString::fromLatin1(defaults::ocr), on);
    if (!on && store) store->exec(kForgetWordsSql);
    relist();
    indexNext();
    focusSearch();
}

void Tarnel::indexNext() {
    // A panel built again while a run is in flight shows it too.
    const bool ticked = showReading(indexing.reading);
    if (!panelVisible() || !ticked || indexing.reading || !store) return;
    const qint64 id = store->nextImage();
    if (id <= 0) return;
    std::optional<QByteArray> picture = store->load(id, false);
    if (!picture) return;

    indexing.reading = true;
    showReading(true);
    indexing.start(sys.timers, std::move(*picture),
                   [this, id](std::optional<QString> text) { finishReading(id, text); });
}

void Tarnel::finishReading(qint64 id, const std::optional<QString>& text) {
    indexing.reading = false;
    showReading(false);
    if (!sys.settings.boolean(QString::fromLatin1(defaults::ocr), false)) return;
    const bool ok = store && store->indexImage(id, text.value_or(QString()));
    if (store) store->releaseCache();
    if (!panelVisible()) return;
    if (!text || !ok) notify(kFailedMessage);
    if (text && !text->isEmpty() && searching()) reload();
    if (ok) indexNext();
}
