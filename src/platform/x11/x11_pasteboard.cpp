// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/x11/x11_pasteboard.h"

#include <qguiapplication_platform.h>
#include <unistd.h>
#include <xcb/res.h>
#include <xcb/xcb.h>
#include <xcb/xfixes.h>
#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QSocketNotifier>
#include <cstdlib>
#include <cstring>

#include "platform/mime_mapping.h"
#include "platform/named_pasteboard.h"
#include "platform/pasteboard_text.h"
#include "platform/x11/xcb_connection.h"

namespace {

void setError(PasteboardError* error, PasteboardError value) {
    if (error) *error = value;
}

constexpr size_t kRememberedTimes = 64;

xcb_window_t selectionOwner(xcb_connection_t* c, xcb_atom_t selection) {
    xcb_get_selection_owner_reply_t* reply =
        xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, selection), nullptr);
    if (!reply) return XCB_NONE;
    const xcb_window_t owner = reply->owner;
    std::free(reply);
    return owner;
}

QClipboard::Mode modeOf(X11Pasteboard::Selection selection) {
    return selection == X11Pasteboard::Selection::Primary ? QClipboard::Selection
                                                          : QClipboard::Clipboard;
}

// The content Qt serves for this process, in pasteboard types; std::nullopt when Qt has none.
std::optional<PasteboardItem> itemOfQtClipboard(QClipboard::Mode mode) {
    return itemForMimeData(qGuiApp ? QGuiApplication::clipboard()->mimeData(mode) : nullptr);
}

}  // namespace

X11Pasteboard::X11Pasteboard(SelectionReader::Deadlines deadlines, Selection selection)
    : which_(selection),
      reader_(deadlines, selection == Selection::Primary ? QStringLiteral("PRIMARY")
                                                         : QStringLiteral("CLIPBOARD")) {
    connectWatch();
}

X11Pasteboard::~X11Pasteboard() {
    dropWatch();
}

bool X11Pasteboard::connectWatch() {
    int screenNumber = 0;
    xcb_connection_t* c = xcb_connect(nullptr, &screenNumber);
    if (xcb_connection_has_error(c)) {
        xcb_disconnect(c);
        return false;
    }
    const xcb_query_extension_reply_t* ext = xcb_get_extension_data(c, &xcb_xfixes_id);
    xcb_xfixes_query_version_reply_t* version =
        ext && ext->present
            ? xcb_xfixes_query_version_reply(c, xcb_xfixes_query_version(c, 5, 0), nullptr)
            : nullptr;
    const char* name = which_ == Selection::Primary ? "PRIMARY" : "CLIPBOARD";
    xcb_intern_atom_reply_t* atom =
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(std::strlen(name)), name), nullptr);
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(c));
    for (int i = 0; i < screenNumber && it.rem; ++i) xcb_screen_next(&it);
    if (!version || !atom || !it.rem) {
        std::free(version);
        std::free(atom);
        xcb_disconnect(c);
        return false;
    }
    std::free(version);
    selection_ = atom->atom;
    std::free(atom);
    xfixesEvent_ = ext->first_event;
    watchWindow_ = xcb_generate_id(c);
    xcb_create_window(c, XCB_COPY_FROM_PARENT, watchWindow_, it.data->root, -10, -10, 1, 1, 0,
                      XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, 0, nullptr);
    xcb_xfixes_select_selection_input(c, watchWindow_, selection_,
                                      XCB_XFIXES_SELECTION_EVENT_MASK_SET_SELECTION_OWNER |
                                          XCB_XFIXES_SELECTION_EVENT_MASK_SELECTION_WINDOW_DESTROY |
                                          XCB_XFIXES_SELECTION_EVENT_MASK_SELECTION_CLIENT_CLOSE);
    xcb_flush(c);
    watch_ = c;
    notifier_ =
        std::make_unique<QSocketNotifier>(xcb_get_file_descriptor(c), QSocketNotifier::Read);
    QObject::connect(notifier_.get(), &QSocketNotifier::activated, notifier_.get(),
                     [this] { takeEvents(false); });
    return true;
}

