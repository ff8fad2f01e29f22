// SPDX-License-Identifier: GPL-3.0-or-later
// Keyboard routing of the panel. Every key pressed in the panel passes through `route` before
// the focused control sees it: arrows move in the list, Tab switches the kind tab, Return
// copies, Esc closes, Ctrl shortcuts act on the item, and printable characters always land
// in the search field.
#include "panel/keyboard.h"

#include <QApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QWindow>

#include "app/tarnel.h"
#include "panel/history_table.h"
#include "panel/rows.h"
#include "panel/search_field.h"
#include "panel/shelf.h"
#include "platform/key_codes.h"
#include "platform/key_event.h"

PreeditWatch::PreeditWatch(QLineEdit* field) : QObject(field) {
    field->installEventFilter(this);
}

bool PreeditWatch::composing(const QLineEdit* field) {
    return field && field->property("composing").toBool();
}

bool PreeditWatch::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::InputMethod)
        watched->setProperty("composing",
                             !static_cast<QInputMethodEvent*>(event)->preeditString().isEmpty());
    else if (event->type() == QEvent::FocusOut)
        watched->setProperty("composing", false);
    return false;
}

namespace {

// The key of a command with Ctrl, by the key pressed rather than the character it types: the
// letter keys come from the platform's key code of the event; other keys, and events made by
// the program (which carry no native code), keep the toolkit's key.
int commandKey(const QKeyEvent* event) {
    const char letter =
        letterForKeyCode(keyCodeOfKeyEvent(event->nativeScanCode(), event->nativeVirtualKey()));
    return letter ? Qt::Key_A + (letter - 'A') : event->key();
}

}  // namespace

bool Tarnel::route(QKeyEvent* event, QWindow* window) {
    if (!views.panel || !views.search || views.sheet || !views.panel->isActiveWindow())
        return false;
    // A pop-up menu over the panel (the field's menu, the tray menu, the options menu) keeps
    // its own keys, although the panel stays the active window meanwhile.
    if (!window || window != views.panel->windowHandle()) return false;
    if (QApplication::activeWindow() != views.panel) return false;
    if (viewer.gallery) return galleryKey(event);
    if (PreeditWatch::composing(views.search)) return false;
    if (navigateList(event)) return true;

    const Qt::KeyboardModifiers mods = event->modifiers();
    const bool ctrl = mods & Qt::ControlModifier;
    const int key = ctrl ? commandKey(event) : event->key();

    // A picture row opens large on Ctrl+Y, or on Space while nothing is searched.
    const std::optional<ItemRow> r = viewer.hovered ? viewer.hovered : selected();
    if (r && isImageRow(*r) &&
        ((key == Qt::Key_Y && ctrl) ||
         (key == Qt::Key_Space && !ctrl && views.search->text().isEmpty()))) {
        if (!event->isAutoRepeat()) {
            if (viewer.hovered) {
                for (qsizetype i = 0; i < listed.rows.size(); ++i)
                    if (listed.rows[i].id == viewer.hovered->id &&
                        listed.rows[i].change == viewer.hovered->change) {
                        selectIndex(i);
                        break;
                    }
            }
            enterGallery();
        }
        return true;
    }

    if (key == Qt::Key_Escape) {
        close();
        return true;
    }
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        choose();
        return true;
    }
    // Delete removes the item whenever it has nothing to delete in the field: the field is
    // empty, or its cursor stands at the end with nothing selected.
    if (key == Qt::Key_Delete &&
        !(mods & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier | Qt::ShiftModifier))) {
        const bool fieldAtEnd = !views.search->hasSelectedText() &&
                                views.search->cursorPosition() == views.search->text().size();
        if (views.search->text().isEmpty() || fieldAtEnd) {
            deleteItem();
            return true;
        }
        return false;
    }

    if (ctrl) {
        switch (key) {
            case Qt::Key_P:
                star();
                return true;
            case Qt::Key_Backspace:
                deleteItem();
                return true;
            case Qt::Key_F:
                views.search->setFocus(Qt::ShortcutFocusReason);
                return true;
            case Qt::Key_C:
                if (views.search->hasSelectedText())
                    views.search->copy();
                else
                    use(false);
                return true;
            case Qt::Key_V:
                // Only into the field being edited; from the list it does nothing.
                if (views.search->hasFocus())
                    static_cast<SearchField*>(views.search.data())->pasteText();
                return true;
            case Qt::Key_A:
                views.search->setFocus(Qt::ShortcutFocusReason);
                views.search->selectAll();
                return true;
            case Qt::Key_W:
                close();
                return true;
            case Qt::Key_Q:
                quit();
                return true;
            default:
                return false;
        }
    }

    // Typing from anywhere in the panel goes to the search field.
    if (views.search->hasFocus()) return false;
    if (mods & Qt::MetaModifier) return false;
    const QString text = event->text();
    if (text.isEmpty()) return false;
    const char16_t first = text.at(0).unicode();
    if (first < 0x20 || first == 0x7F || first >= 0xF700) return false;
    views.search->setFocus(Qt::OtherFocusReason);
    QKeyEvent copy(event->type(), event->key(), event->modifiers(), event->nativeScanCode(),
                   event->nativeVirtualKey(), event->nativeModifiers(), event->text(),
                   event->isAutoRepeat(), ushort(event->count()));
    QApplication::sendEvent(views.search, &copy);
    return true;
}

bool Tarnel::navigateList(QKeyEvent* event) {
    const int key = event->key();
    if (key == Qt::Key_Down || key == Qt::Key_Up) {
        if (!listed.rows.isEmpty()) {
            const qint64 step = key == Qt::Key_Down ? 1 : -1;
            selectIndex(
                std::clamp<qint64>(views.table->selectedRow() + step, 0, listed.rows.size() - 1));
        }
        return true;
    }
    if (key == Qt::Key_Tab || key == Qt::Key_Backtab) {
        const Qt::KeyboardModifiers mods = event->modifiers();
        if (mods & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) return false;
        const qint64 count = views.tabs.size();
        if (count > 0 && !event->isAutoRepeat()) {
            const bool back = key == Qt::Key_Backtab || (mods & Qt::ShiftModifier);
            tab(back ? (count - 1 + listed.filter) % count : (count + 1 + listed.filter) % count);
        }
        return true;
    }
    return false;
}

void Tarnel::tab(qint64 value) {
    listed.filter = value;
    if (!views.table) return;
    views.table->deselectAll();
    reload();
    if (views.search && !views.search->hasFocus()) views.search->setFocus(Qt::TabFocusReason);
}

void Tarnel::searchChanged() {
    if (!views.table) return;
    views.table->deselectAll();
    reload();
}

void Tarnel::selectIndex(qint64 index) {
    if (!views.table || index < 0 || index >= listed.rows.size()) return;
    hoverRow(-1);
    views.table->selectRow(int(index));
    views.table->scrollRowToVisible(int(index));
}
