// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/wayland/data_control.h"

#include "platform/wayland/wayland_connection.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>
#include <wayland-client.h>
#include <QDeadlineTimer>
#include <QSocketNotifier>
#include <QTimer>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#include "wlr-data-control-unstable-v1-client-protocol.h"

namespace {

void setError(PasteboardError* error, PasteboardError value) {
    if (error) *error = value;
}

// The MIME types an offer has listed so far, kept as the offer's user data.
struct OfferInfo {
    QStringList mimes;
    bool overflow = false;
};

OfferInfo* infoOf(zwlr_data_control_offer_v1* offer) {
    return offer ? static_cast<OfferInfo*>(zwlr_data_control_offer_v1_get_user_data(offer))
                 : nullptr;
}

QStringList sorted(QStringList list) {
    list.sort();
    return list;
}

}  // namespace

struct DataControl::Source {
    DataControl* owner = nullptr;
    zwlr_data_control_source_v1* source = nullptr;
    Offers offers;
    QStringList mimes;
};

DataControl::DataControl(TransferDeadlines deadlines, int syncMs)
    : deadlines_(deadlines), syncMs_(syncMs), writers_(deadlines) {
    display_ = wl_display_connect(nullptr);
    if (!display_) return;
    static const wl_registry_listener registryListener{registryGlobal, registryRemove};
    registry_ = wl_display_get_registry(display_);
    wl_registry_add_listener(registry_, &registryListener, this);
    // The first answer may come late (kFirstAnswerMs); every later wait is syncMs at most.
    const bool answered = roundTripWithin(display_, std::max(syncMs_, kFirstAnswerMs));
    if (wl_display_get_error(display_)) broken();
    if (!answered || !seat_ || !manager_) return;
    static const zwlr_data_control_device_v1_listener deviceListener{deviceOffer, deviceSelection,
                                                                     deviceFinished, devicePrimary};
    device_ = zwlr_data_control_manager_v1_get_data_device(manager_, seat_);
    zwlr_data_control_device_v1_add_listener(device_, &deviceListener, this);
    // The compositor tells the content there now (some say nothing of an empty one).
    if (!roundTrip()) return;
    starting_ = false;
    notifier_ =
        std::make_unique<QSocketNotifier>(wl_display_get_fd(display_), QSocketNotifier::Read);
    QObject::connect(notifier_.get(), &QSocketNotifier::activated, notifier_.get(),
                     [this] { dispatch(); });
}

DataControl::~DataControl() {
    notifier_.reset();
    for (Selection& s : selections_) destroyOffer(s.offer);
    for (auto& source : sources_) zwlr_data_control_source_v1_destroy(source->source);
    if (device_) zwlr_data_control_device_v1_destroy(device_);
    if (manager_) zwlr_data_control_manager_v1_destroy(manager_);
    if (seat_) wl_seat_destroy(seat_);
    if (registry_) wl_registry_destroy(registry_);
    if (display_) {
        wl_display_flush(display_);
        wl_display_disconnect(display_);
    }
}

bool DataControl::hasPrimary() const {
    return device_ && zwlr_data_control_device_v1_get_version(device_) >= 2;
}

void DataControl::registryGlobal(void* data, wl_registry* registry, uint32_t name,
                                 const char* interface, uint32_t version) {
    auto* self = static_cast<DataControl*>(data);
    if (std::strcmp(interface, wl_seat_interface.name) == 0 && !self->seat_) {
        self->seat_ =
            static_cast<wl_seat*>(wl_registry_bind(registry, name, &wl_seat_interface, 1));
    } else if (std::strcmp(interface, zwlr_data_control_manager_v1_interface.name) == 0 &&
               !self->manager_) {
        self->manager_ = static_cast<zwlr_data_control_manager_v1*>(
            wl_registry_bind(registry, name, &zwlr_data_control_manager_v1_interface,
                             std::min<uint32_t>(version, 2)));
    }
}

