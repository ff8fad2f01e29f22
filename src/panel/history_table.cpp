// SPDX-License-Identifier: GPL-3.0-or-later
#include "panel/history_table.h"

#include <QAccessible>
#include <QApplication>
#include <QHash>
#include <QHelpEvent>
#include <QInputMethodEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>
#include <QToolTip>
#include <cmath>

#include "panel/drawing.h"
#include "panel/list_accessible.h"
#include "panel/rows.h"
#include "platform/key_names.h"

namespace {

// Symbol images are cut from the icon font once per name, colour and size: rows repaint
// often and draw the same few symbols.
QImage cachedSymbol(const QString& name, const QColor& color, qreal size) {
    // The cache is shared by all tables and has no eviction, so its size follows the number of
    // different name, colour and size combinations asked for. Null images are stored as well.
    static QHash<QString, QImage> cache;
    // HexArgb keeps the alpha in the key, so two colours that differ just in transparency do not
    // share an image.
    const QString key = name + QLatin1Char('/') + color.name(QColor::HexArgb) + QLatin1Char('/') +
                        QString::number(size);
    auto found = cache.constFind(key);
    if (found != cache.constEnd()) return *found;
    QImage image = symbolImage(name, color, size);
    cache.insert(key, image);
    return image;
}

}  // namespace

QString ageText(double now, double time) {
    const double seconds = std::trunc(now - time);
    // Written as a negation so that a time in the future, and a NaN, also end here and do not
    // reach the integer conversion below.
    if (!(seconds >= 60)) return QStringLiteral("Vừa xong");
    const qint64 d = qint64(seconds);
    // Divisions round down, so a label states full units passed: 3599 seconds read as 59 minutes,
    // 3600 as 1 hour, and 86400 as 1 day.
    if (d < 3600) return QStringLiteral("%1 phút").arg(d / 60);
    if (d < 86400) return QStringLiteral("%1 giờ").arg(d / 3600);
    return QStringLiteral("%1 ngày").arg(d / 86400);
}

// Returns the seconds until the earliest minute boundary among the ages, or -1 for an empty list.
// An age of 130 gives 60 - 10 = 50, and a time 5 seconds ahead gives 65. Ages shown in hours or
// days are also counted by the minute, so the wait may end without a visible change.
double nextAgeChange(double now, const QList<double>& times) {
    double next = -1;
    for (double time : times) {
        const double age = now - time;
        // A time in the future reads "Vừa xong" until it is a minute old.
        const double wait = age < 0 ? 60 - age : 60 - std::fmod(age, 60);
        if (next < 0 || wait < next) next = wait;
    }
    return next;
}

KindLook kindLook(int kind) {
    switch (kind) {
        case kTextItem:
            return {true, QStringLiteral("Văn bản"), QStringLiteral("text.alignleft"), 0x71E6E4};
        case kLinkItem:
            return {true, QStringLiteral("Liên kết"), QStringLiteral("link"), 0xAB9CFB};
        case kImageItem:
            return {true, QStringLiteral("Ảnh"), QStringLiteral("photo"), 0xFAAFCC};
        case kFilesItem:
            return {true, QStringLiteral("Tệp"), QStringLiteral("doc.on.doc"), 0xF8CA83};
        default:
            return {};
    }
}

