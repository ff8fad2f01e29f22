// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/x11/selection_reader.h"

#include <poll.h>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/x11/xcb_connection.h"

namespace {

void setError(PasteboardError* error, PasteboardError value) {
    if (error) *error = value;
}

// Names cached across reads stay bounded; the server never frees atoms anyway.
constexpr int kNameCacheLimit = 8192;
// A target name is a MIME type or an atom of the selection protocol, a few dozen bytes. An
// owner may intern names of up to 64 KiB; those are no content type, and neither kept nor
// offered, so a thousand of them cannot fill the name cache with 64 MiB.
constexpr int kMaxTargetName = 1024;

// A step's deadline, never later than the whole transfer's.
QDeadlineTimer stepDeadline(int stepMs, const QDeadlineTimer& whole) {
    const QDeadlineTimer step(stepMs);
    return whole.deadline() < step.deadline() ? whole : step;
}

}  // namespace

SelectionReader::SelectionReader(Deadlines deadlines, QString selection)
    : deadlines_(deadlines), selectionName_(std::move(selection)) {}

SelectionReader::~SelectionReader() {
    disconnect();
}

bool SelectionReader::connect() {
    if (connection_ && !xcb_connection_has_error(connection_)) return true;
    disconnect();
    int screenNumber = 0;
    connection_ = xcb_connect(nullptr, &screenNumber);
    if (xcb_connection_has_error(connection_)) {
        disconnect();
        return false;
    }
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(connection_));
    for (int i = 0; i < screenNumber && it.rem; ++i) xcb_screen_next(&it);
    if (!it.rem) {
        disconnect();
        return false;
    }
    root_ = it.data->root;
    selection_ = intern(selectionName_);
    property_ = intern(QStringLiteral("TARNEL_SELECTION"));
    incr_ = intern(QStringLiteral("INCR"));
    targetsAtom_ = intern(QStringLiteral("TARGETS"));
    if (!selection_ || !property_ || !incr_ || !targetsAtom_) {
        disconnect();
        return false;
    }
    renewWindow();
    return window_ != XCB_NONE;
}

void SelectionReader::disconnect() {
    if (connection_) xcb_disconnect(connection_);
    connection_ = nullptr;
    window_ = XCB_NONE;
    atoms_.clear();
    names_.clear();
}

// A fresh requestor window after a failed read, so that late answers to the abandoned
// request go to a window nobody listens to.
void SelectionReader::renewWindow() {
    if (window_ != XCB_NONE) xcb_destroy_window(connection_, window_);
    window_ = xcb_generate_id(connection_);
    const uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_create_window(connection_, XCB_COPY_FROM_PARENT, window_, root_, -10, -10, 1, 1, 0,
                      XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK, &mask);
    xcb_flush(connection_);
    // Drop whatever the old window still had queued.
    while (xcb_generic_event_t* event = xcb_poll_for_queued_event(connection_)) std::free(event);
}

xcb_atom_t SelectionReader::intern(const QString& name) {
    auto it = atoms_.constFind(name);
    if (it != atoms_.constEnd()) return *it;
    const QByteArray latin = name.toUtf8();
    auto atom = reply(xcb_intern_atom_reply(
        connection_, xcb_intern_atom(connection_, 0, uint16_t(latin.size()), latin.constData()),
        nullptr));
    if (!atom) return XCB_NONE;
    if (atoms_.size() < kNameCacheLimit) atoms_.insert(name, atom->atom);
    return atom->atom;
}

QStringList SelectionReader::names(const QList<xcb_atom_t>& atoms, bool* ok) {
    *ok = true;
    // Each unknown atom is asked once, however often the owner repeats it, and every answer
    // is taken: an unread answer would stay queued in the connection for good.
    QList<xcb_atom_t> unknown;
    for (xcb_atom_t atom : atoms) {
        if (!names_.contains(atom) && !unknown.contains(atom)) unknown.append(atom);
    }
    QList<xcb_get_atom_name_cookie_t> cookies;
    cookies.reserve(unknown.size());
    for (xcb_atom_t atom : unknown) cookies.append(xcb_get_atom_name(connection_, atom));
    QHash<xcb_atom_t, QString> fresh;
    for (qsizetype i = 0; i < unknown.size(); ++i) {
        auto answer = reply(xcb_get_atom_name_reply(connection_, cookies[i], nullptr));
        if (!answer) {
            // An atom that does not exist: the owner sent garbage.
            *ok = false;
            continue;
        }
        const int length = xcb_get_atom_name_name_length(answer.get());
        if (length > kMaxTargetName) continue;
        const QString name = QString::fromUtf8(xcb_get_atom_name_name(answer.get()), length);
        fresh.insert(unknown[i], name);
        if (names_.size() < kNameCacheLimit) names_.insert(unknown[i], name);
    }
    QStringList out;
    for (xcb_atom_t atom : atoms) {
        auto known = names_.constFind(atom);
        const QString* name = known != names_.constEnd() ? &*known : nullptr;
        auto found = fresh.constFind(atom);
        if (!name && found != fresh.constEnd()) name = &*found;
        if (name && !out.contains(*name)) out.append(*name);
    }
    return out;
}

