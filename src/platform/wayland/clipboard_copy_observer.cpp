// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/wayland/clipboard_copy_observer.h"

#include "platform/key_codes.h"

// Turns each clipboard change into a made-up Ctrl+C or right click carrying the count from before
// it, through a callback that enable() installs on the data-control connection.
bool ClipboardChanges::start(std::function<void(qint64 before)> report) {
    if (!control_.isValid()) return false;
    // Without this, a second start would lose the first handler's number and leave it installed,
    // reporting each change twice.
    stop();
    number_ = control_.addChangeHandler(
        [report = std::move(report)](DataControl::Which which, qint64 before) {
            if (which == DataControl::Which::Clipboard) report(before);
        });
    return true;
}

void ClipboardChanges::stop() {
    if (number_ == 0) return;
    control_.removeChangeHandler(number_);
    number_ = 0;
}

bool ClipboardCopyObserver::enable() {
    return changes_.start([this](qint64 before) {
        // Looked up at each change, so setHandler() may come after enable(); until then changes
        // are dropped.
        if (!handler_) return;
        KeyEvent copy;
        copy.keyCode = kKeyCodeC;
        copy.flags = kFlagCommand;
        copy.changeBefore = before;
        handler_(copy);
    });
}

bool ClipboardMenuObserver::enable() {
    return changes_.start([this](qint64 before) {
        if (!handler_) return;
        MouseEvent click;
        click.button = MouseButton::Right;
        click.changeBefore = before;
        handler_(click);
    });
}
