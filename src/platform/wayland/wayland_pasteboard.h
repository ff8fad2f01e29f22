// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <memory>
#include <optional>

#include "platform/pasteboard.h"
#include "platform/wayland/data_control.h"
#include "platform/wayland/pipe_transfer.h"

class QMimeData;

// A pasteboard of a Wayland session through a clipboard channel (data control, or the toolkit's
// own clipboard where only a focused client reads it): the clipboard (the general pasteboard)
// or the primary selection, read, counted and written the same way.
// - The change count is the channel's: once per selection event, our writes counted once, when
//   made; changeCount() first takes in what the compositor has sent.
// - Types come from the MIME types the owner lists, translated as on X11 (mime_mapping.h); no
//   content is read before a caller asks for it.
// - Foreign content is read through a pipe with deadlines; an owner that let a deadline pass
//   is remembered until the count moves, so a silent owner costs one deadline per change,
//   however many types the caller tries. A limit on bytes applies to what the caller gets.
// - Our own content is answered locally, never through the compositor.
// Main thread only.
class WaylandPasteboard : public Pasteboard {
  public:
    WaylandPasteboard(ClipboardChannel& control, ClipboardChannel::Which which);

    qint64 changeCount() override;
    QStringList types() override;
    QList<QStringList> items() override;
    std::optional<QByteArray> data(const QString& type, qint64 maxBytes,
                                   PasteboardError* error = nullptr) override;
    std::optional<QString> string(const QString& type, qint64 maxBytes,
                                  PasteboardError* error = nullptr) override;
    std::optional<QList<QUrl>> fileURLs(qint64 maxBytes, PasteboardError* error = nullptr) override;
    bool clearAndWrite(const PasteboardItem& item) override;
    bool clearAndWriteFileURLs(const QList<QUrl>& urls) override;
    bool ownsIt() override;
    // Data control does not say which client offers the selection: always -1.
    qint64 ownerProcess() override { return -1; }

  private:
    bool write(std::unique_ptr<QMimeData> mime, const PasteboardItem& own);
    // The MIME types of the foreign content for the current count; nothing when there is none.
    const std::optional<QStringList>& foreignTargets();
    std::optional<QByteArray> foreignData(const QString& type, qint64 maxBytes,
                                          PasteboardError* error);
    std::optional<QByteArray> readForeign(const QString& target, qint64 maxBytes,
                                          PasteboardError* error);

    ClipboardChannel& control_;
    ClipboardChannel::Which which_;
    std::optional<PasteboardItem> own_;
    qint64 targetsCount_ = -1;
    std::optional<QStringList> targets_;
    std::optional<QStringList> types_;
    bool silent_ = false;  // the owner of count targetsCount_ let a deadline pass
};

// The Wayland pasteboards: the clipboard, the primary selection where the compositor offers
// it, and named pasteboards in the runtime directory. Invalid without a Wayland display or
// without data control (see isValid()).
class WaylandPasteboards : public Pasteboards {
  public:
    explicit WaylandPasteboards(QString runtimeDirectory, TransferDeadlines deadlines = {});

    bool isValid() const { return control_.isValid(); }
    Pasteboard& general() override { return general_; }
    // The primary selection; nullptr where the compositor does not offer it.
    Pasteboard* primary() { return control_.hasPrimary() ? &primary_ : nullptr; }
    std::unique_ptr<Pasteboard> named(const QString& name) override;
    DataControl& control() { return control_; }

  private:
    QString runtime_;
    DataControl control_;
    WaylandPasteboard general_;
    WaylandPasteboard primary_;
};

// The MIME types and bytes a Wayland source offers for one written item: each format of the
// item's MIME data, text also under the names X11 programs ask for through Xwayland
// (UTF8_STRING, TEXT). Empty when mime is null.
ClipboardChannel::Offers offersForMimeData(const QMimeData* mime);
