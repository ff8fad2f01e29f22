// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QHash>
#include <QObject>

#include "platform/clock.h"

class QTimer;

// Uptime from CLOCK_MONOTONIC, wall-clock from the system clock.
class SystemClock : public Clock {
  public:
    double uptimeSeconds() override;
    double now() override;
};

// Timers on QTimer in the main thread's event loop. A tolerance of at least 5% of the
// interval lets Qt coalesce the timer (a coarse timer); otherwise it is precise.
// Needs a QCoreApplication.
class QtTimers : public Timers {
  public:
    QtTimers();
    ~QtTimers() override;

    TimerId start(qint64 intervalMs, bool repeating, qint64 toleranceMs,
                  std::function<void()> action) override;
    void cancel(TimerId id) override;
    bool isActive(TimerId id) override;
    void runOnMain(qint64 delayMs, std::function<void()> action) override;

  private:
    QObject context_;
    QHash<TimerId, QTimer*> timers_;
    TimerId next_ = 1;
};
