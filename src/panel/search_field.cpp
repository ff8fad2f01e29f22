// SPDX-License-Identifier: GPL-3.0-or-later
#include "panel/search_field.h"

#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenu>

#include "platform/key_names.h"

// Pasted text reaches the field only after being flattened to one line and cut to the room left.
// Key presses and the menu lead to pasteText, while a middle click is swallowed on press and
// pasted on release through pasteHighlighted. Both ask a callback for the text and hand the result
// to QLineEdit's insert, so undo and edit signals work as for typing.
QString oneLineText(const QString& text, int maxLength) {
    QString line = text;
    for (QChar& c : line)
        if (c == u'\n' || c == u'\r' || c == u'\t' || c == QChar::LineSeparator ||
            c == QChar::ParagraphSeparator)
            c = u' ';
    // A negative maxLength means no limit.
    if (maxLength >= 0 && line.size() > maxLength) {
        qsizetype cut = maxLength;
        // With "ab" followed by an emoji (4 code units) and a limit of 3, index 2 holds the high
        // surrogate, so the cut moves back to 2 and "ab" remains.
        if (cut > 0 && line.at(cut - 1).isHighSurrogate()) --cut;
        line.truncate(cut);
    }
    return line;
}

SearchField::SearchField(QWidget* parent) : QLineEdit(parent) {
    setAcceptDrops(false);
}

void SearchField::pasteText() {
    if (isReadOnly() || !clipboardText) return;
    const std::optional<QString> text = clipboardText();
    if (!text || text->isEmpty()) return;
    // insert replaces the selection, so its length counts as room: a limit of 10 with 8
    // characters, 3 of them selected, leaves 5.
    const int room = maxLength() - int(this->text().size()) + int(selectedText().size());
    const QString line = oneLineText(*text, std::max(0, room));
    // Inserting an empty string would still delete the selection.
    if (!line.isEmpty()) insert(line);
}

void SearchField::pasteHighlighted(int position) {
    if (isReadOnly() || !highlightedText) return;
    const std::optional<QString> text = highlightedText();
    if (!text || text->isEmpty()) return;
    // The text goes where the pointer is; what is selected in the field stays.
    deselect();
    setCursorPosition(position);
    const int room = maxLength() - int(this->text().size());
    const QString line = oneLineText(*text, std::max(0, room));
    if (!line.isEmpty()) insert(line);
}

QMenu* SearchField::makeContextMenu() {
    auto* menu = new QMenu(this);
    const bool editable = !isReadOnly();
    // Text hidden by the echo mode can't be cut or copied, though it can still be deleted below.
    const bool selection = hasSelectedText() && echoMode() == Normal;
    auto add = [menu](const char* title, const char* keys, bool enabled, auto action) {
        QString text = QString::fromUtf8(title);
        // QMenu shows what follows a tab in its shortcut column.
        if (keys) text += u'\t' + keyNames(QString::fromUtf8(keys));
        QAction* item = menu->addAction(text, action);
        item->setEnabled(enabled);
        return item;
    };
    add("Hoàn tác", "⌘Z", editable && isUndoAvailable(), [this] { undo(); });
    add("Làm lại", "⇧⌘Z", editable && isRedoAvailable(), [this] { redo(); });
    menu->addSeparator();
    add("Cắt", "⌘X", editable && selection, [this] { cut(); });
    add("Sao chép", "⌘C", selection, [this] { copy(); });
    add("Dán", "⌘V", editable && (!clipboardHasText || clipboardHasText()),
        [this] { pasteText(); });
    add("Xóa", nullptr, editable && hasSelectedText(), [this] { del(); });
    menu->addSeparator();
    add("Chọn tất cả", "⌘A", !text().isEmpty(), [this] { selectAll(); });
    return menu;
}

void SearchField::keyPressEvent(QKeyEvent* event) {
    // Matched before the base class sees the key, which would otherwise paste through the
    // toolkit's clipboard read.
    if (event == QKeySequence::Paste) {
        pasteText();
        event->accept();
        return;
    }
    QLineEdit::keyPressEvent(event);
}

void SearchField::contextMenuEvent(QContextMenuEvent* event) {
    QMenu* menu = makeContextMenu();
    // popup returns at once, so the menu has to delete itself when it closes.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(event->globalPos());
    event->accept();
}

void SearchField::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::MiddleButton) {
        event->accept();
        return;
    }
    QLineEdit::mousePressEvent(event);
}

void SearchField::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::MiddleButton) {
        event->accept();
        pasteHighlighted(cursorPositionAt(event->position().toPoint()));
        return;
    }
    QLineEdit::mouseReleaseEvent(event);
}