// A round trip that never waits longer than syncMs: false when the compositor did not answer
// in time or the connection broke.
bool DataControl::roundTrip() {
    if (!display_) return false;
    const bool done = roundTripWithin(display_, syncMs_);
    if (wl_display_get_error(display_)) broken();
    return done;
}

void DataControl::dispatch() {
    if (!display_) return;
    if (wl_display_prepare_read(display_) == 0) {
        // The notifier said the socket is readable: this read does not block.
        if (wl_display_read_events(display_) < 0) {
            broken();
            return;
        }
    }
    if (wl_display_dispatch_pending(display_) < 0) {
        broken();
        return;
    }
    wl_display_flush(display_);
}

void DataControl::sync() {
    if (isValid()) roundTrip();
}

// The compositor went away or ended our connection: nothing more will come from it.
void DataControl::broken() {
    if (notifier_) {
        // The notifier may be the one calling now.
        notifier_->setEnabled(false);
        notifier_.release()->deleteLater();
    }
    if (device_) zwlr_data_control_device_v1_destroy(device_);
    device_ = nullptr;
}

void DataControl::destroyOffer(zwlr_data_control_offer_v1* offer) {
    if (!offer) return;
    delete infoOf(offer);
    zwlr_data_control_offer_v1_destroy(offer);
}

void DataControl::deviceOffer(void*, zwlr_data_control_device_v1*,
                              zwlr_data_control_offer_v1* offer) {
    static const zwlr_data_control_offer_v1_listener offerListener{offerMime};
    zwlr_data_control_offer_v1_add_listener(offer, &offerListener, new OfferInfo);
}

void DataControl::offerMime(void* data, zwlr_data_control_offer_v1*, const char* mime) {
    auto* info = static_cast<OfferInfo*>(data);
    const size_t length = std::strlen(mime);
    // A name that long is no content type: neither kept nor offered.
    if (length == 0 || length > size_t(kMaxMimeName)) return;
    const QString name = QString::fromUtf8(mime, qsizetype(length));
    if (info->mimes.contains(name)) return;
    if (info->mimes.size() >= kMaxMimeTypes) {
        info->overflow = true;
        return;
    }
    info->mimes.append(name);
}

void DataControl::deviceSelection(void* data, zwlr_data_control_device_v1*,
                                  zwlr_data_control_offer_v1* offer) {
    static_cast<DataControl*>(data)->selectionEvent(Which::Clipboard, offer);
}

void DataControl::devicePrimary(void* data, zwlr_data_control_device_v1*,
                                zwlr_data_control_offer_v1* offer) {
    static_cast<DataControl*>(data)->selectionEvent(Which::Primary, offer);
}

void DataControl::deviceFinished(void* data, zwlr_data_control_device_v1*) {
    static_cast<DataControl*>(data)->broken();
}

void DataControl::selectionEvent(Which which, zwlr_data_control_offer_v1* offer) {
    Selection& s = state(which);
    if (s.offer != offer) destroyOffer(s.offer);
    s.offer = offer;
    const OfferInfo* info = infoOf(offer);
    s.mimes.reset();
    if (info && !info->overflow) s.mimes = info->mimes;
    if (starting_) return;
    // The echo of our latest write: the compositor lists the types we offered. Any other
    // event is a change, also one that comes between our write and its echo.
    const bool ours = s.own && !s.pending.empty() && info && !info->overflow &&
                      sorted(info->mimes) == sorted(s.own->mimes);
    if (ours) {
        s.pending.pop_front();
        s.current = true;
    } else {
        const qint64 before = s.count++;
        s.current = false;
        // Outside the dispatch: a handler may read the clipboard, which dispatches again.
        if (!onChange_.empty())
            QTimer::singleShot(0, &context_, [this, which, before] {
                // A handler may remove itself or another one.
                std::vector<int> numbers;
                for (const auto& entry : onChange_) numbers.push_back(entry.first);
                for (int number : numbers) {
                    const auto it = onChange_.find(number);
                    if (it != onChange_.end()) ChangeHandler(it->second)(which, before);
                }
            });
    }
}

