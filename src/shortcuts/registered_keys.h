// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The three global shortcuts as they stand: the key chosen for each (0: none), whether it is
// registered with the desktop, and the desktop's reference to it. Held by value as
// `Tarnel::registered`; set by the controller's `configure` (src/shortcuts/configure.cpp).

#include "platform/hot_keys.h"

struct RegisteredKeys {
    int showKey = 0;       // opens the panel
    int saveKey = 0;       // saves the clipboard (kSharedCopyShortcut: the user's own Ctrl+C)
    int selectionKey = 0;  // copies and saves the highlighted text
    bool hotShow = false;
    bool hotSave = false;
    bool hotSelection = false;
    HotKeyRef showRef = 0;
    HotKeyRef saveRef = 0;
    HotKeyRef selectionRef = 0;
};
