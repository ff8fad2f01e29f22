// Keyboard routing of the panel. Every key pressed in the panel passes through `route` before
// the focused control sees it: arrows move in the list, Tab switches the kind tab, Return
// copies, Esc closes, Ctrl shortcuts act on the item, and printable characters always land
// in the search field.
#include "panel/keyboard.h"

#include <QApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLineEdit>

#include "app/tarnel.h"
#include "panel/history_table.h"
#include "panel/shelf.h"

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

bool Tarnel::route(QKeyEvent* event) {
    if (!panel || !search || sheet || !panel->isActiveWindow()) return false;
    // A pop-up menu over the panel (the gear button's) keeps its own keys.
    if (QApplication::activePopupWidget()) return false;
    if (QApplication::activeWindow() != panel) return false;
    // The gallery, once it exists, takes every key here.
    if (gallery) return false;
    if (PreeditWatch::composing(search)) return false;
    if (navigateList(event)) return true;

    const int key = event->key();
    const Qt::KeyboardModifiers mods = event->modifiers();
    const bool ctrl = mods & Qt::ControlModifier;

    // A picture row opens large on Ctrl+Y, or on Space while nothing is searched.
    const std::optional<ItemRow> r = hovered ? hovered : selected();
    if (r && isImageRow(*r) &&
        ((key == Qt::Key_Y && ctrl) ||
         (key == Qt::Key_Space && !ctrl && search->text().isEmpty()))) {
        if (!event->isAutoRepeat()) {
            if (hovered) {
                for (qsizetype i = 0; i < rows.size(); ++i)
                    if (rows[i].id == hovered->id && rows[i].change == hovered->change) {
                        selectIndex(i);
                        break;
                    }
            }
            doubleClick();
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

    if (ctrl) {
        switch (key) {
            case Qt::Key_P:
                star();
                return true;
            case Qt::Key_Backspace:
                deleteItem();
                return true;
            case Qt::Key_F:
                search->setFocus(Qt::ShortcutFocusReason);
                return true;
            case Qt::Key_C:
                if (search->hasSelectedText())
                    search->copy();
                else
                    use(false);
                return true;
            case Qt::Key_V:
                // Only into the field being edited; from the list it does nothing.
                if (search->hasFocus()) search->paste();
                return true;
            case Qt::Key_A:
                search->setFocus(Qt::ShortcutFocusReason);
                search->selectAll();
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
    if (search->hasFocus()) return false;
    if (mods & Qt::MetaModifier) return false;
    const QString text = event->text();
    if (text.isEmpty()) return false;
    const char16_t first = text.at(0).unicode();
    if (first < 0x20 || first == 0x7F || first >= 0xF700) return false;
    search->setFocus(Qt::OtherFocusReason);
    QKeyEvent copy(event->type(), event->key(), event->modifiers(), event->nativeScanCode(),
                   event->nativeVirtualKey(), event->nativeModifiers(), event->text(),
                   event->isAutoRepeat(), ushort(event->count()));
    QApplication::sendEvent(search, &copy);
    return true;
}

bool Tarnel::navigateList(QKeyEvent* event) {
    const int key = event->key();
    if (key == Qt::Key_Down || key == Qt::Key_Up) {
        if (!rows.isEmpty()) {
            const qint64 step = key == Qt::Key_Down ? 1 : -1;
            selectIndex(std::clamp<qint64>(table->selectedRow() + step, 0, rows.size() - 1));
        }
        return true;
    }
    if (key == Qt::Key_Tab || key == Qt::Key_Backtab) {
        const Qt::KeyboardModifiers mods = event->modifiers();
        if (mods & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) return false;
        const qint64 count = tabs.size();
        if (count > 0 && !event->isAutoRepeat()) {
            const bool back = key == Qt::Key_Backtab || (mods & Qt::ShiftModifier);
            tab(back ? (count - 1 + filter) % count : (count + 1 + filter) % count);
        }
        return true;
    }
    return false;
}

void Tarnel::tab(qint64 value) {
    filter = value;
    if (!table) return;
    table->deselectAll();
    reload();
    if (search && !search->hasFocus()) search->setFocus(Qt::TabFocusReason);
}

void Tarnel::searchChanged() {
    if (!table) return;
    table->deselectAll();
    reload();
}

void Tarnel::selectIndex(qint64 index) {
    if (!table || index < 0 || index >= rows.size()) return;
    hovered.reset();
    table->setHoveredRow(-1);
    table->selectRow(int(index));
    table->scrollRowToVisible(int(index));
}
