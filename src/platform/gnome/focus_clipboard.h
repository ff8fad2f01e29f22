// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>
#include <QPointer>
#include <array>
#include <functional>
#include <memory>

#include "platform/clipboard_channel.h"
#include "platform/wayland/wayland_pasteboard.h"

class QMimeData;
class QWidget;

// The clipboard and primary selection of a desktop that hands them only to the client whose
// window has the keyboard focus (GNOME on Wayland), read through the toolkit's own clipboard.
// - A selection counts as changed when the desktop hands over new content and when we write;
//   the echo of our own write is not counted again. The desktop hands the content over again
//   each time one of our windows takes the focus from another client: content with the same
//   types and the same bytes in its first type is the same, and not counted.
// - The content is what the desktop last handed over: current while one of our windows has the
//   focus, old otherwise (FocusPasteboards::takeCurrentContent makes it current).
// - The toolkit reads the whole content before its size is known: a limit on bytes applies to
//   what the caller gets.
// Main thread only; needs the GUI application on its Wayland platform.
class FocusClipboard : public QObject, public ClipboardChannel {
    Q_OBJECT
  public:
    FocusClipboard();

    bool isValid() const override;
    bool hasPrimary() const override;
    void sync() override {}
    qint64 count(Which which) const override { return counts_[size_t(which)]; }
    std::optional<QStringList> mimeTypes(Which which) const override;
    std::optional<QByteArray> receive(Which which, const QString& mime, qint64 maxBytes,
                                      PasteboardError* error, bool* timedOut) override;
    bool own(Which which, const Offers& offers) override;
    bool owns(Which which) const override;

    // Every hand-over of the clipboard (not the primary selection) so far, counted or not.
    qint64 handOvers() const { return handOvers_; }

  signals:
    // The desktop handed the clipboard over (new content, or the same on a focus change).
    void handedOver();

  private:
    void changed(Which which);
    // The types of the foreign content and a digest of its first type's bytes; empty when there
    // is none or it cannot be read.
    QByteArray fingerprint(Which which) const;

    std::array<qint64, 2> counts_{1, 1};
    std::array<QPointer<QMimeData>, 2> ours_;
    std::array<QByteArray, 2> handedOver_;  // the fingerprint of the last foreign content
    qint64 handOvers_ = 0;
    bool writing_ = false;
};

// The pasteboards of such a desktop: the clipboard, the primary selection where it is offered,
// and named pasteboards in the runtime directory. To read what another client copied while
// none of our windows has the focus, a window of one transparent pixel takes the focus for the
// moment of the read, as command-line clipboard tools do there, and gives it back: the user's
// keys wait meanwhile, never longer than the desktop takes to hand the clipboard over. A window
// of ours about to be shown waits for the hand-over its own focus brings instead: the pixel
// would keep the desktop from focusing it.
class FocusPasteboards : public Pasteboards {
  public:
    explicit FocusPasteboards(QString runtimeDirectory);
    ~FocusPasteboards() override;

    bool isValid() const { return channel_.isValid(); }
    Pasteboard& general() override { return general_; }
    Pasteboard* primary() override { return channel_.hasPrimary() ? &primary_ : nullptr; }
    std::unique_ptr<Pasteboard> named(const QString& name) override;
    bool takeCurrentContent() override;
    bool awaitCurrentContent(std::function<void()> then) override;

    // How long the desktop may take to hand the clipboard over to the pixel.
    static constexpr int kHandOverMs = 500;

  private:
    // Whether one of our windows other than the pixel has the focus.
    bool focused() const;

    QString runtime_;
    FocusClipboard channel_;
    WaylandPasteboard general_;
    WaylandPasteboard primary_;
    std::unique_ptr<QWidget> pixel_;
    std::function<void()> awaiting_;  // called at the next hand-over
    bool taking_ = false;
};
