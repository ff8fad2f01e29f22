// SPDX-License-Identifier: GPL-3.0-or-later
#include "capture/held_saves.h"

HeldSaves::HeldSaves(std::unique_ptr<Memory> connection, Report report)
    : store(std::move(connection)), report(std::move(report)) {
    worker = std::thread([this] { work(); });
}

HeldSaves::~HeldSaves() {
    {
        std::lock_guard guard(lock);
        stopping = true;
    }
    wake.notify_all();
    worker.join();
}

quint64 HeldSaves::hold(CapturedItem item) {
    quint64 ticket = 0;
    {
        std::lock_guard guard(lock);
        ticket = nextTicket++;
        jobs.push_back({ticket, std::move(item), false});
    }
    wake.notify_all();
    return ticket;
}

void HeldSaves::abandon(quint64 ticket) {
    std::lock_guard guard(lock);
    for (Job& job : jobs)
        if (job.ticket == ticket) job.abandoned = true;
}

void HeldSaves::work() {
    std::unique_lock guard(lock);
    for (;;) {
        wake.wait(guard, [this] { return stopping || !jobs.empty(); });
        if (stopping) return;
        const quint64 ticket = jobs.front().ticket;
        const CapturedItem item = jobs.front().item;
        Commit outcome = Commit::Busy;
        qint64 saved = 0;
        // Each attempt waits a quarter of a second for the lock at most, so an abandoned item
        // or a quit is noticed soon.
        while (!stopping && !jobs.front().abandoned && outcome == Commit::Busy) {
            guard.unlock();
            outcome = store ? store->commit(item.data, item.kind, item.title, item.format,
                                            item.source, kRetryWaitMs)
                            : Commit::Refused;
            saved = outcome == Commit::Stored ? store->lastSaved() : 0;
            ++tries;
            guard.lock();
        }
        if (stopping) return;
        jobs.pop_front();
        guard.unlock();
        if (store) store->releaseCache();
        report(ticket, outcome, saved);
        guard.lock();
    }
}
