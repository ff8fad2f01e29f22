// SPDX-License-Identifier: GPL-3.0-or-later
#include "panel/list_accessible.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QHash>
#include <QPointer>
#include <QScrollBar>

#include "panel/history_table.h"
#include "panel/rows.h"
#include "platform/key_names.h"

namespace {

// The painted enlarge button of a picture row.
class ExpandAccessible : public QAccessibleInterface {
  public:
    // Keeps the row's position rather than its item, so after a reload the same object may stand
    // for another picture's button or turn invalid. The table pointer clears itself when the table
    // is destroyed.
    ExpandAccessible(HistoryTable* table, int row) : table_(table), row_(row) {}

    bool isValid() const override {
        return table_ && row_ < table_->count() && isImageRow(table_->item(row_));
    }
    // The button is only painted, so no QObject stands behind it; assistive tools reach it through
    // its row.
    QObject* object() const override { return nullptr; }
    QWindow* window() const override { return table_ ? table_->window()->windowHandle() : nullptr; }
    QAccessibleInterface* parent() const override;
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Name) return keyNames(QStringLiteral("Xem ảnh lớn (⌘Y)"));
        return {};
    }
    void setText(QAccessible::Text, const QString&) override {}
    // `expandFrame` answers in the row's own coordinates, so the result is moved by the row's
    // screen position. For a row 400 wide at (100, 200), the frame starts at x = 396 − 132 = 264
    // and y = 12, giving a 32-pixel square at (364, 212) on screen.
    QRect rect() const override {
        if (!isValid()) return {};
        const QRect row = table_->rowRect(row_);
        const QRect inRow = Entry::expandFrame(row.width() - 4).toRect();
        return inRow.translated(row.topLeft());
    }
    QAccessible::Role role() const override { return QAccessible::Button; }
    QAccessible::State state() const override {
        QAccessible::State s;
        if (!isValid()) s.invalid = true;
        return s;
    }

  private:
    QPointer<HistoryTable> table_;
    int row_;
};

// One row of the list, by position: its texts are read from the table at each call, so the
// same interface serves whatever row is listed there after a reload.
class RowAccessible : public QAccessibleInterface {
  public:
    RowAccessible(HistoryTable* table, int row) : table_(table), row_(row) {}
    // The row owns its button's interface, so deleting the row's interface also removes the
    // button's from Qt's registry.
    ~RowAccessible() override {
        if (expand_) QAccessible::deleteAccessibleInterface(expand_);
    }

    bool isValid() const override { return table_ && row_ < table_->count(); }
    QObject* object() const override { return nullptr; }
    QWindow* window() const override { return table_ ? table_->window()->windowHandle() : nullptr; }
    QAccessibleInterface* parent() const override {
        return table_ ? QAccessible::queryAccessibleInterface(table_) : nullptr;
    }
    // The button is registered on first request and its id reused later. If a reload puts a text
    // item at this position, the call returns null but the button is kept for the next picture
    // listed here.
    QAccessibleInterface* child(int index) const override {
        if (index != 0 || childCount() == 0) return nullptr;
        if (!expand_) {
            expand_ = QAccessible::registerAccessibleInterface(new ExpandAccessible(table_, row_));
        }
        return QAccessible::accessibleInterface(expand_);
    }
    int childCount() const override { return isValid() && isImageRow(table_->item(row_)) ? 1 : 0; }
    int indexOfChild(const QAccessibleInterface* child) const override {
        return child && child == (expand_ ? QAccessible::accessibleInterface(expand_) : nullptr)
                   ? 0
                   : -1;
    }
    // The point and the button's rectangle are both in screen coordinates, so no mapping is
    // needed.
    QAccessibleInterface* childAt(int x, int y) const override {
        QAccessibleInterface* button = child(0);
        return button && button->rect().contains(x, y) ? button : nullptr;
    }
    QString text(QAccessible::Text t) const override {
        if (!isValid()) return {};
        const ItemRow& row = table_->item(row_);
        if (t == QAccessible::Name) return row.title;
        if (t == QAccessible::Description) {
            const KindLook look = kindLook(row.kind);
            // Without a clock the time is 0, which makes a saved time look like the future and
            // gives the "just now" text.
            const double now = table_->now ? table_->now() : 0;
            return QStringLiteral("%1  ·  %2  ·  %3")
                .arg(look.name, row.source, ageText(now, row.time));
        }
        return {};
    }
    void setText(QAccessible::Text, const QString&) override {}
    QRect rect() const override { return isValid() ? table_->rowRect(row_) : QRect(); }
    QAccessible::Role role() const override { return QAccessible::ListItem; }
    QAccessible::State state() const override {
        QAccessible::State s;
        if (!isValid()) {
            s.invalid = true;
            return s;
        }
        s.selectable = true;
        s.focusable = true;
        s.selected = table_->selectedRow() == row_;
        // Keyboard focus stays on the table widget; the selected row is presented as the focused
        // one while the table has it.
        s.focused = s.selected && table_->hasFocus();
        // The viewport is mapped to the screen to be comparable with `rowRect`. A partly visible
        // row does not count as offscreen: with a viewport covering y 100 to 499, a row starting
        // at 490 still intersects it, one starting at 500 does not.
        const QWidget* view = table_->viewport();
        const QRect visible(view->mapToGlobal(QPoint()), view->size());
        s.offscreen = !visible.intersects(table_->rowRect(row_));
        s.invisible = !table_->isVisible();
        return s;
    }

