// SPDX-License-Identifier: GPL-3.0-or-later
// What a capture leaves to finish once its row is committed: the picture's icon, made on a
// utility thread and written to the row afterwards (the list draws the kind's symbol until
// then), and the saves a busy history held back, tried again on a thread of their own.
#include <malloc.h>

#include <QThreadPool>

#include "app/tarnel.h"
#include "capture/capture.h"
#include "capture/held_saves.h"
#include "panel/history_table.h"
#include "store/image.h"

namespace {

// How often the contents of held saves are checked against their clipboard.
constexpr qint64 kHeldWatchMs = 250;
// An icon the history was too busy to take is offered again each second, a minute at most;
// a row still without its icon then gets it the next time the list draws it.
constexpr qint64 kIconRetryMs = 1000;
constexpr int kIconTries = 60;
// The decoder is loaded this long after launch: past the tray icon and the panel's rehearsal,
// well before a user copies a first picture.
constexpr qint64 kWarmupMs = 1000;

}  // namespace

bool Tarnel::continueSave(const CaptureResult& result, std::function<bool()> current,
                          bool manual, std::function<void(qint64)> landed) {
    if (!result.held) {
        if (result.item > 0 && !result.picture.isEmpty()) makeIcon(result.item, result.picture);
        return false;
    }
    if (!saving.held) {
        std::unique_ptr<Memory> connection = store ? store->another() : nullptr;
        if (!connection) {
            feedback(QStringLiteral("Không lưu được · bộ nhớ đang bận"), manual);
            return true;
        }
        Timers& timers = sys.timers;
        saving.held = std::make_unique<HeldSaves>(
            std::move(connection), [this, &timers](quint64 ticket, Commit outcome, qint64 item) {
                timers.runOnMain(0, [this, ticket, outcome, item] {
                    heldSaveEnded(ticket, outcome, item);
                });
            });
    }
    HeldSave waiting;
    waiting.current = std::move(current);
    waiting.landed = std::move(landed);
    waiting.manual = manual;
    waiting.picture = result.held->kind == kImageItem;
    if (waiting.picture) waiting.bytes = result.held->data;
    saving.waiting.insert(saving.held->hold(*result.held), waiting);
    if (!saving.heldWatch)
        saving.heldWatch = sys.timers.start(kHeldWatchMs, true, 0, [this] { watchHeld(); });
    return true;
}

void Tarnel::watchHeld() {
    for (auto it = saving.waiting.cbegin(); it != saving.waiting.cend(); ++it)
        if (saving.held && (!it->current || !it->current())) saving.held->abandon(it.key());
}

void Tarnel::heldSaveEnded(quint64 ticket, Commit outcome, qint64 item) {
    const auto found = saving.waiting.find(ticket);
    if (found == saving.waiting.end()) return;
    const HeldSave save = *found;
    saving.waiting.erase(found);
    if (saving.waiting.isEmpty()) {
        sys.timers.cancel(saving.heldWatch);
        saving.heldWatch = 0;
    }
    switch (outcome) {
        case Commit::Stored:
            if (save.landed) save.landed(item);
            feedback(std::nullopt, save.manual);
            if (save.picture) makeIcon(item, save.bytes);
            break;
        case Commit::Refused:
            feedback(QStringLiteral("Không lưu được · kiểm tra dung lượng và mục ghim"), save.manual);
            break;
        case Commit::Busy:
            feedback(QStringLiteral("Chưa lưu được · clipboard đã đổi khi bộ nhớ còn bận"),
                     save.manual);
            break;
    }
    if (store) store->releaseCache();
}

void Tarnel::makeIcon(qint64 item, const QByteArray& picture) {
    if (item <= 0 || picture.isEmpty() || saving.icons.contains(item)) return;
    saving.icons.insert(item);
    Timers& timers = sys.timers;
    QThreadPool::globalInstance()->start([this, &timers, item, picture] {
        const QByteArray png = iconPNG(picture);
        timers.runOnMain(0, [this, item, png] { iconMade(item, png, 0); });
    });
}

void Tarnel::iconMade(qint64 item, const QByteArray& png, int tries) {
    if (!store) {
        saving.icons.remove(item);
        return;
    }
    if (png.isEmpty()) {
        // The header was sound but the picture is not: it is not kept as if it were one.
        saving.icons.remove(item);
        if (store->dropUndecodable(item)) {
            if (panelVisible()) reload();
            feedback(QStringLiteral("Ảnh bị hỏng, không đọc được · đã bỏ khỏi lịch sử"), false);
        }
        store->releaseCache();
        return;
    }
    if (!store->setIcon(item, png)) {
        if (tries + 1 < kIconTries)
            sys.timers.runOnMain(kIconRetryMs,
                                 [this, item, png, tries] { iconMade(item, png, tries + 1); });
        else
            saving.icons.remove(item);
        return;
    }
    saving.icons.remove(item);
    // The row drew its kind's symbol: the icon is read again when it next paints.
    for (auto it = viewer.icons.begin(); it != viewer.icons.end();)
        it = it.key().first == item ? viewer.icons.erase(it) : std::next(it);
    if (views.table) {
        for (qsizetype i = 0; i < listed.rows.size(); ++i)
            if (listed.rows[i].id == item && !listed.rows[i].change)
                views.table->reloadRow(int(i));
    }
    // The picture's decoding is over: its memory goes back to the system.
    store->releaseCache();
}

void Tarnel::scheduleWarmup() {
    sys.timers.cancel(saving.warmup);
    saving.warmup = sys.timers.start(kWarmupMs, false, 0, [this] {
        saving.warmup = 0;
        QThreadPool::globalInstance()->start([] {
            warmImageLibrary();
            Memory::digest(QByteArrayLiteral("Tarnel"));
            malloc_trim(0);
        });
    });
}
