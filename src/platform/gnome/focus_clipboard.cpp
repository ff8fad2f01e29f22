// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/gnome/focus_clipboard.h"

#include <QClipboard>
#include <QCryptographicHash>
#include <QEventLoop>
#include <QGuiApplication>
#include <QMimeData>
#include <QScopedValueRollback>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include "platform/named_pasteboard.h"

namespace {

QClipboard::Mode modeOf(ClipboardChannel::Which which) {
    return which == ClipboardChannel::Which::Primary ? QClipboard::Selection
                                                     : QClipboard::Clipboard;
}

void setError(PasteboardError* error, PasteboardError value) {
    if (error) *error = value;
}

// An owner may list more types than anyone reads; beyond these the list is cut.
constexpr int kMaxMimeTypes = 1024;

}  // namespace

FocusClipboard::FocusClipboard() {
    if (!qGuiApp) return;
    connect(QGuiApplication::clipboard(), &QClipboard::changed, this,
            [this](QClipboard::Mode mode) {
                if (mode == QClipboard::Clipboard) changed(Which::Clipboard);
                if (mode == QClipboard::Selection) changed(Which::Primary);
            });
}

bool FocusClipboard::isValid() const {
    return qGuiApp && QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
}

bool FocusClipboard::hasPrimary() const {
    return isValid() && QGuiApplication::clipboard()->supportsSelection();
}

void FocusClipboard::changed(Which which) {
    if (which == Which::Clipboard) ++handOvers_;
    // The toolkit tells our own write twice: when it is made (counted by own()) and when the
    // desktop echoes it back.
    if (!writing_ && !owns(which)) {
        QByteArray print = fingerprint(which);
        // The toolkit forgets the content as one of our windows loses the focus (it is still
        // the focus window then): that tells nothing of the clipboard. The desktop hands the
        // content over before a window of ours takes the focus.
        const bool forgotten = print.isEmpty() && QGuiApplication::focusWindow();
        QByteArray& last = handedOver_[size_t(which)];
        if (!forgotten) {
            if (print.isEmpty() || print != last) ++counts_[size_t(which)];
            last = std::move(print);
        }
    }
    if (which == Which::Clipboard) emit handedOver();
}

QByteArray FocusClipboard::fingerprint(Which which) const {
    const std::optional<QStringList> types = mimeTypes(which);
    if (!types) return {};
    const QMimeData* mime = QGuiApplication::clipboard()->mimeData(modeOf(which));
    const QByteArray first = mime ? mime->data(types->first()) : QByteArray();
    if (first.isEmpty()) return {};
    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData(types->join(QLatin1Char('\n')).toUtf8());
    hash.addData(QByteArrayView("\0", 1));
    hash.addData(first);
    return hash.result();
}

std::optional<QStringList> FocusClipboard::mimeTypes(Which which) const {
    if (!isValid() || (which == Which::Primary && !hasPrimary())) return std::nullopt;
    const QMimeData* mime = QGuiApplication::clipboard()->mimeData(modeOf(which));
    if (!mime) return std::nullopt;
    QStringList types = mime->formats();
    if (types.isEmpty()) return std::nullopt;
    if (types.size() > kMaxMimeTypes) types.resize(kMaxMimeTypes);
    return types;
}

std::optional<QByteArray> FocusClipboard::receive(Which which, const QString& type,
                                                  qint64 maxBytes, PasteboardError* error,
                                                  bool* timedOut) {
    if (timedOut) *timedOut = false;
    if (!isValid()) {
        setError(error, PasteboardError::Failed);
        return std::nullopt;
    }
    const QMimeData* mime = QGuiApplication::clipboard()->mimeData(modeOf(which));
    if (!mime || !mime->hasFormat(type)) {
        setError(error, PasteboardError::Missing);
        return std::nullopt;
    }
    QByteArray bytes = mime->data(type);
    if (bytes.size() > maxBytes) {
        setError(error, PasteboardError::TooLarge);
        return std::nullopt;
    }
    setError(error, PasteboardError::None);
    return bytes;
}