void X11Pasteboard::dropWatch() {
    // The notifier goes first, and later: it may be the one calling us right now.
    if (notifier_) {
        notifier_->setEnabled(false);
        notifier_.release()->deleteLater();
    }
    if (watch_) xcb_disconnect(watch_);
    watch_ = nullptr;
}

bool X11Pasteboard::watchAlive() {
    if (!watch_) return false;
    if (!xcb_connection_has_error(watch_)) return true;
    // The connection broke (another client may have killed it): its socket would stay
    // readable forever. Watch on a new one; whatever happened meanwhile counts as a change.
    dropWatch();
    ownPending_.clear();
    own_.reset();
    ++count_;
    return connectWatch();
}

void X11Pasteboard::takeEvents(bool roundTrip) {
    if (!watchAlive()) return;
    if (roundTrip) {
        // Every notification the server sent before this answer is queued once it arrives.
        std::free(xcb_get_input_focus_reply(watch_, xcb_get_input_focus(watch_), nullptr));
    }
    while (xcb_generic_event_t* event = xcb_poll_for_event(watch_)) {
        // Only the server reports owner changes; a sent one is another client's forgery.
        if (event->response_type == xfixesEvent_ + XCB_XFIXES_SELECTION_NOTIFY) {
            auto* n = reinterpret_cast<xcb_xfixes_selection_notify_event_t*>(event);
            qint64 count = 0;
            if (n->subtype == XCB_XFIXES_SELECTION_EVENT_SET_SELECTION_OWNER &&
                n->owner == ownWindow_ && ownWindow_ != 0 && !ownPending_.empty()) {
                // Our own write, already counted when we wrote.
                count = ownPending_.front();
                ownPending_.pop_front();
            } else {
                count = ++count_;
                // Someone else's content now, or content another part of this process set
                // through Qt (a text field's Copy): what we wrote last is no longer there.
                own_.reset();
            }
            times_.emplace_back(n->selection_timestamp, count);
            if (times_.size() > kRememberedTimes) times_.pop_front();
        }
        std::free(event);
    }
    // Broken while reading: reconnect now rather than on the next call.
    if (xcb_connection_has_error(watch_)) watchAlive();
}

qint64 X11Pasteboard::changeCount() {
    takeEvents(true);
    return count_;
}

std::optional<qint64> X11Pasteboard::changeCountAt(quint32 serverTime) {
    takeEvents(true);
    std::optional<qint64> best;
    for (const auto& [time, count] : times_) {
        // Server time wraps after 49 days; compare as a signed difference.
        if (qint32(serverTime - time) >= 0) best = count;
    }
    return best;
}

std::optional<quint32> X11Pasteboard::selectionTime() {
    takeEvents(true);
    if (times_.empty() || times_.back().second != count_) return std::nullopt;
    return times_.back().first;
}

bool X11Pasteboard::ownsIt() {
    if (!watchAlive()) return false;
    const xcb_window_t owner = selectionOwner(watch_, selection_);
    // The answer came after every notification sent before it: take those in too.
    takeEvents(false);
    if (owner == XCB_NONE) return false;
    if (own_ && owner == ownWindow_) return true;
    if (owner != ownWindow_ && windowProcess(watch_, owner) != qint64(::getpid())) return false;
    // This process set the clipboard through Qt without us. Its content is answered from
    // Qt's own data: a private-connection read would wait on our own, blocked, event loop.
    own_ = itemOfQtClipboard(modeOf(which_));
    if (own_) ownWindow_ = owner;
    return own_.has_value();
}

qint64 X11Pasteboard::ownerProcess() {
    if (!watchAlive()) return -1;
    const xcb_window_t owner = selectionOwner(watch_, selection_);
    takeEvents(false);
    // The server's record of the owner window's client, which no client can forge as it
    // could a _NET_WM_PID property.
    return owner == XCB_NONE ? -1 : windowProcess(watch_, owner);
}

