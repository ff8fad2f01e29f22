// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What the list says when it is empty, as a plain function of the shortcuts in place, and
// where an item stands in it.

#include <QList>
#include <QString>

#include "store/memory.h"

struct EmptyState {
    QString headline;
    QString detail;
};

// Under a kind tab or with search text: no match. Under "Tất cả" with no search text: how to
// save things with the shortcuts that really work (the shared Ctrl+C observer first, then the
// copy-selection shortcut with the save shortcut or the Save button, else the Save button).
EmptyState emptyState(qint64 filter, bool searching, bool listener, bool hotSelection, bool hotSave,
                      int selectionKey, int saveKey);

// The index of the row listing the stored item `id` (never the live row), -1 when none.
qsizetype rowIndexOf(const QList<ItemRow>& rows, qint64 id);
