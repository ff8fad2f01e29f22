// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The panel's state inside the controller: its window and the views in it, the timers that
// belong to them, and the rows the list shows. Held by value as `Tarnel::views` and
// `Tarnel::listed`; the methods that use them are the controller's (src/panel). The views
// exist only while the panel is built: they are released some seconds after it hides, and every
// pointer here is then null. Nothing outside src/panel touches them: other subsystems ask the
// panel through the controller's panel functions.

#include <QList>
#include <QPointer>
#include <QtGlobal>

#include "platform/clock.h"
#include "store/memory.h"

class Canvas;
class HistoryTable;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QWidget;
class Shelf;

struct PanelViews {
    QPointer<Shelf> panel;  // the floating window
    QPointer<QLineEdit> search;
    QPointer<QLabel> state;   // the status line under the list
    QPointer<QLabel> hint;    // the keys line
    QPointer<QLabel> empty;   // shown over an empty list
    QPointer<QLabel> detail;  // the selected row's details
    QPointer<QPushButton> save;
    QPointer<QPushButton> copy;
    QPointer<QPushButton> pin;
    QPointer<QPushButton> remove;
    QPointer<QPushButton> keys;  // opens the shortcuts dialog
    QPointer<QCheckBox> ocr;     // "OCR": recognise pictures while the panel is open
    QPointer<HistoryTable> table;
    QPointer<Canvas> canvas;
    QList<QPushButton*> tabs;                // the kind filters, in order
    QPointer<QPushButton> permissionButton;  // asks for a permission the copy needs
    QPointer<QWidget> sheet;                 // the dialog attached to the panel; null when none
    TimerId unload = 0;                      // releases the views some seconds after the panel hid
    TimerId resignCheck = 0;                 // pending confirmation that the panel lost the focus
    TimerId reset = 0;                       // ends a notice on the status line
    TimerId ageTimer = 0;                    // repaints the rows when an age text changes
};

// The rows the list shows, and the filter that chose them.
struct ListedRows {
    QList<ItemRow> rows;
    QList<ItemRow> imageRows;  // the picture rows among them, for the gallery
    qint64 filter = 0;         // the kind tab chosen
    bool reloading = false;    // a reload is replacing the rows (selection signals are its own)
};
