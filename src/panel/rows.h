// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What the panel asks of a listed row, for the list and for the picture viewer alike.

#include "store/memory.h"

// True for a picture row.
inline bool isImageRow(const ItemRow& row) {
    return row.kind == kImageItem;
}