int DataControl::addChangeHandler(ChangeHandler handler) {
    const int number = nextHandler_++;
    onChange_.emplace(number, std::move(handler));
    return number;
}

bool DataControl::owns(Which which) const {
    const Selection& s = state(which);
    return isValid() && s.own && s.current;
}

bool DataControl::own(Which which, const Offers& offers) {
    if (!isValid() || offers.isEmpty()) return false;
    if (which == Which::Primary && !hasPrimary()) return false;
    static const zwlr_data_control_source_v1_listener sourceListener{sourceSend, sourceCancelled};
    auto source = std::make_unique<Source>();
    source->owner = this;
    source->offers = offers;
    source->source = zwlr_data_control_manager_v1_create_data_source(manager_);
    zwlr_data_control_source_v1_add_listener(source->source, &sourceListener, source.get());
    for (const auto& [mime, bytes] : offers) {
        zwlr_data_control_source_v1_offer(source->source, mime.constData());
        if (!source->mimes.contains(QString::fromUtf8(mime)))
            source->mimes.append(QString::fromUtf8(mime));
    }
    if (which == Which::Clipboard) {
        zwlr_data_control_device_v1_set_selection(device_, source->source);
    } else {
        zwlr_data_control_device_v1_set_primary_selection(device_, source->source);
    }
    if (wl_display_flush(display_) < 0 && errno != EAGAIN) {
        zwlr_data_control_source_v1_destroy(source->source);
        broken();
        return false;
    }
    // The previous source stays until the compositor cancels it: a requestor may still be
    // asking it for its content.
    Selection& s = state(which);
    s.own = source.get();
    s.current = true;
    s.pending.push_back(++s.count);
    sources_.push_back(std::move(source));
    return true;
}

void DataControl::sourceSend(void* data, zwlr_data_control_source_v1*, const char* mime,
                             int32_t fd) {
    auto* source = static_cast<Source*>(data);
    for (const auto& [name, bytes] : source->offers) {
        if (name == mime) {
            source->owner->writers_.serve(fd, bytes);
            return;
        }
    }
    ::close(fd);
}

void DataControl::sourceCancelled(void* data, zwlr_data_control_source_v1*) {
    auto* source = static_cast<Source*>(data);
    source->owner->cancelled(source);
}

void DataControl::cancelled(Source* source) {
    for (Selection& s : selections_) {
        if (s.own != source) continue;
        s.own = nullptr;
        s.current = false;
        s.pending.clear();
    }
    zwlr_data_control_source_v1_destroy(source->source);
    sources_.remove_if([source](const auto& s) { return s.get() == source; });
}

std::optional<QByteArray> DataControl::receive(Which which, const QString& mime, qint64 maxBytes,
                                               PasteboardError* error, bool* timedOut) {
    if (timedOut) *timedOut = false;
    const Selection& s = state(which);
    if (!isValid()) {
        setError(error, PasteboardError::Failed);
        return std::nullopt;
    }
    if (!s.offer || !s.mimes || !s.mimes->contains(mime)) {
        setError(error, PasteboardError::Missing);
        return std::nullopt;
    }
    // Only our end is non-blocking: the owner gets an ordinary pipe to write to.
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) {
        setError(error, PasteboardError::Failed);
        return std::nullopt;
    }
    if (::fcntl(fds[0], F_SETFL, O_NONBLOCK) != 0) {
        ::close(fds[0]);
        ::close(fds[1]);
        setError(error, PasteboardError::Failed);
        return std::nullopt;
    }
    zwlr_data_control_offer_v1_receive(s.offer, mime.toUtf8().constData(), fds[1]);
    // The request holds its own copy of the write end; ours must go, or the end of the
    // content would never be seen.
    ::close(fds[1]);
    wl_display_flush(display_);
    auto bytes = readPipe(fds[0], maxBytes, deadlines_, error, timedOut);
    ::close(fds[0]);
    return bytes;
}
