// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/wayland/wayland_connection.h"

#include <poll.h>
#include <wayland-client.h>
#include <QDeadlineTimer>
#include <QSocketNotifier>
#include <algorithm>
#include <cerrno>

// Runs a Wayland connection of its own and reports its loss once. The constructor connects and
// hands the announced globals to the handler during a bounded round trip; later events come in
// through roundTrip(), which blocks up to syncMs_, or through the notifier that watch() installs.
// A failure ends in fail(), which sets broken_, retires the notifier and calls the broken handler.
// A break during construction comes before a handler can be set, so callers need isValid() to
// learn of it.
WaylandConnection::WaylandConnection(GlobalHandler onGlobal, int syncMs)
    : onGlobal_(std::move(onGlobal)), syncMs_(syncMs) {
    display_ = wl_display_connect(nullptr);
    if (!display_) return;
    // libwayland keeps the pointer to this table, so it must outlive the constructor; data tells
    // the connections apart.
    static const wl_registry_listener listener{
        [](void* data, wl_registry* registry, uint32_t name, const char* interface,
           uint32_t version) {
            auto* self = static_cast<WaylandConnection*>(data);
            if (self->onGlobal_) self->onGlobal_(registry, name, interface, version);
        },
        [](void*, wl_registry*, uint32_t) {}};
    registry_ = wl_display_get_registry(display_);
    wl_registry_add_listener(registry_, &listener, this);
    // With syncMs 300 this waits up to 3000 ms, with 5000 up to 5000. A timeout alone leaves the
    // connection valid, with the globals received so far.
    roundTripWithin(display_, std::max(syncMs_, kFirstAnswerMs));
    if (wl_display_get_error(display_)) fail();
}

WaylandConnection::~WaylandConnection() {
    // The notifier watches the display's descriptor, so it goes before the disconnect closes it.
    notifier_.reset();
    if (registry_) wl_registry_destroy(registry_);
    if (display_) {
        wl_display_flush(display_);
        wl_display_disconnect(display_);
    }
}

bool roundTripWithin(wl_display* display, int waitMs) {
    bool done = false;
    static const wl_callback_listener doneListener{[](void* data, wl_callback* callback, uint32_t) {
        *static_cast<bool*>(data) = true;
        wl_callback_destroy(callback);
    }};
    // The compositor handles requests in order, so once this callback fires, the events sent
    // before it have been dispatched too.
    wl_callback* callback = wl_display_sync(display);
    // The callback writes to done on this stack frame and must not outlive the call: the listener
    // destroys it on arrival, the end of the function otherwise.
    wl_callback_add_listener(callback, &doneListener, &done);
    const QDeadlineTimer deadline(waitMs);
    while (!done) {
        if (wl_display_dispatch_pending(display) < 0) break;
        // The dispatch may just have run the callback; polling again could then wait out the
        // deadline for nothing.
        if (done) break;
        // Nonzero means events are already queued and must be dispatched first. After zero, each
        // path has to read or cancel, or other readers of this display would stay blocked.
        if (wl_display_prepare_read(display) != 0) continue;
        wl_display_flush(display);
        pollfd ready{wl_display_get_fd(display), POLLIN, 0};
        // Each turn waits only for the time left, so a signal (EINTR) does not extend the
        // deadline.
        const int polled = ::poll(&ready, 1, int(deadline.remainingTime()));
        if (polled > 0) {
            if (wl_display_read_events(display) < 0) break;
        } else {
            wl_display_cancel_read(display);
            if (polled == 0 || errno != EINTR) break;
        }
    }
    // A late answer to a destroyed callback is dropped by the library.
    if (!done) wl_callback_destroy(callback);
    return done;
}

bool WaylandConnection::roundTrip() {
    if (!isValid()) return false;
    const bool done = roundTripWithin(display_, syncMs_);
    if (wl_display_get_error(display_)) fail();
    return done && isValid();
}

void WaylandConnection::watch() {
    if (!isValid() || notifier_) return;
    notifier_ =
        std::make_unique<QSocketNotifier>(wl_display_get_fd(display_), QSocketNotifier::Read);
    QObject::connect(notifier_.get(), &QSocketNotifier::activated, notifier_.get(),
                     [this] { dispatch(); });
}

bool WaylandConnection::flush() {
    if (!isValid()) return false;
    // EAGAIN means the socket's buffer is full: the rest stays queued for a later flush and the
    // connection still counts as whole.
    if (wl_display_flush(display_) < 0 && errno != EAGAIN) fail();
    return isValid();
}

void WaylandConnection::dispatch() {
    if (!isValid()) return;
    // The notifier said the socket is readable: this read does not block.
    if (wl_display_prepare_read(display_) == 0 && wl_display_read_events(display_) < 0) {
        fail();
        return;
    }
    if (wl_display_dispatch_pending(display_) < 0) {
        fail();
        return;
    }
    // Sends the requests that the event handlers queued.
    flush();
}

void WaylandConnection::fail() {
    if (broken_) return;
    // Set before the handler runs, so that a call back into this object finds isValid() false and
    // no second report follows.
    broken_ = true;
    if (notifier_) {
        // The notifier may be the one calling now.
        notifier_->setEnabled(false);
        notifier_.release()->deleteLater();
    }
    if (onBroken_) onBroken_();
}
