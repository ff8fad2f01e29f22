// SPDX-License-Identifier: GPL-3.0-or-later
// Terminals, which take neither of the usual keystrokes: Ctrl+C interrupts the command that
// runs there and Ctrl+V is no paste. Copying from one reads the text highlighted in it (the
// primary selection) and nothing else; pasting into one uses its own paste keys.
#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

#include "platform/synthetic_keys.h"
#include "platform/workspace.h"

struct PlatformServices;

enum class TerminalKind {
    None,      // not a terminal
    Terminal,  // pastes the clipboard with Ctrl+Shift+V
    Xterm,     // xterm and its kin: Shift+Insert pastes the highlighted text
};

// A terminal by its window's class names (any case) or by the role of its focused element
// ("terminal", as accessibility names a terminal's screen, which every VTE terminal has).
TerminalKind terminalKind(const QStringList& windowClasses, const QString& focusedRole);

// What accessibility tells of the element focused in an application: its role, and whether it
// is a password field. Both empty when the application, or the service, does not tell.
struct FocusedElement {
    bool seen = false;
    bool secure = false;
    QString role;
};
FocusedElement focusedElementOf(PlatformServices& sys, qint64 pid);

// The keystroke that pastes the clipboard into app when no field of it can be seen: Ctrl+V,
// a terminal's Ctrl+Shift+V, or xterm's Shift+Insert (the caller then puts the item on the
// primary selection too). std::nullopt when a password field is seen focused there.
std::optional<Keystroke> keyPasteFor(PlatformServices& sys, const RunningApplication& app);

// The paste by keys into app, once its window is back in front: nothing is sent, and fallback
// runs, when the application has quit or is no longer in front, may not be pasted into, shows
// a password field, another application holds the keyboard, the clipboard is no longer the one
// written for the paste (`change`), or the keys cannot be sent.
void pasteWithKeys(PlatformServices& sys, const RunningApplication& app, Keystroke keystroke,
                   qint64 change, const std::function<void()>& fallback);