const std::optional<QStringList>& X11Pasteboard::foreignTargets() {
    const qint64 count = changeCount();
    if (count != targetsCount_) {
        targetsCount_ = count;
        targets_ = reader_.targets();
        silent_ = false;
        types_.reset();
        // Types come from the target names alone: no content is read before the privacy rules
        // have seen them.
        if (targets_) types_ = typesForTargets(*targets_, false);
    }
    return targets_;
}

std::optional<QByteArray> X11Pasteboard::readForeign(const QString& target, qint64 maxBytes,
                                                     PasteboardError* error) {
    if (silent_) {
        setError(error, PasteboardError::Failed);
        return std::nullopt;
    }
    auto bytes = reader_.read(target, maxBytes, error);
    silent_ = !bytes && reader_.timedOut();
    return bytes;
}

QStringList X11Pasteboard::types() {
    if (ownsIt()) {
        QStringList out;
        for (const auto& entry : *own_) {
            if (!out.contains(entry.first)) out.append(entry.first);
        }
        return out;
    }
    foreignTargets();
    return types_.value_or(QStringList());
}

QList<QStringList> X11Pasteboard::items() {
    const QStringList all = types();
    if (all.isEmpty()) return {};
    return {all};
}

std::optional<QByteArray> X11Pasteboard::foreignData(const QString& type, qint64 maxBytes,
                                                     PasteboardError* error) {
    const auto& offered = foreignTargets();
    if (!offered) {
        setError(error,
                 reader_.owner() == XCB_NONE ? PasteboardError::Missing : PasteboardError::Failed);
        return std::nullopt;
    }
    PasteboardError why = PasteboardError::Missing;
    for (const QString& target : readTargetsFor(type)) {
        if (!offered->contains(target)) continue;
        auto bytes = readForeign(target, maxBytes, &why);
        if (bytes) {
            auto converted = convertTargetData(type, target, *bytes);
            // Converting may make more bytes (Latin-1 to UTF-8 doubles some): the caller's
            // limit is on what it gets.
            if (converted && converted->size() > maxBytes) {
                setError(error, PasteboardError::TooLarge);
                return std::nullopt;
            }
            if (converted) {
                setError(error, PasteboardError::None);
                return converted;
            }
            why = PasteboardError::Failed;
        }
        // Only a refusal lets the next target try; a silent owner costs one deadline.
        if (why != PasteboardError::Missing) break;
    }
    setError(error, why);
    return std::nullopt;
}

std::optional<QByteArray> X11Pasteboard::data(const QString& type, qint64 maxBytes,
                                              PasteboardError* error) {
    if (!ownsIt()) return foreignData(type, maxBytes, error);
    for (const auto& [name, bytes] : *own_) {
        if (name != type) continue;
        QByteArray out = bytes;
        if (type == QLatin1String(NSPasteboardTypeFileURL)) {
            auto urls = parseFileList(bytes);
            if (urls) out = urls->first().toEncoded();
        }
        if (out.size() > maxBytes) {
            setError(error, PasteboardError::TooLarge);
            return std::nullopt;
        }
        setError(error, PasteboardError::None);
        return out;
    }
    setError(error, PasteboardError::Missing);
    return std::nullopt;
}

std::optional<QString> X11Pasteboard::string(const QString& type, qint64 maxBytes,
                                             PasteboardError* error) {
    return pasteboardString(type, data(type, maxBytes, error), error);
}

std::optional<QList<QUrl>> X11Pasteboard::fileURLs(qint64 maxBytes, PasteboardError* error) {
    std::optional<QByteArray> bytes;
    if (ownsIt()) {
        for (const auto& [name, value] : *own_) {
            if (name == QLatin1String(NSPasteboardTypeFileURL)) bytes = value;
        }
        if (bytes && bytes->size() > maxBytes) {
            setError(error, PasteboardError::TooLarge);
            return std::nullopt;
        }
    } else {
        const auto& offered = foreignTargets();
        PasteboardError why = PasteboardError::Missing;
        for (const QString& target : readTargetsFor(QLatin1String(NSPasteboardTypeFileURL))) {
            if (!offered || !offered->contains(target)) continue;
            bytes = readForeign(target, maxBytes, &why);
            if (bytes && parseFileList(*bytes)) break;
            bytes.reset();
            if (why != PasteboardError::Missing) break;
        }
        if (!bytes) {
            setError(error, offered ? why : PasteboardError::Failed);
            return std::nullopt;
        }
    }
    auto urls = bytes ? parseFileList(*bytes) : std::nullopt;
    setError(error, urls ? PasteboardError::None
                         : (bytes ? PasteboardError::Failed : PasteboardError::Missing));
    return urls;
}

