// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <functional>
#include <memory>
#include <optional>

#include "platform/pasteboard_types.h"

// One pasteboard item to write: its types with their bytes, in the order offered.
using PasteboardItem = QList<QPair<QString, QByteArray>>;

// Why a read gave nothing, for callers that report the cases differently.
enum class PasteboardError {
    None,
    Missing,   // the type is not offered, or there is no content at all
    TooLarge,  // the content is larger than the caller's limit; nothing was read
    Failed,    // the owner did not answer in time, answered malformed data, or refused
};

// A clipboard: the general one (the X11 CLIPBOARD selection) or a named one.
// All methods run on the main thread. Types are the identifiers of pasteboard_types.h;
// unknown foreign types appear under their own names.
class Pasteboard {
  public:
    virtual ~Pasteboard() = default;

    // The change counter: moves once for every change of owner or content, including our own
    // writes (the count read right after a write is the count the write produced), and never
    // on a read. Named pasteboards answer 0 when they do not exist.
    virtual qint64 changeCount() = 0;

    // Every type offered, in the owner's order. Empty when there is no content or on failure.
    virtual QStringList types() = 0;

    // Each item's own type list. Empty when there is no content or on failure.
    virtual QList<QStringList> items() = 0;

    // The bytes of one type (the first item that offers it). The size is checked against
    // maxBytes before anything is read or allocated. std::nullopt on failure, with the reason
    // in *error when it is given.
    virtual std::optional<QByteArray> data(const QString& type, qint64 maxBytes,
                                           PasteboardError* error = nullptr) = 0;

    // The string of a text type (NSPasteboardTypeString, NSPasteboardTypeURL, the markdown
    // and plain-text types), decoded as UTF-8 (NSPasteboardTypeURL: its first line).
    // std::nullopt when the type is missing, over maxBytes, or the bytes are not valid UTF-8.
    virtual std::optional<QString> string(const QString& type, qint64 maxBytes,
                                          PasteboardError* error = nullptr) = 0;

    // The local files offered (file URLs only, in order). std::nullopt when there are none,
    // when a listed URL is not a local file, or on failure.
    virtual std::optional<QList<QUrl>> fileURLs(qint64 maxBytes,
                                                PasteboardError* error = nullptr) = 0;

    // Clears the pasteboard and writes one item. False when the item is empty, a type cannot
    // be written (NSPasteboardTypeString bytes that are not UTF-8, a type with no written
    // form) or the platform refuses; the previous content may already be gone then.
    virtual bool clearAndWrite(const PasteboardItem& item) = 0;

    // Clears the pasteboard and writes local files. False when the list is empty, a URL is
    // not a local file, or the platform refuses.
    virtual bool clearAndWriteFileURLs(const QList<QUrl>& urls) = 0;

    // True while the content on the pasteboard is the one this process wrote last.
    virtual bool ownsIt() = 0;

    // The process that holds the current content, as the display server tells it (never as
    // the owner describes itself); -1 when it cannot be told, or for a named pasteboard,
    // which no process holds.
    virtual qint64 ownerProcess() = 0;
};

// Opens pasteboards. Main thread only.
class Pasteboards {
  public:
    virtual ~Pasteboards() = default;

    // The general pasteboard; lives as long as this object.
    virtual Pasteboard& general() = 0;

    // The text the user highlights, as the desktop publishes it without any copy (the X
    // primary selection): read, counted and written like the general pasteboard, with the same
    // limits and deadlines. nullptr where the desktop has none. Lives as long as this object.
    virtual Pasteboard* primary() { return nullptr; }

    // A named pasteboard (it need not exist yet). nullptr when the name is refused:
    // empty, containing '/' or "..", or not valid as one file name.
    virtual std::unique_ptr<Pasteboard> named(const QString& name) = 0;

    // Where the desktop hands the clipboard only to the client whose window has the keyboard
    // focus (GNOME on Wayland) and none of this process's windows has it: takes the focus for
    // the moment of the read, so that the reads that follow see the current content, and gives
    // it back. False when the desktop did not hand the clipboard over in time; what is read then
    // may be old. Elsewhere the clipboard is always current: true, and nothing happens.
    virtual bool takeCurrentContent() { return true; }

    // Where the desktop hands the clipboard over only with the focus and none of this process's
    // windows has it: false, and `then` is called once, on the main thread, when the desktop
    // next hands it over (when a window of ours takes the focus); a later call replaces it.
    // Elsewhere: true, and `then` is dropped.
    virtual bool awaitCurrentContent(std::function<void()> then) {
        (void)then;
        return true;
    }
};