// Draws with the row's top left corner at the origin, so the caller moves the painter first, as
// paintEvent does. Things on the right are placed back from width and follow the table when it is
// resized. A missing info or a kind that kindLook does not know leaves the row empty.
void Entry::draw(QPainter& p, qreal width, double now) const {
    if (!info) return;
    const KindLook look = kindLook(info->kind);
    if (!look.valid) return;
    const QColor color = hexColor(look.color);
    const qreal w = width;
    if (peeking) fillRounded(p, hexColor(0x71E6E4, 0.08), QRectF(1, 2, w - 2, kRowHeight - 4), 10);
    fillRounded(p, hexColor(look.color, 0.12), QRectF(14, 10, 36, 36), 10);
    if (!mini.isNull()) {
        p.save();
        QPainterPath clip;
        clip.addRoundedRect(QRectF(14, 10, 36, 36), 9, 9);
        // Intersecting keeps the clip that paintEvent set to the exposed area; replacing it would
        // let the thumbnail paint outside that area.
        p.setClipPath(clip, Qt::IntersectClip);
        const QSizeF size = mini.deviceIndependentSize();
        // The longer side is scaled to 36 and the picture centred on (32, 28), the middle of the
        // square: 72 by 36 gets a factor of 0.5 and becomes 36 by 18. The 1.0 in the list prevents
        // a division by zero.
        const qreal s = 36 / std::max({size.width(), size.height(), 1.0});
        drawImage(p, mini,
                  QRectF(32 - size.width() * s / 2, 28 - size.height() * s / 2, size.width() * s,
                         size.height() * s));
        p.restore();
    } else {
        drawImage(p, cachedSymbol(look.symbol, color, 15), QRectF(24, 20, 16, 16));
    }
    // Image rows also carry the expand button, so their text stops 35 pixels sooner: at a width of
    // 604 it ends at 466 instead of 501.
    const qreal textWidth = isImageRow(*info) ? w - 201 : w - 166;
    drawText(p, info->title, hexColor(0xF5F5FE), QRectF(63, 9, textWidth, 20), 14, QFont::Medium);
    drawText(p, QStringLiteral("%1  ·  %2").arg(look.name, info->source), mutedColor(),
             QRectF(63, 30, textWidth, 17), 11.5, QFont::Normal);
    drawText(p, ageText(now, info->time), mutedColor(), QRectF(w - 65, 20, 63, 18), 11,
             QFont::Normal);
    if (info->pin)
        drawImage(p, cachedSymbol(QStringLiteral("pin.fill"), accentColor(), 11),
                  QRectF(w - 89, 21, 12, 14));
    if (isImageRow(*info)) {
        const QRectF expand = expandFrame(w);
        fillRounded(p, QColor(255, 255, 255, qRound(0.075 * 255)), expand, 9);
        drawImage(p, cachedSymbol(QStringLiteral("plus.magnifyingglass"), hexColor(0xD9E7FA), 15),
                  QRectF(expand.center() - QPointF(9, 9), QSizeF(18, 18)));
    }
}

void Tile::drawSelection(QPainter& p, const QRectF& bounds) {
    fillRounded(p, hexColor(0x21314A), bounds.adjusted(1, 2, -1, -2), 11);
    fillRounded(p, accentColor(), QRectF(bounds.left() + 2, bounds.top() + 15, 3, 26), 1.5);
}

HistoryTable::HistoryTable(QWidget* parent) : QAbstractScrollArea(parent) {
    setFrameShape(QFrame::NoFrame);
    // The bars are hidden but still in use: the vertical one holds the scroll position and range
    // that painting and hit testing read, and paintEvent draws its own thin indicator.
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // A click selects a row but leaves the typing focus in the search field: an input method
    // (IBus, Fcitx) starts its composition over when the focus moves, so a first key typed in
    // the list and handed on to the field would lose the word it begins ("dd" → "đ" in Telex).
    setFocusPolicy(Qt::NoFocus);
    viewport()->setAutoFillBackground(false);
    setAutoFillBackground(false);
    // Without tracking, Qt reports moves just while a button is held, and hoverRow would not hear
    // of a pointer passing over the rows.
    viewport()->setMouseTracking(true);
    verticalScrollBar()->setSingleStep(kRowHeight / 2);
    setAttribute(Qt::WA_InputMethodEnabled);
    // The static local installs the accessibility factory once per process, however many tables
    // are built.
    static const bool described = (QAccessible::installFactory(historyTableAccessible), true);
    (void)described;
}

// The result is in screen coordinates. The row is not checked, and one that is scrolled out of
// view gives a rectangle outside the viewport.
QRect HistoryTable::rowRect(int row) const {
    const QPoint origin = viewport()->mapToGlobal(QPoint(0, 0));
    return QRect(origin.x(), origin.y() + row * kRowHeight - verticalScrollBar()->value(),
                 viewport()->width(), kRowHeight);
}

QVariant HistoryTable::inputMethodQuery(Qt::InputMethodQuery query) const {
    if (query == Qt::ImEnabled) return bool(inputMethodTarget);
    return QAbstractScrollArea::inputMethodQuery(query);
}

void HistoryTable::inputMethodEvent(QInputMethodEvent* event) {
    QWidget* target = inputMethodTarget ? inputMethodTarget() : nullptr;
    // Sending the event on to the table itself would come straight back here and recurse without
    // end, so that case goes to the base class.
    if (!target || target == this) {
        QAbstractScrollArea::inputMethodEvent(event);
        return;
    }
    QApplication::sendEvent(target, event);
}

