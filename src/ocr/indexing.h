// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The controller's state for indexing saved pictures by the words in them. While the panel is
// open with "OCR" ticked, the newest picture without recognised text is handed to the
// recogniser on a background thread, one at a time (`reading`); the result comes back
// to the main thread, is stored, and the next picture follows.

#include <QByteArray>
#include <QString>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

#include "ocr/recognizer.h"

class Timers;

class OcrIndexing {
  public:
    OcrIndexing() = default;
    // A run still in flight finishes on its own; its result is dropped.
    ~OcrIndexing();
    OcrIndexing(const OcrIndexing&) = delete;
    OcrIndexing& operator=(const OcrIndexing&) = delete;

    // The recogniser the runs use, set once before the first run: main() sets the worker
    // process of this executable, tests a scripted one. Without one, every run fails.
    std::shared_ptr<Recognizer> recognizer;
    // A run is in flight for the controller (src/ocr/reading.cpp).
    bool reading = false;

    // Recognises `picture` on a background thread: accurately unless the fast mode has taken
    // over, and after an accurate run that failed, once more in the fast mode, which then
    // stays for the life of this object. `done` runs on the main thread, through `timers`,
    // with the words or nullopt, unless this object is gone by then. Main thread only; the
    // caller starts one run at a time.
    void start(Timers& timers, QByteArray picture,
               std::function<void(std::optional<QString>)> done);
    // Blocks until the background part of the last run has handed its result over.
    void wait();
    // True once an accurate run failed: every later run is fast.
    bool fastOnly() const { return shared->fastOnly; }

  private:
    // What the background thread shares with this object; it may outlive the object.
    struct Shared {
        std::atomic<bool> fastOnly{false};
        // Cleared, under the lock, when the object goes: a late result is then not handed
        // over, and the timers, which may be gone too, are not touched.
        std::mutex lock;
        bool alive = true;
    };
    std::shared_ptr<Shared> shared = std::make_shared<Shared>();
    std::thread run;
};
