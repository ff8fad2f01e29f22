// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <optional>

#include "platform/pasteboard.h"

class QMimeData;

// Translation between pasteboard type identifiers and the MIME types of X11 selections and
// Wayland offers (Wayland clients, and the Xwayland bridge, offer the X11 names too).
// Pure functions, any thread.

// The targets a type is read from, in order of preference (the first one offered wins).
// A type without a mapping is read from the target of the same name.
QStringList readTargetsFor(const QString& type);

// The types a list of offered targets stands for, in the owner's order: each mapped target
// gives its types, every other target (except the protocol's own, such as TARGETS and
// TIMESTAMP) is passed through under its own name. uriListHasFiles says whether an offered
// text/uri-list is known to name local files only; without it, text/uri-list is offered under
// its own name, not as NSPasteboardTypeFileURL (x-special/gnome-copied-files always is).
QStringList typesForTargets(const QStringList& targets, bool uriListHasFiles);

// The bytes of a type made from one target's bytes: Latin-1 STRING becomes UTF-8, a
// text/x-moz-url (UTF-16) or _NETSCAPE_URL becomes its first line in UTF-8, a file list becomes
// its first file's URL. std::nullopt when the bytes cannot be converted.
std::optional<QByteArray> convertTargetData(const QString& type, const QString& target,
                                            const QByteArray& bytes);

// The MIME data that offers one written item. nullptr when the item is empty or a type cannot
// be written: NSPasteboardTypeString bytes that are not UTF-8, a file URL that is not local,
// or a type that has no written form (the UTF-16 types, public.plain-text, public.url).
QMimeData* mimeDataForItem(const PasteboardItem& item);

// The MIME data that offers local files (text/uri-list and x-special/gnome-copied-files).
// nullptr when the list is empty or a URL is not a local file.
QMimeData* mimeDataForFiles(const QList<QUrl>& urls);

// The item a QMimeData offers, in pasteboard types (a file list kept whole); std::nullopt when
// it offers nothing that has a type.
std::optional<PasteboardItem> itemForMimeData(const QMimeData* mime);
