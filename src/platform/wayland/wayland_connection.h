// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <functional>
#include <memory>

class QSocketNotifier;
struct wl_display;
struct wl_registry;

// Sends what is queued on `display` and dispatches every event the compositor sent before now,
// waiting at most `waitMs`. False when the answer did not come in time or the connection broke.
bool roundTripWithin(wl_display* display, int waitMs);

// The longest wait for the compositor's first answer to a new connection. It may come late:
// KWin reads the whole executable of a client that connects before it answers (about 12 ms per
// MB, half a second for a build with its debugging information).
inline constexpr int kFirstAnswerMs = 3000;

// A Wayland connection of the platform layer's own, to the display of WAYLAND_DISPLAY, whose
// events are dispatched on the main thread by a socket notifier: a blocking wait of Qt's never
// holds them up, nor the other way round, whatever platform Qt runs on.
// Main thread only.
class WaylandConnection {
  public:
    // Called once for every global the compositor announces, during the first round trip.
    using GlobalHandler =
        std::function<void(wl_registry*, uint32_t name, const char* interface, uint32_t version)>;

    // Connects and takes in the compositor's globals; syncMs bounds every wait on it.
    WaylandConnection(GlobalHandler onGlobal, int syncMs = 300);
    ~WaylandConnection();
    WaylandConnection(const WaylandConnection&) = delete;
    WaylandConnection& operator=(const WaylandConnection&) = delete;

    // False without a display, or once the connection broke.
    bool isValid() const { return display_ != nullptr && !broken_; }
    wl_display* display() const { return display_; }

    // Sends what is queued and takes in every event the compositor sent before now, waiting
    // syncMs at most: false when it did not answer in time or the connection broke.
    bool roundTrip();
    // Starts dispatching events as they come, from the event loop.
    void watch();
    // Called once when the connection breaks (the compositor ended or refused us).
    void setBrokenHandler(std::function<void()> handler) { onBroken_ = std::move(handler); }
    // Sends what is queued; false when the connection broke.
    bool flush();

  private:
    void dispatch();
    void fail();

    GlobalHandler onGlobal_;
    int syncMs_;
    wl_display* display_ = nullptr;
    wl_registry* registry_ = nullptr;
    std::unique_ptr<QSocketNotifier> notifier_;
    std::function<void()> onBroken_;
    bool broken_ = false;
};
