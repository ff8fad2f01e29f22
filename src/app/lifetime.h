// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The running copy's own state: how a second start reaches it, and the history's upkeep. Held
// by value as `Tarnel::life`; set at launch (src/app/launch.cpp).

#include <QString>
#include <memory>

#include "app/reopen_port.h"
#include "platform/clock.h"

struct Lifetime {
    std::unique_ptr<ReopenPort> reopenPort;  // a second launch asks this copy to reopen
    // Why a second launch could not reach the running copy; empty when it did, or when this
    // copy runs.
    QString reopenFailure;
    TimerId maintenance = 0;  // purges old items and releases the caches
};
