// SPDX-License-Identifier: GPL-3.0-or-later
// Saves that met a busy history (another process held its lock past the main thread's short
// wait), tried again on a thread of their own with a connection of their own, so the main
// thread never waits for the lock. Each one is tried until it is stored or refused, or until
// it is abandoned (its content left the clipboard, or the program quits); its outcome is
// reported once, on the worker thread, for the caller to hand to the main thread.
#pragma once

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

#include "capture/capture.h"
#include "store/memory.h"

class HeldSaves {
  public:
    // How a held save ended: Stored with its row's id, Refused, or Busy when abandoned before
    // the history let it in.
    using Report = std::function<void(quint64 ticket, Commit outcome, qint64 item)>;

    // `connection` is the worker's own (Memory::another()); `report` runs on the worker thread.
    HeldSaves(std::unique_ptr<Memory> connection, Report report);
    // Abandons what is held and waits for the worker to stop; no report is made after it.
    ~HeldSaves();
    HeldSaves(const HeldSaves&) = delete;
    HeldSaves& operator=(const HeldSaves&) = delete;

    // Queues an item; the ticket names it in the report and to abandon().
    quint64 hold(CapturedItem item);
    // The item's content is gone: it is not tried again (an attempt under way ends first).
    void abandon(quint64 ticket);
    // Attempts made so far, each waiting up to kRetryWaitMs for the lock.
    int attempts() const { return tries.load(); }

    static constexpr int kRetryWaitMs = 250;

  private:
    struct Job {
        quint64 ticket = 0;
        CapturedItem item;
        bool abandoned = false;
    };
    void work();

    std::unique_ptr<Memory> store;
    Report report;
    std::mutex lock;
    std::condition_variable wake;
    std::deque<Job> jobs;  // the front one is being tried
    quint64 nextTicket = 1;
    bool stopping = false;
    std::atomic<int> tries{0};
    std::thread worker;
};