// A missing list counts as empty, so a row that passes a check against count() also proves that
// rows_ can be read.
int HistoryTable::count() const {
    return rows_ ? int(rows_->size()) : 0;
}

void HistoryTable::reloadData() {
    // Selection and hover are kept by position, not by item: an index still in range stays and may
    // now mean another entry. Clearing the selection here does not call selectionDidChange.
    if (selected_ >= count()) selected_ = -1;
    if (hovered_ >= count()) hovered_ = -1;
    updateRange();
    viewport()->update();
    if (QAccessible::isActive()) {
        QAccessibleEvent reorder(this, QAccessible::ObjectReorder);
        QAccessible::updateAccessibility(&reorder);
    }
}

void HistoryTable::reloadRow(int row) {
    // The check lets selectRow and setHoveredRow pass -1 for no row without testing it themselves.
    if (row < 0 || row >= count()) return;
    const int top = row * kRowHeight - verticalScrollBar()->value();
    viewport()->update(0, top, viewport()->width(), kRowHeight);
}

int HistoryTable::viewHeight() const {
    // The viewport takes its size only when the table is first laid out, on its first showing:
    // a list reloaded in a table built moments before scrolls against the height it will have,
    // not the placeholder height it has until then (shorter than a row).
    return maximumViewportSize().height();
}

void HistoryTable::updateRange() {
    const int content = count() * kRowHeight;
    verticalScrollBar()->setPageStep(viewHeight());
    // The largest scroll value puts the last row at the bottom of the view; a list that fits gets
    // a range of 0 and cannot scroll.
    verticalScrollBar()->setRange(0, std::max(0, content - viewHeight()));
}

qreal HistoryTable::entryWidth() const {
    // The cell is the row less the table's 4-pixel inner margin, as wide as the panel's
    // column (604) when the table has its panel width of 608.
    return std::max(0, viewport()->width() - 4);
}

// An index out of range clears the selection, and choosing the current row again does nothing, so
// no callback fires. The old and the new row alone are repainted. selectionDidChange comes last,
// when the table already holds the new state, so its handler can read it.
void HistoryTable::selectRow(int row) {
    if (row < -1 || row >= count()) row = -1;
    if (row == selected_) return;
    const int previous = selected_;
    selected_ = row;
    reloadRow(previous);
    reloadRow(row);
    if (row >= 0 && QAccessible::isActive()) {
        QAccessibleEvent selection(this, QAccessible::Selection);
        selection.setChild(row);
        QAccessible::updateAccessibility(&selection);
        if (hasFocus()) {
            QAccessibleEvent focus(this, QAccessible::Focus);
            focus.setChild(row);
            QAccessible::updateAccessibility(&focus);
        }
    }
    if (selectionDidChange) selectionDidChange();
}

// Scrolls as little as needed: a row above the view is brought to its top, one below to its
// bottom, and one already in full view does not move the list.
void HistoryTable::scrollRowToVisible(int row) {
    if (row < 0 || row >= count()) return;
    QScrollBar* bar = verticalScrollBar();
    const int top = row * kRowHeight;
    const int bottom = top + kRowHeight;
    // A row taller than the view shows its top, where its title is.
    if (top < bar->value() || kRowHeight > viewHeight())
        bar->setValue(top);
    else if (bottom > bar->value() + viewHeight())
        bar->setValue(bottom - viewHeight());
}

int HistoryTable::rowAt(const QPoint& point) const {
    // A negative y has to be refused before the division, which rounds towards zero: a point just
    // above the first row would otherwise count as row 0.
    if (point.y() < 0 || point.x() < 0 || point.x() >= viewport()->width()) return -1;
    const int row = (point.y() + verticalScrollBar()->value()) / kRowHeight;
    return row < count() ? row : -1;
}

void HistoryTable::setHoveredRow(int row) {
    if (row == hovered_) return;
    const int previous = hovered_;
    hovered_ = row;
    reloadRow(previous);
    reloadRow(row);
}

