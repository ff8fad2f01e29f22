// SPDX-License-Identifier: GPL-3.0-or-later
// Registering the three global shortcuts, and the status records and tooltip that tell the
// rest of the application which of them are live.
#include "app/tarnel.h"
#include "platform/accessibility.h"
#include "platform/key_observer.h"
#include "platform/settings.h"
#include "platform/status_item.h"
#include "shortcuts/shortcut.h"

void Tarnel::configure() {
    cancelCopy();

    for (HotKeyRef* ref : {&showRef, &saveRef, &selectionRef}) {
        if (*ref) sys.hotKeys.unregisterHotKey(*ref);
        *ref = 0;
    }
    if (listener) stopCopyTap();
    listener = false;

    showKey = storedShortcut(sys.settings, defaults::showKey, kDefaultShowShortcut);
    saveKey = storedShortcut(sys.settings, defaults::saveKey, kDefaultSaveShortcut);
    hotShow = registerHotKey(sys.hotKeys, showKey, kShowHotKey, &showRef);

    if (saveKey == kSharedCopyShortcut) {
        // The user's own Ctrl+C saves while its observer runs; otherwise Super+Alt+C stands in
        // and the stored choice is kept for when the permission arrives.
        listener = sys.keyObserver.permitted() && startCopyTap();
        if (listener) {
            hotSave = true;
        } else {
            saveKey = kDefaultSaveShortcut;
            hotSave = registerHotKey(sys.hotKeys, saveKey, kSaveHotKey, &saveRef);
        }
    } else {
        hotSave = registerHotKey(sys.hotKeys, saveKey, kSaveHotKey, &saveRef);
    }

    // Super+Alt+C stays reserved for the shared Ctrl+C's fallback, so the copy-selection
    // shortcut is registered only when all three differ.
    selectionKey = storedShortcut(sys.settings, defaults::selectionKey, kDefaultSelectionShortcut);
    const int effectiveSave = saveKey == kSharedCopyShortcut ? kDefaultSaveShortcut : saveKey;
    if (selectionKey != effectiveSave && selectionKey != showKey && showKey != effectiveSave)
        hotSelection = registerHotKey(sys.hotKeys, selectionKey, kSelectionHotKey, &selectionRef);
    else
        hotSelection = false;

    sys.settings.setBoolean(defaults::selectionRegistered, hotSelection);
    sys.settings.setBoolean(defaults::historyRegistered, hotShow);
    sys.settings.setBoolean(defaults::selectionAccessAtLaunch, sys.accessibility.isProcessTrusted());
    sys.settings.setBoolean(defaults::commandCActive, listener);

    const QString none = QStringLiteral("—");
    statusToolTip =
        QStringLiteral("Tarnel   •   Mở %1   •   Lưu %2")
            .arg(hotShow ? shortcutLabel(showKey) : none, hotSave ? shortcutLabel(saveKey) : none);
    sys.statusItem.setToolTip(statusToolTip);
    refreshStatus();
}