bool X11Pasteboard::write(QMimeData* mime, const PasteboardItem& own) {
    if (!mime) return false;
    if (!watchAlive() || !qGuiApp) {
        delete mime;
        return false;
    }
    takeEvents(true);
    const xcb_window_t before = selectionOwner(watch_, selection_);
    // Qt has set the owner before returning; make sure it is really ours (by the owner's
    // process where the server tells it, else by the owner having changed to a new window).
    auto isOurs = [&](xcb_window_t owner) {
        const qint64 pid = owner == XCB_NONE ? -1 : windowProcess(watch_, owner);
        return pid >= 0 ? pid == qint64(::getpid())
                        : owner != XCB_NONE && (owner != before || owner == ownWindow_);
    };
    QMimeData* second = new QMimeData;
    for (const QString& format : mime->formats()) second->setData(format, mime->data(format));
    QGuiApplication::clipboard()->setMimeData(mime, modeOf(which_));
    xcb_window_t owner = selectionOwner(watch_, selection_);
    if (isOurs(owner)) {
        delete second;
    } else {
        // Qt stamps the request with the time of the last event it saw; when another client
        // took the clipboard later than that, the server ignores it. A fresh event brings
        // Qt's time forward; then try once more.
        refreshQtTime();
        QGuiApplication::clipboard()->setMimeData(second, modeOf(which_));
        owner = selectionOwner(watch_, selection_);
    }
    if (!isOurs(owner)) {
        own_.reset();
        return false;
    }
    ownWindow_ = owner;
    own_ = own;
    ownPending_.push_back(++count_);
    return true;
}

void X11Pasteboard::refreshQtTime() {
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    xcb_connection_t* qt = x11 ? x11->connection() : nullptr;
    if (!qt) return;
    // Qt watches the root window's properties; an empty append is a property event.
    xcb_intern_atom_reply_t* atom =
        xcb_intern_atom_reply(qt, xcb_intern_atom(qt, 0, 16, "_TARNEL_TIMESTAMP"), nullptr);
    if (!atom) return;
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(qt)).data;
    xcb_change_property(qt, XCB_PROP_MODE_APPEND, screen->root, atom->atom, XCB_ATOM_INTEGER, 32, 0,
                        nullptr);
    std::free(atom);
    std::free(xcb_get_input_focus_reply(qt, xcb_get_input_focus(qt), nullptr));
    // Only Qt's own X events are wanted here: no timer, socket (message port, our watch) or
    // input handler of the caller may run inside its write. Posted events still are delivered;
    // Qt offers no way to process its X events without them.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents |
                                    QEventLoop::ExcludeSocketNotifiers |
                                    QEventLoop::X11ExcludeTimers);
}

bool X11Pasteboard::clearAndWrite(const PasteboardItem& item) {
    return write(mimeDataForItem(item), item);
}

bool X11Pasteboard::clearAndWriteFileURLs(const QList<QUrl>& urls) {
    return write(mimeDataForFiles(urls), {{QLatin1String(NSPasteboardTypeFileURL), uriList(urls)}});
}

X11Pasteboards::X11Pasteboards(QString runtimeDirectory, SelectionReader::Deadlines deadlines)
    : runtime_(std::move(runtimeDirectory)),
      general_(deadlines),
      primary_(deadlines, X11Pasteboard::Selection::Primary) {}

std::unique_ptr<Pasteboard> X11Pasteboards::named(const QString& name) {
    return DirectoryPasteboard::open(runtime_, name);
}
