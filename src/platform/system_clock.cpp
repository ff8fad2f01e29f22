// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/system_clock.h"

#include <time.h>
#include <QCoreApplication>
#include <QDateTime>
#include <QTimer>

double SystemClock::uptimeSeconds() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) / 1e9;
}

double SystemClock::now() {
    return double(QDateTime::currentMSecsSinceEpoch()) / 1000.0;
}

QtTimers::QtTimers() = default;

QtTimers::~QtTimers() {
    for (QTimer* timer : std::as_const(timers_)) delete timer;
}

TimerId QtTimers::start(qint64 intervalMs, bool repeating, qint64 toleranceMs,
                        std::function<void()> action) {
    const TimerId id = next_++;
    auto* timer = new QTimer;
    const qint64 interval = std::clamp<qint64>(intervalMs, 0, std::numeric_limits<int>::max());
    timer->setInterval(int(interval));
    timer->setSingleShot(!repeating);
    timer->setTimerType(toleranceMs * 20 >= interval && toleranceMs > 0 ? Qt::CoarseTimer
                                                                        : Qt::PreciseTimer);
    QObject::connect(timer, &QTimer::timeout, &context_, [this, id, repeating, action] {
        if (!repeating) {
            // A finished one-shot timer is gone before its action runs, so the action may
            // start a new timer under a new id and isActive() is false for this one.
            if (QTimer* t = timers_.take(id)) t->deleteLater();
        }
        action();
    });
    timers_.insert(id, timer);
    timer->start();
    return id;
}

void QtTimers::cancel(TimerId id) {
    if (QTimer* timer = timers_.take(id)) {
        timer->stop();
        timer->deleteLater();
    }
}

bool QtTimers::isActive(TimerId id) {
    return timers_.contains(id);
}

void QtTimers::runOnMain(qint64 delayMs, std::function<void()> action) {
    QCoreApplication* app = QCoreApplication::instance();
    if (!app) return;
    const int delay = int(std::clamp<qint64>(delayMs, 0, std::numeric_limits<int>::max()));
    // Queued to the main thread first, so that the timer lives in the main thread whichever
    // thread asked.
    QMetaObject::invokeMethod(
        app, [delay, action = std::move(action)] { QTimer::singleShot(delay, action); },
        Qt::QueuedConnection);
}
