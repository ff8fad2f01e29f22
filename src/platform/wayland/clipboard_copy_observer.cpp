#include "platform/wayland/clipboard_copy_observer.h"

#include "platform/key_codes.h"

bool ClipboardCopyObserver::enable() {
    if (!control_.isValid()) return false;
    if (handlerNumber_ != 0) return true;
    handlerNumber_ = control_.addChangeHandler([this](DataControl::Which which, qint64 before) {
        if (which != DataControl::Which::Clipboard || !handler_) return;
        KeyEvent copy;
        copy.keyCode = kKeyCodeC;
        copy.flags = kFlagCommand;
        copy.changeBefore = before;
        handler_(copy);
    });
    return true;
}

void ClipboardCopyObserver::disable() {
    if (handlerNumber_ == 0) return;
    control_.removeChangeHandler(handlerNumber_);
    handlerNumber_ = 0;
}

bool ClipboardMenuObserver::enable() {
    if (!control_.isValid()) return false;
    if (handlerNumber_ != 0) return true;
    handlerNumber_ = control_.addChangeHandler([this](DataControl::Which which, qint64 before) {
        if (which != DataControl::Which::Clipboard || !handler_) return;
        MouseEvent click;
        click.button = MouseButton::Right;
        click.changeBefore = before;
        handler_(click);
    });
    return true;
}

void ClipboardMenuObserver::disable() {
    if (handlerNumber_ == 0) return;
    control_.removeChangeHandler(handlerNumber_);
    handlerNumber_ = 0;
}
