// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <optional>

#include "platform/pasteboard.h"

// A session's clipboard and primary selection as a pasteboard reads and writes them by MIME
// type: a change count per selection, the types of the current content, the bytes of one type,
// and the ownership of our own writes. WaylandPasteboard is written against it; data control
// (wlroots, KWin) and the toolkit's own clipboard (GNOME, where only a focused client reads it)
// both speak it. Main thread only.
class ClipboardChannel {
  public:
    enum class Which { Clipboard = 0, Primary = 1 };
    // One offered MIME type and its bytes.
    using Offers = QList<QPair<QByteArray, QByteArray>>;

    virtual ~ClipboardChannel() = default;

    // False once the channel cannot read or write; counts then stay where they are.
    virtual bool isValid() const = 0;
    // Whether the session offers the primary selection.
    virtual bool hasPrimary() const = 0;
    // Takes in every change the session reported before now.
    virtual void sync() = 0;
    // Moves once for every change of the selection, and once for each write of ours.
    virtual qint64 count(Which which) const = 0;
    // The MIME types of the current content, in the owner's order; std::nullopt when there is
    // none.
    virtual std::optional<QStringList> mimeTypes(Which which) const = 0;
    // One MIME type of the current content, within maxBytes. *timedOut tells that the owner
    // let a deadline pass.
    virtual std::optional<QByteArray> receive(Which which, const QString& mime, qint64 maxBytes,
                                              PasteboardError* error, bool* timedOut) = 0;
    // Owns the selection with these offers; counted at once. False when refused.
    virtual bool own(Which which, const Offers& offers) = 0;
    // True while the content of the selection is our latest write.
    virtual bool owns(Which which) const = 0;
};
