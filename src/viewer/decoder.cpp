// SPDX-License-Identifier: GPL-3.0-or-later
#include "viewer/decoder.h"

#include "store/image.h"

// run() tests stopping_ only between jobs, so the join lasts until a running job has decoded and
// its done has returned; waiting jobs are dropped without a call.
Decoder::~Decoder() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
        waiting_.clear();
    }
    wake_.notify_all();
    if (thread_.joinable()) thread_.join();
}

void Decoder::add(Job job) {
    {
        std::lock_guard lock(mutex_);
        waiting_.push_back(std::move(job));
        if (!thread_.joinable()) thread_ = std::thread([this] { run(); });
    }
    wake_.notify_one();
}

void Decoder::cancelWaiting() {
    std::lock_guard lock(mutex_);
    waiting_.clear();
    // With no job running, run() has nothing to finish and would not signal, so waitIdle() is
    // woken here.
    if (!running_) idle_.notify_all();
}

void Decoder::waitIdle() {
    std::unique_lock lock(mutex_);
    idle_.wait(lock, [this] { return waiting_.empty() && !running_; });
}

void Decoder::run() {
    std::unique_lock lock(mutex_);
    for (;;) {
        wake_.wait(lock, [this] { return stopping_ || !waiting_.empty(); });
        if (stopping_) return;
        Job job = std::move(waiting_.front());
        waiting_.pop_front();
        running_ = true;
        lock.unlock();
        QSize pixels;
        QImage picture = makeThumbnail(job.bytes, job.maxPixelSize, &pixels);
        job.bytes = QByteArray();
        if (job.done) job.done(std::move(picture), pixels);
        // The callback and what it captured are destroyed before running_ clears, so they are gone
        // when waitIdle() returns.
        job = Job();
        lock.lock();
        running_ = false;
        if (waiting_.empty()) idle_.notify_all();
    }
}
