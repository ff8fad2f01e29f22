// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPair>
#include <QString>
#include <QStringList>
#include <array>
#include <deque>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <optional>

#include "platform/clipboard_channel.h"
#include "platform/pasteboard.h"
#include "platform/wayland/pipe_transfer.h"

class QSocketNotifier;
struct wl_display;
struct wl_registry;
struct wl_seat;
struct zwlr_data_control_manager_v1;
struct zwlr_data_control_device_v1;
struct zwlr_data_control_offer_v1;
struct zwlr_data_control_source_v1;

// The clipboard and the primary selection of a Wayland session through the data-control
// protocol (zwlr_data_control_manager_v1; version 2 adds the primary selection), which reads,
// watches and sets both without a window or the keyboard focus.
//
// It runs on a Wayland connection of its own, not on Qt's: its events are dispatched by a
// socket notifier on the main thread, whatever platform Qt runs on (Wayland, or xcb under
// Xwayland), and a blocking wait of Qt's never holds them up, nor the other way round.
// - A change count per selection moves once for every selection event (a new owner, an owner
//   setting it again, the selection emptied) and once for each write of ours, counted when we
//   write: the selection event that echoes our write is recognised and not counted again.
// - Reads go through a pipe, bounded by the deadlines and the caller's limit (readPipe).
// - Our content is served from the event loop without ever blocking (PipeWriters).
// Main thread only.
class DataControl : public ClipboardChannel {
  public:
    // Names and count of the MIME types an offer may list; beyond them it is not read.
    static constexpr int kMaxMimeTypes = 1024;
    static constexpr int kMaxMimeName = 1024;

    // Connects to the display of WAYLAND_DISPLAY. syncMs bounds every wait on the compositor.
    explicit DataControl(TransferDeadlines deadlines, int syncMs = 300);
    ~DataControl() override;
    DataControl(const DataControl&) = delete;
    DataControl& operator=(const DataControl&) = delete;

    // False without a Wayland display, without data control, or once the connection broke;
    // the counts then stay where they are and every read and write fails.
    bool isValid() const override { return device_ != nullptr; }
    // Whether the compositor offers the primary selection through data control.
    bool hasPrimary() const override;

    // Takes in every event the compositor sent before now (waiting syncMs at most).
    void sync() override;

    qint64 count(Which which) const override { return state(which).count; }
    // The MIME types of the current content, in the owner's order; std::nullopt when there is
    // no content, or the owner listed more types than kMaxMimeTypes.
    std::optional<QStringList> mimeTypes(Which which) const override {
        return state(which).mimes;
    }
    // One MIME type of the current content. *timedOut tells a deadline passed.
    std::optional<QByteArray> receive(Which which, const QString& mime, qint64 maxBytes,
                                      PasteboardError* error, bool* timedOut) override;

    // Owns the selection with these offers; counted at once. False when the connection is not
    // valid or the offers are empty.
    bool own(Which which, const Offers& offers) override;
    // True while the content of the selection is our latest write.
    bool owns(Which which) const override;
    // Transfers of our content still running.
    int serving() const { return writers_.running(); }

    // Handlers called on the main thread after each change that is not a write of ours, once
    // the events that came with it are in, with the selection's count before the change.
    // addChangeHandler answers the number that removes the handler again.
    using ChangeHandler = std::function<void(Which which, qint64 before)>;
    int addChangeHandler(ChangeHandler handler);
    void removeChangeHandler(int number) { onChange_.erase(number); }

  private:
    struct Source;
    struct Selection {
        zwlr_data_control_offer_v1* offer = nullptr;
        std::optional<QStringList> mimes;
        qint64 count = 1;
        Source* own = nullptr;       // our latest source, until the compositor cancels it
        bool current = false;        // whether the content now is own's
        std::deque<qint64> pending;  // counts of our writes whose selection event is to come
    };

    Selection& state(Which which) { return selections_[size_t(which)]; }
    const Selection& state(Which which) const { return selections_[size_t(which)]; }
    bool roundTrip();
    void dispatch();
    void broken();
    void selectionEvent(Which which, zwlr_data_control_offer_v1* offer);
    void cancelled(Source* source);

    static void registryGlobal(void* data, wl_registry* registry, uint32_t name,
                               const char* interface, uint32_t version);
    static void registryRemove(void*, wl_registry*, uint32_t) {}
    static void deviceOffer(void* data, zwlr_data_control_device_v1*,
                            zwlr_data_control_offer_v1* offer);
    static void deviceSelection(void* data, zwlr_data_control_device_v1*,
                                zwlr_data_control_offer_v1* offer);
    static void devicePrimary(void* data, zwlr_data_control_device_v1*,
                              zwlr_data_control_offer_v1* offer);
    static void deviceFinished(void* data, zwlr_data_control_device_v1*);
    static void offerMime(void* data, zwlr_data_control_offer_v1*, const char* mime);
    static void sourceSend(void* data, zwlr_data_control_source_v1*, const char* mime, int32_t fd);
    static void sourceCancelled(void* data, zwlr_data_control_source_v1*);
    static void destroyOffer(zwlr_data_control_offer_v1* offer);

    TransferDeadlines deadlines_;
    int syncMs_;
    wl_display* display_ = nullptr;
    wl_registry* registry_ = nullptr;
    wl_seat* seat_ = nullptr;
    zwlr_data_control_manager_v1* manager_ = nullptr;
    zwlr_data_control_device_v1* device_ = nullptr;
    std::unique_ptr<QSocketNotifier> notifier_;
    std::map<int, ChangeHandler> onChange_;
    int nextHandler_ = 1;
    QObject context_;       // receiver of the deferred change calls
    bool starting_ = true;  // the first selection events tell the content there, not a change
    std::array<Selection, 2> selections_;
    std::list<std::unique_ptr<Source>> sources_;
    PipeWriters writers_;
};
