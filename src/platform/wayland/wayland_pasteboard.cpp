// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/wayland/wayland_pasteboard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

#include "platform/mime_mapping.h"
#include "platform/named_pasteboard.h"
#include "platform/pasteboard_text.h"

namespace {

// Answers pasteboard calls from one of two sources: own_, a local copy of what this process put
// there, or the content another client offers through the channel. Content reads start with
// ownsIt(), which syncs the channel and settles the source. For foreign content, foreignTargets()
// caches the offered names under the change count and readForeign() notes a timeout for that same
// count, so foreignTargets() has to run first. Both kinds of write end in write(), which offers
// the data before it replaces own_. The error pointer may be null.
void setError(PasteboardError* error, PasteboardError value) {
    if (error) *error = value;
}

}  // namespace

ClipboardChannel::Offers offersForMimeData(const QMimeData* mime) {
    ClipboardChannel::Offers out;
    if (!mime) return out;
    // The first entry under a name wins. If the formats are text/plain and then UTF8_STRING, the
    // first yields four entries and the second is skipped, so no name is offered twice.
    auto add = [&](const QByteArray& name, const QByteArray& bytes) {
        for (const auto& entry : out) {
            if (entry.first == name) return;
        }
        out.append({name, bytes});
    };
    for (const QString& format : mime->formats()) {
        const QByteArray bytes = mime->data(format);
        if (format == QLatin1String("text/plain")) {
            // Text is UTF-8 under every name it is offered as.
            add("text/plain;charset=utf-8", bytes);
            add("text/plain", bytes);
            add("UTF8_STRING", bytes);
            add("TEXT", bytes);
        } else {
            add(format.toUtf8(), bytes);
        }
    }
    return out;
}

WaylandPasteboard::WaylandPasteboard(ClipboardChannel& control, ClipboardChannel::Which which)
    : control_(control), which_(which) {}

qint64 WaylandPasteboard::changeCount() {
    control_.sync();
    return control_.count(which_);
}

bool WaylandPasteboard::ownsIt() {
    control_.sync();
    // While the channel holds our offer, own_ is what write() stored, and Qt is not asked.
    if (control_.owns(which_)) return own_.has_value();
    // The offer is no longer ours, so the stored copy is out of date. A copy taken from Qt below
    // is likewise rebuilt on each call, never kept across a change.
    own_.reset();
    // Another part of this process set the content through Qt (a text field's Copy). It is
    // answered from Qt's own data: a read through the compositor would wait on our own,
    // blocked, event loop until the deadline.
    if (!qGuiApp) return false;
    QClipboard* clipboard = QGuiApplication::clipboard();
    const bool primary = which_ == ClipboardChannel::Which::Primary;
    if (primary ? clipboard->ownsSelection() : clipboard->ownsClipboard()) {
        own_ = itemForMimeData(
            clipboard->mimeData(primary ? QClipboard::Selection : QClipboard::Clipboard));
    }
    return own_.has_value();
}

// The reference is to the cache itself: a later call may rewrite what it refers to.
const std::optional<QStringList>& WaylandPasteboard::foreignTargets() {
    const qint64 count = changeCount();
    // Names, types and silent_ all describe the content of one count, so they are replaced
    // together. An owner that timed out at count 7 is asked again at count 8.
    if (count != targetsCount_) {
        targetsCount_ = count;
        targets_ = control_.mimeTypes(which_);
        silent_ = false;
        types_.reset();
        // Types come from the names alone: no content is read before the privacy rules have
        // seen them.
        if (targets_) types_ = typesForTargets(*targets_, false);
    }
    return targets_;
}

std::optional<QByteArray> WaylandPasteboard::readForeign(const QString& target, qint64 maxBytes,
                                                         PasteboardError* error) {
    if (silent_) {
        setError(error, PasteboardError::Failed);
        return std::nullopt;
    }
    bool timedOut = false;
    auto bytes = control_.receive(which_, target, maxBytes, error, &timedOut);
    // Only a timeout marks the owner silent; after any other failure it can still be asked for
    // another target.
    silent_ = !bytes && timedOut;
    return bytes;
}

QStringList WaylandPasteboard::types() {
    // ownsIt() returns true only when own_ has a value, so own_ is dereferenced without a check of
    // its own here and in the other readers.
    if (ownsIt()) {
        QStringList out;
        for (const auto& entry : *own_) {
            if (!out.contains(entry.first)) out.append(entry.first);
        }
        return out;
    }
    // Called for its side effect: it brings types_ up to the current count.
    foreignTargets();
    return types_.value_or(QStringList());
}

QList<QStringList> WaylandPasteboard::items() {
    const QStringList all = types();
    if (all.isEmpty()) return {};
    // The types are alternatives for one content, so they form a single item.
    return {all};
}

