// SPDX-License-Identifier: GPL-3.0-or-later
// Indexing saved pictures by the words in them, while the panel is open and "OCR" is ticked.
#include "ocr/indexing.h"

#include <system_error>

#include <QCheckBox>
#include <QLineEdit>

#include "app/tarnel.h"
#include "panel/history_table.h"
#include "platform/clock.h"
#include "platform/settings.h"

namespace {

const QString kIdleTitle = QStringLiteral("OCR");
const QString kReadingTitle = QStringLiteral("OCR…");
const QString kFailedMessage = QStringLiteral("OCR lỗi · tắt rồi bật OCR để thử lại");

}  // namespace

OcrIndexing::~OcrIndexing() {
    {
        std::lock_guard<std::mutex> guard(shared->lock);
        shared->alive = false;
    }
    // A worker has a time limit of its own; the thread ends with it, answering no one.
    if (run.joinable()) run.detach();
}

void OcrIndexing::start(Timers& timers, QByteArray picture,
                        std::function<void(std::optional<QString>)> done) {
    wait();
    auto work = [shared = shared, recognizer = recognizer, timers = &timers,
                 picture = std::move(picture), done = done]() mutable {
        std::optional<QString> text;
        if (!recognizer) {
            // Nothing can recognise: every run fails.
        } else if (shared->fastOnly) {
            text = recognizer->recognize(picture, true);
        } else {
            text = recognizer->recognize(picture, false);
            if (!text) {
                shared->fastOnly = true;
                text = recognizer->recognize(picture, true);
            }
        }
        std::lock_guard<std::mutex> guard(shared->lock);
        if (!shared->alive) return;
        timers->runOnMain(0, [shared, text = std::move(text), done = std::move(done)] {
            {
                std::lock_guard<std::mutex> check(shared->lock);
                if (!shared->alive) return;
            }
            done(text);
        });
    };
    try {
        run = std::thread(std::move(work));
    } catch (const std::system_error&) {
        // No thread to be had: the run fails, on the main thread's next turn like any other.
        timers.runOnMain(0, [shared = shared, done = std::move(done)] {
            if (shared->alive) done(std::nullopt);
        });
    }
}

void OcrIndexing::wait() {
    if (run.joinable()) run.join();
}

void Tarnel::toggleOCR() {
    const bool on = ocr && ocr->isChecked();
    sys.settings.setBoolean(QString::fromLatin1(defaults::ocr), on);
    if (!on && store) store->exec(kForgetWordsSql);
    if (table) table->deselectAll();
    reload();
    indexNext();
    if (search) search->setFocus(Qt::OtherFocusReason);
}

void Tarnel::indexNext() {
    // A panel built again while a run is in flight shows it too.
    if (ocr) ocr->setText(reading ? kReadingTitle : kIdleTitle);
    if (!panelVisible() || !ocr || !ocr->isChecked() || reading || !store) return;
    const qint64 id = store->nextImage();
    if (id <= 0) return;
    std::optional<QByteArray> picture = store->load(id, false);
    if (!picture) return;

    reading = true;
    ocr->setText(kReadingTitle);
    indexing.start(sys.timers, std::move(*picture),
                   [this, id](std::optional<QString> text) { finishReading(id, text); });
}

void Tarnel::finishReading(qint64 id, const std::optional<QString>& text) {
    reading = false;
    if (ocr) ocr->setText(kIdleTitle);
    if (!sys.settings.boolean(QString::fromLatin1(defaults::ocr), false)) return;
    const bool ok = store && store->indexImage(id, text.value_or(QString()));
    if (store) store->releaseCache();
    if (!panelVisible()) return;
    if (!text || !ok) notify(kFailedMessage);
    if (text && !text->isEmpty() && search && !search->text().isEmpty()) reload();
    if (ok) indexNext();
}
