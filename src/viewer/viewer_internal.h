// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Small helpers shared by the viewer's files.

#include <QRect>
#include <optional>

#include "store/memory.h"

class QWidget;

namespace viewer_detail {

// The same row: both absent, or the same id and change count.
bool sameRow(const std::optional<ItemRow>& a, const std::optional<ItemRow>& b);
// The usable area of the window's screen, or of the primary screen.
QRect visibleFrame(QWidget* window);

}  // namespace viewer_detail
