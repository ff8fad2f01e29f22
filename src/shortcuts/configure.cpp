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

    for (HotKeyRef* ref : {&registered.showRef, &registered.saveRef, &registered.selectionRef}) {
        if (*ref) sys.hotKeys.unregisterHotKey(*ref);
        *ref = 0;
    }
    if (tap.listener) stopCopyTap();
    tap.listener = false;

    registered.showKey = storedShortcut(sys.settings, defaults::showKey, kDefaultShowShortcut);
    registered.saveKey = storedShortcut(sys.settings, defaults::saveKey, kDefaultSaveShortcut);
    registered.hotShow =
        registerHotKey(sys.hotKeys, registered.showKey, kShowHotKey, &registered.showRef);

    if (registered.saveKey == kSharedCopyShortcut) {
        // The user's own Ctrl+C saves while its observer runs; otherwise Super+Alt+C stands in
        // and the stored choice is kept for when the permission arrives.
        tap.listener = sys.keyObserver.permitted() && startCopyTap();
        if (tap.listener) {
            registered.hotSave = true;
        } else {
            registered.saveKey = kDefaultSaveShortcut;
            registered.hotSave =
                registerHotKey(sys.hotKeys, registered.saveKey, kSaveHotKey, &registered.saveRef);
        }
    } else {
        registered.hotSave =
            registerHotKey(sys.hotKeys, registered.saveKey, kSaveHotKey, &registered.saveRef);
    }

    // Super+Alt+C stays reserved for the shared Ctrl+C's fallback, so the copy-selection
    // shortcut is registered only when all three differ.
    registered.selectionKey =
        storedShortcut(sys.settings, defaults::selectionKey, kDefaultSelectionShortcut);
    const int effectiveSave =
        registered.saveKey == kSharedCopyShortcut ? kDefaultSaveShortcut : registered.saveKey;
    if (registered.selectionKey != effectiveSave && registered.selectionKey != registered.showKey &&
        registered.showKey != effectiveSave)
        registered.hotSelection = registerHotKey(sys.hotKeys, registered.selectionKey,
                                                 kSelectionHotKey, &registered.selectionRef);
    else
        registered.hotSelection = false;

    sys.settings.setBoolean(defaults::selectionRegistered, registered.hotSelection);
    sys.settings.setBoolean(defaults::historyRegistered, registered.hotShow);
    sys.settings.setBoolean(defaults::selectionAccessAtLaunch,
                            sys.accessibility.isProcessTrusted());
    sys.settings.setBoolean(defaults::commandCActive, tap.listener);

    const QString none = QStringLiteral("—");
    tray.statusToolTip = QStringLiteral("Tarnel   •   Mở %1   •   Lưu %2")
                             .arg(registered.hotShow ? shortcutLabel(registered.showKey) : none,
                                  registered.hotSave ? shortcutLabel(registered.saveKey) : none);
    sys.statusItem.setToolTip(tray.statusToolTip);
    refreshStatus();
}
