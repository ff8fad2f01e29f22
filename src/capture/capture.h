// SPDX-License-Identifier: GPL-3.0-or-later
// The one routine that turns a pasteboard into a history item. Every capture
// path ends here: it checks that the pasteboard is still the one the caller
// saw, refuses private or unreadable content, picks the best representation,
// classifies it as text, link, image or files, and saves it in the store.
//
// Main thread only: it reads the pasteboard and writes the store
// synchronously. Only the chosen type's data is read, with its size limit
// checked before reading; images are never decoded here: their header is read,
// and their icon is made afterwards, off the main thread, by the caller.
#pragma once

#include <array>
#include <optional>

#include <QByteArray>
#include <QString>

class Memory;
class Pasteboard;

// Image types in order of preference, with their display names at the same
// positions in imageFormatNames.
const std::array<QString, 7>& imageTypes();
inline constexpr std::array<const char*, 7> imageFormatNames = {"PNG", "JPEG", "TIFF", "WebP",
                                                                "GIF", "HEIC", "AVIF"};

// Text types in order of preference.
const std::array<QString, 9>& textTypes();

// The first type of imageTypes that the pasteboard offers, or std::nullopt.
std::optional<QString> availableImageType(Pasteboard& pasteboard);

// The first type of textTypes that the pasteboard offers, or std::nullopt.
std::optional<QString> availableTextType(Pasteboard& pasteboard);

// True when the pasteboard holds a list of files, which a capture saves (or refuses) as one
// before any picture beside it: the file-list type, or a bare list of addresses naming a
// local file (read to tell, within the list's byte limit).
bool offersFileList(Pasteboard& pasteboard);

// An item read from a pasteboard, as the store takes it.
struct CapturedItem {
    QByteArray data;
    int kind = 0;
    QString title;
    QString format;
    QString source;
};

// What a capture did besides its message, for a caller that finishes the save.
struct CaptureResult {
    qint64 item = 0;                     // the row stored or renewed
    QByteArray picture;                  // its bytes, when it is a picture (the icon comes later)
    std::optional<CapturedItem> held;    // the history was held by another connection past
                                         // kQuickWaitMs: nothing written, the item to try again
};

// The message of a capture that met a busy history.
QString busyHistoryMessage();

// Saves the pasteboard's content in `store`. `source` names the application
// it came from (the platform's name, "Linux", when null or empty); `expected`
// is the change count the caller saw; with `imagesOnly` anything but an image
// is refused. An image is titled and stored under the format its bytes are
// written in (imageTypeOfData), whichever image type its owner offered them as. std::nullopt when
// the item was saved (or renewed, when the store already held the same bytes); otherwise the
// Vietnamese message to show, and nothing is written.
// A picture is checked by its header only and stored without its icon. The store's lock is
// waited for kQuickWaitMs at most: the history busy past that gives busyHistoryMessage(), and
// the item in `result->held` when `result` is given.
std::optional<QString> capturePasteboard(Memory& store, Pasteboard& pasteboard,
                                         const QString& source, qint64 expected, bool imagesOnly,
                                         CaptureResult* result = nullptr);

// capturePasteboard with the pasteboard's current change count, any kind.
std::optional<QString> captureNow(Memory& store, Pasteboard& pasteboard, const QString& source);