  private:
    QPointer<HistoryTable> table_;
    int row_;
    // 0 means not created yet; mutable because the const `child` fills it in.
    mutable QAccessible::Id expand_ = 0;
};

// Goes through the list's `child`, so the caller gets the row interface already registered for
// this position, or null once the row is past the end.
QAccessibleInterface* ExpandAccessible::parent() const {
    QAccessibleInterface* list = table_ ? QAccessible::queryAccessibleInterface(table_) : nullptr;
    return list ? list->child(row_) : nullptr;
}

// The table's own interface. It creates one row interface per index on demand and keeps it until
// the list's interface is destroyed, so a tool can hold on to a row across reloads.
class ListAccessible : public QAccessibleWidget {
  public:
    explicit ListAccessible(HistoryTable* table) : QAccessibleWidget(table, QAccessible::List) {}
    ~ListAccessible() override {
        for (QAccessible::Id id : std::as_const(rows_)) QAccessible::deleteAccessibleInterface(id);
    }

    int childCount() const override { return table()->count(); }
    // The bounds are checked before the cache because entries outlive a shrinking list: going from
    // 5 rows to 3 leaves 3 and 4 registered but unreachable until the list grows again.
    QAccessibleInterface* child(int index) const override {
        if (index < 0 || index >= table()->count()) return nullptr;
        auto found = rows_.constFind(index);
        if (found == rows_.constEnd())
            found = rows_.insert(
                index, QAccessible::registerAccessibleInterface(new RowAccessible(table(), index)));
        return QAccessible::accessibleInterface(*found);
    }
    // Searches only the rows handed out so far; one whose index now lies past the end gives -1.
    int indexOfChild(const QAccessibleInterface* child) const override {
        if (!child || child->role() != QAccessible::ListItem) return -1;
        for (auto it = rows_.constBegin(); it != rows_.constEnd(); ++it)
            if (QAccessible::accessibleInterface(it.value()) == child)
                return it.key() < table()->count() ? it.key() : -1;
        return -1;
    }
    // Tools pass screen coordinates, while `rowAt` expects a point of the viewport.
    QAccessibleInterface* childAt(int x, int y) const override {
        const QPoint local = table()->viewport()->mapFromGlobal(QPoint(x, y));
        const int row = table()->rowAt(local);
        return row >= 0 ? child(row) : nullptr;
    }
    QAccessibleInterface* focusChild() const override {
        const int row = table()->selectedRow();
        return row >= 0 && table()->hasFocus() ? child(row) : nullptr;
    }

  private:
    HistoryTable* table() const { return static_cast<HistoryTable*>(widget()); }

    mutable QHash<int, QAccessible::Id> rows_;
};

}  // namespace

// Factory in the form Qt calls for accessible interfaces: null for other classes lets Qt go on
// looking. The class name and widget check come before the cast, which relies on them.
QAccessibleInterface* historyTableAccessible(const QString& className, QObject* object) {
    if (className == QLatin1String("HistoryTable") && object && object->isWidgetType())
        return new ListAccessible(static_cast<HistoryTable*>(object));
    return nullptr;
}
