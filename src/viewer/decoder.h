// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The viewer's decoding worker: one thread of its own that decodes one picture at a time,
// downscaled, through the store's image helpers. A job waiting for its turn can be dropped
// (`cancelWaiting`); a job already running finishes, and its caller recognises the stale
// result by the generation counter the job carries. `done` runs on the worker thread and must
// hand the result over to the main thread itself.

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

class Decoder {
  public:
    struct Job {
        QByteArray bytes;
        int maxPixelSize = 0;
        // The picture (null when the bytes are refused) and the full pixel size (0 × 0 then).
        std::function<void(QImage picture, QSize pixels)> done;
    };

    Decoder() = default;
    ~Decoder();
    Decoder(const Decoder&) = delete;
    Decoder& operator=(const Decoder&) = delete;

    // Queues a job behind the one running, if any. The thread starts with the first job.
    void add(Job job);
    // Drops every job that has not started.
    void cancelWaiting();
    // Blocks until no job runs or waits.
    void waitIdle();

  private:
    void run();

    std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable idle_;
    std::deque<Job> waiting_;
    bool running_ = false;
    bool stopping_ = false;
    std::thread thread_;
};