template <typename Match>
xcb_generic_event_t* SelectionReader::waitFor(const QDeadlineTimer& deadline, Match match) {
    for (;;) {
        xcb_generic_event_t* event = xcb_poll_for_queued_event(connection_);
        if (!event) {
            if (xcb_connection_has_error(connection_)) return nullptr;
            xcb_flush(connection_);
            const qint64 remaining = deadline.remainingTime();
            if (remaining == 0) {
                timedOut_ = true;
                return nullptr;
            }
            pollfd fd{xcb_get_file_descriptor(connection_), POLLIN, 0};
            const int ready = ::poll(&fd, 1, int(remaining));
            if (ready < 0 && errno != EINTR) return nullptr;
            event = xcb_poll_for_event(connection_);
            if (!event) continue;
        }
        if (match(event)) return event;
        std::free(event);
    }
}

xcb_window_t SelectionReader::owner() {
    if (!connect()) return XCB_NONE;
    auto answer = reply(xcb_get_selection_owner_reply(
        connection_, xcb_get_selection_owner(connection_, selection_), nullptr));
    return answer ? answer->owner : XCB_NONE;
}

SelectionReader::Fetch SelectionReader::convert(xcb_atom_t target, qint64 maxBytes,
                                                const Limits& limits, QByteArray* out,
                                                xcb_atom_t* type) {
    xcb_delete_property(connection_, window_, property_);
    xcb_convert_selection(connection_, window_, selection_, target, property_, XCB_CURRENT_TIME);
    // The whole answer, an incremental one included, is due by this time.
    const QDeadlineTimer whole(limits.wholeMs);
    auto answered = [&](xcb_generic_event_t* e) {
        if ((e->response_type & 0x7f) != XCB_SELECTION_NOTIFY) return false;
        auto* n = reinterpret_cast<xcb_selection_notify_event_t*>(e);
        return n->requestor == window_ && n->selection == selection_ && n->target == target;
    };
    xcb_generic_event_t* event = waitFor(stepDeadline(limits.stepMs, whole), answered);
    if (!event) return Fetch::Failed;
    const xcb_atom_t property = reinterpret_cast<xcb_selection_notify_event_t*>(event)->property;
    std::free(event);
    if (property == XCB_NONE) return Fetch::Missing;

    // The size first, without the data.
    auto head = reply(xcb_get_property_reply(
        connection_,
        xcb_get_property(connection_, 0, window_, property_, XCB_GET_PROPERTY_TYPE_ANY, 0, 0),
        nullptr));
    if (!head || head->type == XCB_NONE) return Fetch::Failed;
    *type = head->type;
    const qint64 size = head->bytes_after;
    if (head->type == incr_) {
        // Refused without deleting the property, which would ask the owner for a first chunk.
        if (!limits.incremental) return Fetch::Failed;
        auto hint = reply(xcb_get_property_reply(
            connection_,
            xcb_get_property(connection_, 0, window_, property_, XCB_GET_PROPERTY_TYPE_ANY, 0, 1),
            nullptr));
        if (!hint) return Fetch::Failed;
        // Some owners (xclip) declare no size at all.
        uint32_t declared = 0;
        if (hint->format == 32 && xcb_get_property_value_length(hint.get()) >= 4) {
            declared = *static_cast<uint32_t*>(xcb_get_property_value(hint.get()));
        }
        return incremental(declared, maxBytes, limits.stepMs, whole, out);
    }
    if (size > maxBytes) {
        xcb_delete_property(connection_, window_, property_);
        return Fetch::TooLarge;
    }
    return takeProperty(size, out) ? Fetch::Ok : Fetch::Failed;
}

