// SPDX-License-Identifier: GPL-3.0-or-later
#include "screenshot/shots.h"

#include "capture/classify.h"
#include "capture/privacy.h"
#include "platform/pasteboard.h"
#include "platform/pasteboard_types.h"

namespace {

// Turns a capture's UUID into its message and pasteboard name, parses the message back, and
// decides whether the port opens and whether a hand-over is acceptable. Both names pass through
// shotMessage(), so a UUID received in lower case still leads to the upper-case pasteboard name.
constexpr char kGnomeCopiedFiles[] = "x-special/gnome-copied-files";

}  // namespace

std::optional<QUuid> parseShotMessage(const QByteArray& data) {
    if (data.size() != kShotMessageBytes) return std::nullopt;
    for (int i = 0; i < data.size(); ++i) {
        const char c = data[i];
        const bool hyphen = i == 8 || i == 13 || i == 18 || i == 23;
        const bool hex = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
        // Position decides what is allowed: index 8 must hold a hyphen, while one at index 9 fails
        // as a non-hexadecimal digit.
        if (hyphen ? c != '-' : !hex) return std::nullopt;
    }
    return QUuid::fromString(QLatin1String(data));
}

QByteArray shotMessage(const QUuid& uuid) {
    // Qt writes the digits in lower case, hence toUpper().
    return uuid.toByteArray(QUuid::WithoutBraces).toUpper();
}

QString shotPasteboardName(const QUuid& uuid) {
    return QLatin1String(kShotPasteboardPrefix) + QString::fromLatin1(shotMessage(uuid));
}

std::optional<QString> shotPortName(bool skipPictavor, bool companionExcluded) {
    if (skipPictavor || companionExcluded) return std::nullopt;
    return QString::fromLatin1(kShotPortName);
}

bool isAcceptedShot(Pasteboard& pasteboard) {
    const QList<QStringList> items = pasteboard.items();
    // An empty pasteboard stops here too, before first() needs an element.
    if (items.size() != 1) return false;
    const QStringList& types = items.first();
    // A list of files in any of its forms: the design's file URL, or the desktop's lists of
    // addresses, which a named pasteboard keeps under their own names.
    for (const char* files : {NSPasteboardTypeFileURL, kUriList, kGnomeCopiedFiles}) {
        if (types.contains(QLatin1String(files))) return false;
    }
    // The privacy check runs only once PNG is offered.
    return types.contains(QLatin1String(NSPasteboardTypePNG)) && !hasPrivateContent(pasteboard);
}
