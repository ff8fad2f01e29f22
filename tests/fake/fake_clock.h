// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QList>
#include <map>
#include <mutex>

#include "platform/clock.h"

// A clock that moves only when the test advances it.
class FakeClock : public Clock {
  public:
    double uptimeSeconds() override { return double(uptimeMs_) / 1000.0; }
    double now() override { return wallStart_ + double(uptimeMs_) / 1000.0; }

    qint64 uptimeMs() const { return uptimeMs_; }
    void setWallClock(double secondsSince1970) { wallStart_ = secondsSince1970 - uptimeSeconds(); }
    // Moves time without firing timers; FakeTimers::advance is what tests usually want.
    void move(qint64 ms) { uptimeMs_ += ms; }

  private:
    qint64 uptimeMs_ = 1'000'000;
    double wallStart_ = 1'750'000'000.0;
};

// Timers on virtual time. advance(ms) moves the clock and fires every due timer in order of
// its due time (ties in order of creation), each at its own moment, including timers that the
// actions start. Actions posted with runOnMain from any thread wait in a queue until the next
// advance() or runPending(). Tolerance is recorded, never used: timers fire on time.
class FakeTimers : public Timers {
  public:
    explicit FakeTimers(FakeClock& clock) : clock_(clock) {}

    TimerId start(qint64 intervalMs, bool repeating, qint64 toleranceMs,
                  std::function<void()> action) override;
    void cancel(TimerId id) override;
    bool isActive(TimerId id) override { return timers_.count(id) != 0; }
    void runOnMain(qint64 delayMs, std::function<void()> action) override;

    // Moves time forward by ms, firing what falls due.
    void advance(qint64 ms);
    // Fires what is due now without moving time (posted actions with no delay, 0 ms timers).
    void runPending() { advance(0); }

    int activeCount() const { return int(timers_.size()); }
    // The interval and tolerance a timer was started with; -1 when unknown.
    qint64 intervalOf(TimerId id) const;
    qint64 toleranceOf(TimerId id) const;
    // Milliseconds until the next timer fires; -1 when none.
    qint64 nextDueIn();

  private:
    struct Timer {
        qint64 due = 0;
        qint64 interval = 0;
        qint64 tolerance = 0;
        bool repeating = false;
        quint64 order = 0;
        std::function<void()> action;
    };
    void takePosted();

    FakeClock& clock_;
    std::map<TimerId, Timer> timers_;
    TimerId next_ = 1;
    quint64 order_ = 0;
    std::mutex mutex_;
    QList<std::pair<qint64, std::function<void()>>> posted_;
};
