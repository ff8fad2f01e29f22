// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A sheet: a question or a small form attached to the panel, drawn inside the panel's own
// window rather than as a window of its own, so the window manager never frames it, never
// offers to minimise it and never places it elsewhere.
//
// While it is open it is modal to the panel: a veil over the whole panel takes every click,
// the panel's key routing stands aside (the controller's `sheet` is set), and Tab and
// Shift+Tab cycle through the sheet's own controls only. Return presses the focused button,
// or the default one; Esc cancels. It is drawn in the panel's colours and named for
// assistive tools by its title. Hiding the panel cancels it, so it never outlives the panel
// it belongs to. Main thread only.

#include <QDialog>

class QLabel;
class QPushButton;

class Sheet : public QDialog {
    Q_OBJECT
  public:
    // A sheet over `panel` whose card, `width` wide, opens with `title` in bold (its
    // accessible name) and `text` below it, wrapped (its accessible description; none when
    // empty). Content is added to card() below textBottom().
    Sheet(QWidget* panel, const QString& title, const QString& text, int width);

    QWidget* card() const { return card_; }
    // The first free line of the card under the title and the text.
    int textBottom() const { return textBottom_; }
    // A button in the card's bottom row, right to left in the order they are added. `main`
    // makes it the default button, pressed by Return wherever the focus is in the sheet.
    QPushButton* addButton(const QString& title, bool main);
    // Sets the card's height: content ends at `contentBottom`, the buttons go below it.
    void finish(int contentBottom);

    // Shows the sheet over the panel and puts the focus on `first` (when null, on the first
    // control that takes the focus).
    void present(QWidget* first = nullptr);

  protected:
    bool focusNextPrevChild(bool next) override;
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void place();

    QWidget* panel_;
    QWidget* card_;
    QList<QPushButton*> buttons_;
    int textBottom_ = 0;
};