bool FocusClipboard::own(Which which, const Offers& offers) {
    if (!isValid() || offers.isEmpty() || (which == Which::Primary && !hasPrimary()))
        return false;
    auto* mime = new QMimeData;
    for (const auto& [type, bytes] : offers) mime->setData(QString::fromUtf8(type), bytes);
    {
        QScopedValueRollback<bool> writing(writing_, true);
        // The clipboard takes the data and deletes it when it is replaced.
        QGuiApplication::clipboard()->setMimeData(mime, modeOf(which));
    }
    ours_[size_t(which)] = mime;
    // Foreign content handed over after this write is new, even when it was there before.
    handedOver_[size_t(which)].clear();
    ++counts_[size_t(which)];
    return true;
}

bool FocusClipboard::owns(Which which) const {
    if (!isValid()) return false;
    const QPointer<QMimeData>& ours = ours_[size_t(which)];
    QClipboard* clipboard = QGuiApplication::clipboard();
    const bool owned = which == Which::Primary ? clipboard->ownsSelection()
                                               : clipboard->ownsClipboard();
    return ours && owned && clipboard->mimeData(modeOf(which)) == ours.data();
}

FocusPasteboards::FocusPasteboards(QString runtimeDirectory)
    : runtime_(std::move(runtimeDirectory)),
      general_(channel_, ClipboardChannel::Which::Clipboard),
      primary_(channel_, ClipboardChannel::Which::Primary) {
    QObject::connect(&channel_, &FocusClipboard::handedOver, &channel_, [this] {
        if (!awaiting_) return;
        // Taken out first: the call may ask again.
        std::function<void()> then = std::move(awaiting_);
        awaiting_ = nullptr;
        then();
    });
}

FocusPasteboards::~FocusPasteboards() = default;

std::unique_ptr<Pasteboard> FocusPasteboards::named(const QString& name) {
    return DirectoryPasteboard::open(runtime_, name);
}

bool FocusPasteboards::focused() const {
    QWindow* focus = QGuiApplication::focusWindow();
    return focus && !(pixel_ && focus == pixel_->windowHandle());
}

bool FocusPasteboards::awaitCurrentContent(std::function<void()> then) {
    if (!channel_.isValid() || focused()) {
        awaiting_ = nullptr;
        return true;
    }
    awaiting_ = std::move(then);
    return false;
}

bool FocusPasteboards::takeCurrentContent() {
    if (!channel_.isValid()) return false;
    if (focused()) return true;
    if (taking_) return false;
    QScopedValueRollback<bool> taking(taking_, true);

    if (!pixel_) {
        pixel_ = std::make_unique<QWidget>(nullptr, Qt::Window | Qt::FramelessWindowHint);
        pixel_->setAttribute(Qt::WA_TranslucentBackground);
        pixel_->setWindowTitle(QStringLiteral("Tarnel"));
        pixel_->resize(1, 1);
    }
    const qint64 before = channel_.handOvers();
    QEventLoop loop;
    QTimer deadline;
    deadline.setSingleShot(true);
    QObject::connect(&channel_, &FocusClipboard::handedOver, &loop, &QEventLoop::quit);
    QObject::connect(&deadline, &QTimer::timeout, &loop, &QEventLoop::quit);
    pixel_->show();
    pixel_->windowHandle()->requestActivate();
    deadline.start(kHandOverMs);
    // Only the desktop's answer is awaited: the user's keys and clicks wait in the queue.
    if (channel_.handOvers() == before) loop.exec(QEventLoop::ExcludeUserInputEvents);
    const bool current = channel_.handOvers() != before;
    // The primary selection comes with the clipboard.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    // The desktop gives the focus back to the window that had it.
    pixel_->hide();
    return current;
}
