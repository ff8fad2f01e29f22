// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QtGlobal>
#include <functional>

// Time: monotonic uptime for durations and deadlines, wall-clock for stored times.
// Thread-safe.
class Clock {
  public:
    virtual ~Clock() = default;

    // Seconds since an arbitrary fixed point (system boot); never goes back.
    virtual double uptimeSeconds() = 0;

    // Wall-clock time, seconds since 1970.
    virtual double now() = 0;
};

// Identifies a started timer. 0 is never a valid id.
using TimerId = quint64;

// Timers delivered on the main thread.
class Timers {
  public:
    virtual ~Timers() = default;

    // Starts a timer that calls action after intervalMs, once or every intervalMs.
    // toleranceMs lets the platform fire up to that much late to save wake-ups.
    // Main thread only. Never fails for intervalMs >= 0 (negative counts as 0).
    virtual TimerId start(qint64 intervalMs, bool repeating, qint64 toleranceMs,
                          std::function<void()> action) = 0;

    // Stops a timer; its action is not called again. Unknown or finished ids are ignored.
    // Called from inside its own action, a repeating timer stops too. Main thread only.
    virtual void cancel(TimerId id) = 0;

    // True while the timer can still fire. Main thread only.
    virtual bool isActive(TimerId id) = 0;

    // Runs action on the main thread after delayMs (0: at the next turn of the main loop).
    // Any thread may call it: this is how background work hands its result back.
    // Not cancellable; a stale action should check a generation counter.
    virtual void runOnMain(qint64 delayMs, std::function<void()> action) = 0;
};