std::optional<QByteArray> WaylandPasteboard::foreignData(const QString& type, qint64 maxBytes,
                                                         PasteboardError* error) {
    const auto& offered = foreignTargets();
    if (!offered) {
        // Without a list of names, a live channel means there is nothing to read, a broken one
        // that reading failed.
        setError(error, control_.isValid() ? PasteboardError::Missing : PasteboardError::Failed);
        return std::nullopt;
    }
    // Stays Missing when none of the wanted targets is offered.
    PasteboardError why = PasteboardError::Missing;
    for (const QString& target : readTargetsFor(type)) {
        if (!offered->contains(target)) continue;
        auto bytes = readForeign(target, maxBytes, &why);
        if (bytes) {
            // With maxBytes 10, six accented Latin-1 letters arrive as 6 bytes, become 12 in UTF-8
            // and end as TooLarge.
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
            // Content that arrived but cannot be converted ends the search, since the check below
            // goes on only after Missing.
            why = PasteboardError::Failed;
        }
        // Only a refusal lets the next type try; a silent owner costs one deadline.
        if (why != PasteboardError::Missing) break;
    }
    setError(error, why);
    return std::nullopt;
}

std::optional<QByteArray> WaylandPasteboard::data(const QString& type, qint64 maxBytes,
                                                  PasteboardError* error) {
    if (!ownsIt()) return foreignData(type, maxBytes, error);
    for (const auto& [name, bytes] : *own_) {
        if (name != type) continue;
        QByteArray out = bytes;
        if (type == QLatin1String(NSPasteboardTypeFileURL)) {
            auto urls = parseFileList(bytes);
            if (urls) out = urls->first().toEncoded();
        }
        // Measured after the list is cut down, so a long list passes when its first URL fits.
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

std::optional<QString> WaylandPasteboard::string(const QString& type, qint64 maxBytes,
                                                 PasteboardError* error) {
    // The arguments are evaluated first, so data() has already set error when pasteboardString()
    // gets it.
    return pasteboardString(type, data(type, maxBytes, error), error);
}

std::optional<QList<QUrl>> WaylandPasteboard::fileURLs(qint64 maxBytes, PasteboardError* error) {
    std::optional<QByteArray> bytes;
    if (ownsIt()) {
        for (const auto& [name, value] : *own_) {
            if (name == QLatin1String(NSPasteboardTypeFileURL)) bytes = value;
        }
        // The caller gets the whole list here, so the limit applies to all of it, unlike in
        // data().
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
            // Bytes that do not parse as a file list are dropped, so that they cannot pass for a
            // result after the loop. The next target is tried only while why is Missing.
            if (bytes && parseFileList(*bytes)) break;
            bytes.reset();
            if (why != PasteboardError::Missing) break;
        }
        if (!bytes) {
            setError(error, offered ? why : PasteboardError::Missing);
            return std::nullopt;
        }
    }
    auto urls = bytes ? parseFileList(*bytes) : std::nullopt;
    // No bytes at all means Missing; bytes that are not a file list mean Failed.
    setError(error, urls ? PasteboardError::None
                         : (bytes ? PasteboardError::Failed : PasteboardError::Missing));
    return urls;
}

bool WaylandPasteboard::write(std::unique_ptr<QMimeData> mime, const PasteboardItem& own) {
    if (!mime) return false;
    // Whatever came before the write is counted before it.
    control_.sync();
    // The offers carry the bytes, so mime need only live for this call. own_ changes after the
    // channel has answered: a refused write drops the old copy instead of storing the new one.
    if (!control_.own(which_, offersForMimeData(mime.get()))) {
        own_.reset();
        return false;
    }
    own_ = own;
    return true;
}

bool WaylandPasteboard::clearAndWrite(const PasteboardItem& item) {
    return write(std::unique_ptr<QMimeData>(mimeDataForItem(item)), item);
}

bool WaylandPasteboard::clearAndWriteFileURLs(const QList<QUrl>& urls) {
    // The local copy has one entry, the URI list, so types() shows just the file URL type until
    // the content changes.
    return write(std::unique_ptr<QMimeData>(mimeDataForFiles(urls)),
                 {{QLatin1String(NSPasteboardTypeFileURL), uriList(urls)}});
}

// general_ and primary_ keep references to control_, so it must be declared, and thus built,
// before them. primary_ is built in any case; primary() hides it where the compositor has no such
// selection.
WaylandPasteboards::WaylandPasteboards(QString runtimeDirectory, TransferDeadlines deadlines)
    : runtime_(std::move(runtimeDirectory)),
      control_(deadlines),
      general_(control_, DataControl::Which::Clipboard),
      primary_(control_, DataControl::Which::Primary) {}

std::unique_ptr<Pasteboard> WaylandPasteboards::named(const QString& name) {
    return DirectoryPasteboard::open(runtime_, name);
}
