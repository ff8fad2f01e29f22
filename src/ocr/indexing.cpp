// SPDX-License-Identifier: GPL-3.0-or-later
// The recognition runs of indexing pictures by the words in them, on a background thread.
#include "ocr/indexing.h"

#include <system_error>

#include "platform/clock.h"

OcrIndexing::~OcrIndexing() {
    {
        std::lock_guard<std::mutex> guard(shared->lock);
        shared->alive = false;
    }
    // A worker has a time limit of its own; the thread ends with it, answering no one.
    if (run.joinable()) run.detach();
}

void OcrIndexing::start(Timers& timers, QByteArray picture,
                        std::function<void(std::optional<QString>)> done) {
    wait();
    auto work = [shared = shared, recognizer = recognizer, timers = &timers,
                 picture = std::move(picture), done = done]() mutable {
        std::optional<QString> text;
        if (!recognizer) {
            // Nothing can recognise: every run fails.
        } else if (shared->fastOnly) {
            text = recognizer->recognize(picture, true);
        } else {
            text = recognizer->recognize(picture, false);
            if (!text) {
                shared->fastOnly = true;
                text = recognizer->recognize(picture, true);
            }
        }
        std::lock_guard<std::mutex> guard(shared->lock);
        if (!shared->alive) return;
        timers->runOnMain(0, [shared, text = std::move(text), done = std::move(done)] {
            {
                std::lock_guard<std::mutex> check(shared->lock);
                if (!shared->alive) return;
            }
            done(text);
        });
    };
    try {
        run = std::thread(std::move(work));
    } catch (const std::system_error&) {
        // No thread to be had: the run fails, on the main thread's next turn like any other.
        timers.runOnMain(0, [shared = shared, done = std::move(done)] {
            if (shared->alive) done(std::nullopt);
        });
    }
}

void OcrIndexing::wait() {
    if (run.joinable()) run.join();
}
