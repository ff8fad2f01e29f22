// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What assistive tools (screen readers, AT-SPI clients) see of the history list. The rows are
// painted, not widgets, so the list describes them itself: a list whose items are the rows,
// each named by its title and described by its kind, source and age, selected when the row
// is; a picture row holds its painted enlarge button, named by that button's tooltip.

class QAccessibleInterface;
class QObject;
class QString;

// The accessible interface of a HistoryTable; null for any other object. Installed as a
// factory once, by the first HistoryTable made.
QAccessibleInterface* historyTableAccessible(const QString& className, QObject* object);
