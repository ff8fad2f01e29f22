// SPDX-License-Identifier: GPL-3.0-or-later
#include "fake/fake_clock.h"

// Runs timers on virtual time: start() files each timer under a fresh id with an absolute due
// time, and advance() repeatedly picks the earliest one, moves the shared clock to it and runs its
// action. Posted actions wait in a mutex-guarded queue until advance() or nextDueIn() turns them
// into one-shot timers. Only that queue is locked, so the timer map and the clock belong to a
// single thread.
TimerId FakeTimers::start(qint64 intervalMs, bool repeating, qint64 toleranceMs,
                          std::function<void()> action) {
    const qint64 interval = std::max<qint64>(0, intervalMs);
    const TimerId id = next_++;
    timers_[id] = Timer{clock_.uptimeMs() + interval,
                        interval,
                        toleranceMs,
                        repeating,
                        order_++,
                        std::move(action)};
    return id;
}

void FakeTimers::cancel(TimerId id) {
    timers_.erase(id);
}

void FakeTimers::runOnMain(qint64 delayMs, std::function<void()> action) {
    std::lock_guard<std::mutex> lock(mutex_);
    posted_.append({std::max<qint64>(0, delayMs), std::move(action)});
}

void FakeTimers::takePosted() {
    QList<std::pair<qint64, std::function<void()>>> posted;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        posted.swap(posted_);
    }
    // The lock is already released here, and a posted delay counts from this moment on the virtual
    // clock, not from the runOnMain() call.
    for (auto& [delay, action] : posted) start(delay, false, 0, std::move(action));
}

void FakeTimers::advance(qint64 ms) {
    const qint64 end = clock_.uptimeMs() + std::max<qint64>(0, ms);
    for (;;) {
        takePosted();
        auto due = timers_.end();
        for (auto it = timers_.begin(); it != timers_.end(); ++it) {
            if (it->second.due > end) continue;
            if (due == timers_.end() || it->second.due < due->second.due ||
                (it->second.due == due->second.due && it->second.order < due->second.order)) {
                due = it;
            }
        }
        if (due == timers_.end()) break;
        const TimerId id = due->first;
        clock_.move(due->second.due - clock_.uptimeMs());
        // Copied out because the entry may be erased below, and because the action may cancel its
        // own timer while it runs.
        std::function<void()> action = due->second.action;
        if (due->second.repeating) {
            // A zero interval would fire forever within one advance; count it as 1 ms.
            due->second.due += std::max<qint64>(1, due->second.interval);
            due->second.order = order_++;
        } else {
            timers_.erase(due);
        }
        (void)id;
        action();
    }
    // Covers the rest after the last firing: with a repeating 10 ms timer, advance(25) fires at 10
    // and 20, then moves 5 ms.
    clock_.move(end - clock_.uptimeMs());
}

qint64 FakeTimers::intervalOf(TimerId id) const {
    auto it = timers_.find(id);
    return it == timers_.end() ? -1 : it->second.interval;
}

qint64 FakeTimers::toleranceOf(TimerId id) const {
    auto it = timers_.find(id);
    return it == timers_.end() ? -1 : it->second.tolerance;
}

qint64 FakeTimers::nextDueIn() {
    takePosted();
    qint64 best = -1;
    for (const auto& [id, timer] : timers_) {
        const qint64 in = timer.due - clock_.uptimeMs();
        if (best < 0 || in < best) best = in;
    }
    return best;
}
