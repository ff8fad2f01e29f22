// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The controller's state for copying from other applications and pasting into them: the copy
// awaited after a copy keystroke, the permission the shared Ctrl+C waits for, the observer of
// the user's own Ctrl+C, and the field a chosen item is pasted into. Held by value in the
// controller; the methods that use them are in src/selection.

#include <QString>
#include <QtGlobal>
#include <memory>
#include <optional>

#include "platform/clock.h"
#include "platform/synthetic_keys.h"
#include "platform/workspace.h"

class AccessibleElement;

// A copy awaited from another application: started by the copy-selection shortcut or by the
// user's own Ctrl+C, settled by the checks that follow it. Held as `Tarnel::pendingCopy`.
struct PendingCopy {
    qint64 copyingPID = 0;           // the process expected to change the clipboard; 0: none
    QString copyingBundle;           // its identifier
    QString copyingName;             // its name, saved as the item's source
    qint64 beforeCopy = 0;           // the clipboard's change count when the copy started
    bool explicitSelection = false;  // started by the copy-selection shortcut
    quint64 copySequence = 0;        // generation; every cancel voids the checks already scheduled
};

// The permission the shared Ctrl+C waits for, and its poll. Held as `Tarnel::permission`.
struct CopyPermission {
    TimerId permissionRetry = 0;  // the poll's repeating timer
    qint64 permissionChecks = 0;  // ticks of the current poll
};

// The observer of the user's own Ctrl+C (src/selection/copy_tap.cpp). Held as `Tarnel::tap`.
struct CopyTap {
    bool listener = false;  // the observer runs
    // Ctrl+C keystrokes this process sent and the observer has not reported yet.
    int ownCopyKeys = 0;
    double ownCopyKeysUntil = 0;
    // The clipboard's change count at the last key-down seen, and when: the application in
    // front may already have copied by the time its Ctrl+C reaches us.
    qint64 changeAtLastKey = 0;
    double lastKeyTime = -1;
};

// Where a chosen item is pasted: the application that was in front when the panel opened and
// the field that had its focus. Held as `Tarnel::pasteTarget`.
struct PasteTarget {
    std::optional<RunningApplication> target;
    std::shared_ptr<AccessibleElement> focus;
    // Where no field of the target can be seen (an application that builds its accessibility
    // tree only for a screen reader, a terminal), Return pastes with these keys; unset when a
    // password field was seen there, or `focus` is set.
    std::optional<Keystroke> pasteKeys;
};

// The browser rules' watch of the clipboard after a context click
// (src/selection/browser.cpp). Held as `Tarnel::chrome`.
// `chromePID` 0 means no watch runs.
struct BrowserWatch {
    bool chromeClicks = false;  // the context-click observer is installed
    TimerId chromeTimer = 0;    // the repeating check of a running watch
    qint64 chromeStart = 0;     // the clipboard's change count at the context click
    qint64 chromePID = 0;       // the browser process watched
    double chromeUntil = 0;     // end of the watch, seconds of uptime
    // Started by a clipboard change rather than a click (Wayland): the process that wrote the
    // clipboard cannot be known, only that the browser was in front.
    bool chromeFromChange = false;
};
