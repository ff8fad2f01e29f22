// SPDX-License-Identifier: GPL-3.0-or-later
// The controller's state for the saves it finishes after the capture: the icons of pictures
// being made off the main thread, the saves held back by a busy history, and the decoder's
// loading ahead of the first picture.
#pragma once

#include <functional>
#include <memory>

#include <QByteArray>
#include <QHash>
#include <QSet>

#include "platform/clock.h"

class HeldSaves;

// One save held back, as the main thread keeps it.
struct HeldSave {
    std::function<bool()> current;       // its content is still on its clipboard
    std::function<void(qint64)> landed;  // what a stored save does with the row's id
    bool manual = false;                 // the user asked for it: a success is told too
    bool picture = false;                // its icon is made once stored
    QByteArray bytes;                    // the picture's bytes
};

struct SavesInFlight {
    SavesInFlight();
    ~SavesInFlight();
    SavesInFlight(const SavesInFlight&) = delete;
    SavesInFlight& operator=(const SavesInFlight&) = delete;

    QSet<qint64> icons;                // picture rows whose icon is being made or written
    std::unique_ptr<HeldSaves> held;   // the worker, from the first save held back
    QHash<quint64, HeldSave> waiting;  // by the worker's ticket
    TimerId heldWatch = 0;             // checks the held contents are still on their clipboard
    TimerId warmup = 0;                // the decoder's loading after launch
};
