// SPDX-License-Identifier: GPL-3.0-or-later
#include "shortcuts/shortcut.h"

#include "app/tarnel.h"
#include "platform/key_names.h"
#include "platform/settings.h"

int storedShortcut(Settings& settings, const QString& key, int fallback) {
    const std::optional<qint64> stored = settings.integer(key);
    if (!stored) return fallback;
    const qint64 value = *stored;
    // The range is tested on the 64-bit value, so a huge stored number cannot wrap into a valid
    // one when narrowed to int.
    if (value >= 0 && value <= kLastShortcut) return int(value);
    if (value == kSharedCopyShortcut && fallback == kDefaultSaveShortcut) return int(value);
    return fallback;
}

bool registerHotKey(HotKeys& hotKeys, int value, quint32 id, HotKeyRef* ref) {
    *ref = 0;
    // Must come before the table lookup: 182 / 26 is 7, one past the last row. For 151 the lines
    // below give the letter V and row 5.
    if (value < 0 || value > kLastShortcut) return false;
    const int keyCode = keyCodeForLetter(char('A' + value % 26));
    const quint32 mask = kShortcutModifiers[value / 26].mask;
    return hotKeys.registerHotKey(keyCode, mask, HotKeyId{kHotKeySignature, id}, ref);
}

QString shortcutLabel(int value) {
    // Tested first because 182 lies above kLastShortcut and would otherwise get an empty label.
    if (value == kSharedCopyShortcut) return keyNames(QStringLiteral("⌘C"));
    if (value < 0 || value > kLastShortcut) return {};
    return keyNames(QString::fromUtf8(kShortcutModifiers[value / 26].glyphs) +
                    QChar(u'A' + value % 26));
}