void HistoryTable::paintEvent(QPaintEvent* event) {
    if (!rows_) return;
    QPainter p(viewport());
    p.setClipRect(event->rect());
    const int offset = verticalScrollBar()->value();
    // Just the rows that touch the exposed rectangle are drawn, so a repaint costs the same for a
    // long list as for a short one. With an empty list last is -1 and the loop does not run.
    const int first = std::max(0, (event->rect().top() + offset) / kRowHeight);
    const int last = std::min(count() - 1, (event->rect().bottom() + offset) / kRowHeight);
    const double time = now ? now() : 0;
    const qreal width = entryWidth();
    for (int row = first; row <= last; ++row) {
        const qreal top = row * kRowHeight - offset;
        p.save();
        p.translate(0, top);
        if (row == selected_) Tile::drawSelection(p, QRectF(0, 0, viewport()->width(), kRowHeight));
        Entry entry;
        entry.info = &rows_->at(row);
        // The callback runs again each time an image row is painted, so it should answer quickly.
        if (isImageRow(*entry.info) && tiny) entry.mini = tiny(*entry.info);
        entry.peeking = row == hovered_ && row != selected_;
        entry.draw(p, width, time);
        p.restore();
    }
    // A thin scroll indicator, drawn over the rows, only when the list overflows.
    const int content = count() * kRowHeight;
    const int height = viewport()->height();
    if (content > height && height > 0) {
        // The knob takes the share of the height that the view has of the content, but at least 24
        // pixels. A view of 400 over 1600 gives 100, and at the largest offset, 1200, y is 300, so
        // the knob ends exactly at the bottom.
        const qreal knob = std::max<qreal>(24, qreal(height) * height / content);
        const qreal y = (height - knob) * offset / std::max(1, content - height);
        fillRounded(p, QColor(255, 255, 255, 60), QRectF(viewport()->width() - 5, y, 3, knob), 1.5);
    }
}

void HistoryTable::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    // The range depends on the height, so it is renewed first; the scroll bar would otherwise
    // clamp the next step to the old limits. With nothing selected that step does nothing.
    updateRange();
    scrollRowToVisible(selected_);
}

void HistoryTable::mousePressEvent(QMouseEvent* event) {
    if (hoverRow) hoverRow(-1);
    const QPoint point = event->position().toPoint();
    const int row = rowAt(point);
    if (row < 0 || event->button() != Qt::LeftButton) return;
    selectRow(row);
    // expandFrame is given in the row's own coordinates, so the scroll offset is added and the
    // row's top taken away. The row is already selected when openRow runs.
    const QPointF inRow(point.x(), point.y() + verticalScrollBar()->value() - row * kRowHeight);
    if (isImageRow(rows_->at(row)) && Entry::expandFrame(entryWidth()).contains(inRow) && openRow)
        openRow(row);
}

void HistoryTable::mouseDoubleClickEvent(QMouseEvent* event) {
    // Qt delivers a normal press before the double click, so the row under the pointer has been
    // through mousePressEvent by now.
    const int row = rowAt(event->position().toPoint());
    if (row >= 0 && event->button() == Qt::LeftButton && doubleClick) doubleClick(row);
}

void HistoryTable::mouseMoveEvent(QMouseEvent* event) {
    // Over the empty space below the last row this reports -1, which ends the hover there.
    if (hoverRow) hoverRow(rowAt(event->position().toPoint()));
}

void HistoryTable::leaveEvent(QEvent* event) {
    if (hoverRow) hoverRow(-1);
    QAbstractScrollArea::leaveEvent(event);
}

void HistoryTable::wheelEvent(QWheelEvent* event) {
    // Scrolling moves other rows under a resting pointer, so the hover is dropped until the mouse
    // moves again.
    if (hoverRow) hoverRow(-1);
    QAbstractScrollArea::wheelEvent(event);
}

bool HistoryTable::viewportEvent(QEvent* event) {
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        const int row = rowAt(help->pos());
        // For a row of -1 this point has no meaning; the test below checks the row before using
        // it.
        const QPointF inRow(help->pos().x(),
                            help->pos().y() + verticalScrollBar()->value() - row * kRowHeight);
        if (row >= 0 && isImageRow(rows_->at(row)) &&
            Entry::expandFrame(entryWidth()).contains(inRow))
            QToolTip::showText(help->globalPos(), keyNames(QStringLiteral("Xem ảnh lớn (⌘Y)")),
                               viewport());
        else
            QToolTip::hideText();
        // Returning true keeps the base class from handling the tooltip event a second time.
        return true;
    }
    // Leaving the viewport is seen here, because the mouse is over that child widget; leaveEvent
    // covers the scroll area itself.
    if (event->type() == QEvent::Leave && hoverRow) hoverRow(-1);
    return QAbstractScrollArea::viewportEvent(event);
}