bool SelectionReader::takeProperty(qint64 size, QByteArray* out) {
    auto body =
        reply(xcb_get_property_reply(connection_,
                                     xcb_get_property(connection_, 1, window_, property_,
                                                      XCB_GET_PROPERTY_TYPE_ANY, 0, (size + 3) / 4),
                                     nullptr));
    if (!body || body->bytes_after != 0) return false;
    const int length = xcb_get_property_value_length(body.get());
    if (length != size) return false;
    *out = QByteArray(static_cast<const char*>(xcb_get_property_value(body.get())), length);
    return true;
}

SelectionReader::Fetch SelectionReader::incremental(qint64 hint, qint64 maxBytes, int chunkMs,
                                                    const QDeadlineTimer& whole, QByteArray* out) {
    // The declared size is a lower bound of what follows.
    if (hint > maxBytes) return Fetch::TooLarge;
    // Deleting the INCR property asks for the first chunk.
    xcb_delete_property(connection_, window_, property_);
    QByteArray data;
    for (;;) {
        auto chunkReady = [&](xcb_generic_event_t* e) {
            // Only the server reports property changes; a sent one is another client's forgery.
            if (e->response_type != XCB_PROPERTY_NOTIFY) return false;
            auto* n = reinterpret_cast<xcb_property_notify_event_t*>(e);
            return n->window == window_ && n->atom == property_ &&
                   n->state == XCB_PROPERTY_NEW_VALUE;
        };
        xcb_generic_event_t* event = waitFor(stepDeadline(chunkMs, whole), chunkReady);
        if (!event) return Fetch::Failed;
        std::free(event);
        auto head = reply(xcb_get_property_reply(
            connection_,
            xcb_get_property(connection_, 0, window_, property_, XCB_GET_PROPERTY_TYPE_ANY, 0, 0),
            nullptr));
        // A chunk that vanished before we could read it is a broken transfer, not its end: the
        // end is a chunk of length zero, which still has a type.
        if (!head || head->type == XCB_NONE) return Fetch::Failed;
        const qint64 size = head->bytes_after;
        if (data.size() + size > maxBytes) return Fetch::TooLarge;
        QByteArray piece;
        if (!takeProperty(size, &piece)) return Fetch::Failed;
        if (piece.isEmpty()) break;
        data.append(piece);
    }
    *out = std::move(data);
    return Fetch::Ok;
}

std::optional<QStringList> SelectionReader::targets() {
    timedOut_ = false;
    if (!connect()) return std::nullopt;
    if (owner() == XCB_NONE) return std::nullopt;
    QByteArray bytes;
    xcb_atom_t type = XCB_NONE;
    // A list of targets is small: one property, never an incremental transfer, within the
    // TARGETS deadline as a whole.
    const Fetch fetch = convert(targetsAtom_, qint64(kMaxTargets) * 4,
                                {deadlines_.targetsMs, deadlines_.targetsMs, false}, &bytes, &type);
    if (fetch != Fetch::Ok || (type != XCB_ATOM_ATOM && type != targetsAtom_) ||
        bytes.size() % 4 != 0) {
        renewWindow();
        return std::nullopt;
    }
    QList<xcb_atom_t> atoms(bytes.size() / 4);
    std::memcpy(atoms.data(), bytes.constData(), size_t(bytes.size()));
    bool ok = false;
    QStringList out = names(atoms, &ok);
    if (!ok) return std::nullopt;
    return out;
}

std::optional<QByteArray> SelectionReader::read(const QString& target, qint64 maxBytes,
                                                PasteboardError* error) {
    timedOut_ = false;
    if (!connect()) {
        setError(error, PasteboardError::Failed);
        return std::nullopt;
    }
    if (owner() == XCB_NONE) {
        setError(error, PasteboardError::Missing);
        return std::nullopt;
    }
    const xcb_atom_t atom = intern(target);
    if (atom == XCB_NONE) {
        setError(error, PasteboardError::Failed);
        return std::nullopt;
    }
    QByteArray bytes;
    xcb_atom_t type = XCB_NONE;
    const Limits limits{deadlines_.dataMs, deadlines_.transferMs, true};
    switch (convert(atom, std::max<qint64>(0, maxBytes), limits, &bytes, &type)) {
        case Fetch::Ok:
            setError(error, PasteboardError::None);
            return bytes;
        case Fetch::Missing:
            setError(error, PasteboardError::Missing);
            return std::nullopt;
        case Fetch::TooLarge:
            setError(error, PasteboardError::TooLarge);
            break;
        case Fetch::Failed:
            setError(error, PasteboardError::Failed);
            break;
    }
    renewWindow();
    return std::nullopt;
}
