// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The panel's search field. Every paste road of the field (Ctrl+V, Shift+Insert, its context
// menu) takes the clipboard's text from `clipboardText`, which the controller reads through
// the application's pasteboard with its deadlines and size limit: the toolkit's own clipboard
// read waits up to 5 seconds on the main thread for an owner that does not answer, and would
// freeze the whole application. For the same reason a middle click pastes the highlighted text
// (the X primary selection) from `highlightedText`, read the same safe way, and the field takes
// no dropped text, which only the toolkit's read serves. Its context menu is built here, in
// Vietnamese.

#include <QLineEdit>
#include <functional>
#include <optional>

class QMenu;

class SearchField : public QLineEdit {
  public:
    explicit SearchField(QWidget* parent = nullptr);

    // The clipboard's text, std::nullopt when there is none or it cannot be read.
    std::function<std::optional<QString>()> clipboardText;
    // The text highlighted anywhere on the desktop, std::nullopt when there is none or it
    // cannot be read; a middle click inserts it.
    std::function<std::optional<QString>()> highlightedText;
    // Whether the clipboard offers text, for the menu's "Dán"; unset counts as true.
    std::function<bool()> clipboardHasText;

    // Inserts the clipboard's text at the cursor, replacing the selected text, as typing
    // would (the field reports it as an edit). Nothing happens without text.
    void pasteText();
    // Inserts the highlighted text at `position` (a character index), as a middle click does:
    // one line, cut to the room left in the field. Nothing happens without text.
    void pasteHighlighted(int position);
    // The context menu for the field's current state; the caller owns it.
    QMenu* makeContextMenu();

  protected:
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
};

// Text as pasted into a one-line field: line breaks and tabs become spaces, and the result is
// cut to `maxLength` UTF-16 code units without splitting a surrogate pair.
QString oneLineText(const QString& text, int maxLength);
