// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The history list: `HistoryTable` draws the rows it is given, 56 pixels each, and reports
// selection, clicks and the pointer; it holds no history data of its own (it reads the
// controller's row list through a pointer) and keeps no widget per row. Painting touches only
// the rows on screen, so showing or reloading the list costs the same for 3 items or 120.
//
// A row is drawn as an `Entry` (icon or thumbnail, title, kind and source, age, pin mark) on
// a `Tile` (the selection highlight). Geometry is in the row's own top-left coordinates.

#include <QAbstractScrollArea>
#include <QImage>
#include <QList>
#include <functional>

#include "store/memory.h"

// Height of one row.
inline constexpr int kRowHeight = 56;

// How long ago an item was saved: "Vừa xong" under a minute (and for times in the future),
// then whole minutes ("%d phút"), hours ("%d giờ") or days ("%d ngày"), cut down.
QString ageText(double now, double time);

// Seconds from `now` until the age text of one of `times` changes next (ages move on whole
// minutes of each item's own age); negative when there are no times.
double nextAgeChange(double now, const QList<double>& times);

// The look of a kind (1 text, 2 link, 3 image, 4 files): its name in a row, symbol and
// colour. `valid` is false for any other kind; such a row draws nothing.
struct KindLook {
    bool valid = false;
    QString name;
    QString symbol;
    quint32 color = 0;
};
KindLook kindLook(int kind);

// One row's content.
struct Entry {
    const ItemRow* info = nullptr;
    QImage mini;           // thumbnail of a picture row; null draws the kind symbol
    bool peeking = false;  // the pointer highlight

    // Draws the row into (0, 0, width, 56) of the painter.
    void draw(QPainter& p, qreal width, double now) const;
    // The enlarge button of a picture row, in the row's coordinates.
    static QRectF expandFrame(qreal width) { return QRectF(width - 132, 12, 32, 32); }
};

// The selected row's background.
struct Tile {
    static void drawSelection(QPainter& p, const QRectF& bounds);
};

class HistoryTable : public QAbstractScrollArea {
    Q_OBJECT
  public:
    explicit HistoryTable(QWidget* parent = nullptr);

    // The list to draw; it must outlive the table or be replaced first.
    void setRows(const QList<ItemRow>* rows) { rows_ = rows; }
    // Takes in a changed list: scroll range, selection bounds, repaint. The selection is
    // cleared when it no longer points into the list.
    void reloadData();
    // Repaints one row (its thumbnail arrived).
    void reloadRow(int row);

    int count() const;
    // The row at an index in 0 … count() − 1.
    const ItemRow& item(int row) const { return rows_->at(row); }
    // A row's rectangle in screen coordinates (as assistive tools take it).
    QRect rowRect(int row) const;
    // The selected row, -1 when none.
    int selectedRow() const { return selected_; }
    // Selects exactly `row` (-1 clears); reports a change through selectionDidChange.
    void selectRow(int row);
    void deselectAll() { selectRow(-1); }
    void scrollRowToVisible(int row);
    // The row at a point of the viewport, -1 when none.
    int rowAt(const QPoint& point) const;
    // The row drawn with the pointer highlight, -1 when none.
    void setHoveredRow(int row);

    // Reports to the controller.
    std::function<void()> selectionDidChange;
    std::function<void(int row)> hoverRow;  // -1 when the pointer left or clicked
    std::function<void(int row)> doubleClick;
    std::function<void(int row)> openRow;  // the enlarge button of a picture row
    std::function<QImage(const ItemRow&)> tiny;
    std::function<double()> now;
    // Where the input method's work goes while the list has the focus (the search field); the
    // list takes the input method only while this is set.
    std::function<QWidget*()> inputMethodTarget;

    QVariant inputMethodQuery(Qt::InputMethodQuery query) const override;

  protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    bool viewportEvent(QEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;

  private:
    void updateRange();
    // The height the rows are shown in, known before the first showing lays the viewport out.
    int viewHeight() const;
    qreal entryWidth() const;

    const QList<ItemRow>* rows_ = nullptr;
    int selected_ = -1;
    int hovered_ = -1;
};
