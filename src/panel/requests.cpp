// SPDX-License-Identifier: GPL-3.0-or-later
// What the rest of the application asks of the panel. Other subsystems never touch the panel's
// views: a save shows its item through showSaved, a sheet is put on the panel by openSheet, the
// picture viewer lays the window out through framePanel, and so on.
#include <QCheckBox>
#include <QLineEdit>

#include "app/tarnel.h"
#include "panel/controls.h"
#include "panel/drawing.h"
#include "panel/history_table.h"
#include "panel/list.h"
#include "panel/sheet.h"
#include "panel/shelf.h"

namespace {

const QString kIdleTitle = QStringLiteral("OCR");
const QString kReadingTitle = QStringLiteral("OCR…");
// A notice on the status line lasts this long, in this colour.
constexpr qint64 kNoticeMs = 3000;
constexpr quint32 kNoticeColor = 0x71E6E4;

}  // namespace

Sheet* Tarnel::openSheet(const QString& title, const QString& text, int width) {
    if (!panelVisible()) show();
    if (views.sheet || !views.panel) return nullptr;
    auto* sheet = new Sheet(views.panel, title, text, width);
    views.sheet = sheet;
    return sheet;
}

void Tarnel::sheetClosed(QWidget* sheet) {
    if (views.sheet == sheet) views.sheet = nullptr;
    sheet->hide();
    if (views.search && panelVisible()) views.search->setFocus(Qt::OtherFocusReason);
}

QWidget* Tarnel::openedSheet() const {
    return views.sheet;
}

void Tarnel::focusSearch(bool toEnd) {
    if (!views.search) return;
    views.search->setFocus(Qt::OtherFocusReason);
    if (toEnd) views.search->end(false);
}

void Tarnel::notify(const QString& message) {
    sys.timers.cancel(views.reset);
    if (views.hint) {
        views.hint->setText(message);
        QPalette palette = views.hint->palette();
        palette.setColor(QPalette::WindowText, hexColor(kNoticeColor));
        views.hint->setPalette(palette);
    }
    // `reset` stays set while refreshStatus runs, so the line keeps the message's text and only
    // its colour returns; the next selection change writes the key hints again.
    views.reset = sys.timers.start(kNoticeMs, false, 0, [this] {
        const TimerId fired = views.reset;
        refreshStatus();
        if (views.reset == fired) views.reset = 0;
    });
}

bool Tarnel::searching() const {
    return views.search && !views.search->text().isEmpty();
}

void Tarnel::showSaved() {
    if (!panelVisible()) return;
    listed.filter = kAllItems;
    if (views.search) views.search->clear();
    if (views.table) views.table->deselectAll();
    reload();
    // The item just saved, not a pinned one listed above it.
    selectIndex(rowIndexOf(listed.rows, store->lastSaved()));
}

bool Tarnel::panelActive() const {
    return panelVisible() && views.panel->isActiveWindow();
}

void Tarnel::showArrival(bool searchKeeps) {
    if (!panelVisible()) return;
    // The new item becomes the selection unless the user is elsewhere: in the gallery, on a row
    // below the first, or in a search when it keeps the selection.
    const bool follow = !viewer.gallery && !(searchKeeps && searching()) && views.table &&
                        views.table->selectedRow() <= 0;
    if (follow) views.table->deselectAll();
    reload();
    if (follow) selectIndex(rowIndexOf(listed.rows, store->lastSaved()));
}

void Tarnel::relist() {
    if (views.table) views.table->deselectAll();
    reload();
}

bool Tarnel::showReading(bool reading) {
    if (!views.ocr) return false;
    views.ocr->setText(reading ? kReadingTitle : kIdleTitle);
    return views.ocr->isChecked();
}

QWidget* Tarnel::pictureHost() {
    return views.panel;
}

QRect Tarnel::panelFrame() {
    if (!views.panel) return {};
    return QRect(views.panel->pos(), views.panel->size());
}

QRect Tarnel::listFrame() {
    if (!views.panel) return {};
    return QRect(views.panel->x() + (views.canvas ? views.canvas->x() : 0), views.panel->y(),
                 kPanelWidth, kPanelHeight);
}

void Tarnel::framePanel(const QRect& frame, int listLeft, bool listShown) {
    if (!views.panel) return;
    if (!listShown) {
        if (QWidget* focused = views.panel->focusWidget()) focused->clearFocus();
    }
    if (views.canvas) {
        views.canvas->move(listLeft, 0);
        views.canvas->setVisible(listShown);
    }
    // At once: the new size is fixed first, so the move cannot be undone by a resize.
    if (panelFrame() != frame) {
        views.panel->setFixedSize(frame.size());
        views.panel->move(frame.topLeft());
    }
}

void Tarnel::markHovered(qint64 index) {
    if (views.table) views.table->setHoveredRow(int(index));
}

void Tarnel::polishViews() {
    // A widget's polish polishes its children too.
    if (views.panel) views.panel->ensurePolished();
}

void Tarnel::releaseViews() {
    // Deleting the window deletes every view; the guarded pointers clear themselves.
    delete views.panel.data();
    views.tabs.clear();
}
