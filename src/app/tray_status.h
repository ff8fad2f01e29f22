// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The tray item's state: the tooltip it shows at rest, the symbols drawn for it, and the flash
// that shows an outcome for a moment. Held by value as `Tarnel::tray`.

#include <QHash>
#include <QIcon>
#include <QString>

#include "platform/clock.h"

struct TrayStatus {
    QString statusToolTip;  // the tooltip `configure` set, restored after a flash
    // Each symbol is drawn once: a new picture on every flash would leave one more scaled copy
    // of it in Qt's pixmap cache each time.
    QHash<QString, QIcon> statusSymbols;
    TimerId flash = 0;  // ends the symbol that shows an outcome
};
