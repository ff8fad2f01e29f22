// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QUrl>
#include <optional>

#include "platform/pasteboard.h"

// Text helpers shared by every pasteboard implementation. Pure functions, any thread.

// Strict UTF-8 decoding: std::nullopt when the bytes are not valid UTF-8.
std::optional<QString> decodeUtf8(const QByteArray& bytes);

// The first line of a text (up to the first CR or LF).
QString firstLine(const QString& text);

// What Pasteboard::string answers for a type whose bytes were read as `bytes`: strict UTF-8,
// the first line only for the URL type. std::nullopt when there are no bytes, or they are not
// UTF-8 (then *error, when given, becomes Failed).
std::optional<QString> pasteboardString(const QString& type, const std::optional<QByteArray>& bytes,
                                        PasteboardError* error);

// True for the address of one local file: a valid "file:" URL whose path is absolute and
// which carries neither a query nor a fragment ("file:name" and "file:/a#b" name no file).
bool isLocalFileURL(const QUrl& url);

// The local files of a text/uri-list (RFC 2483: one URI per line, '#' lines are comments)
// or of an x-special/gnome-copied-files list (whose first line is "copy" or "cut").
// std::nullopt when there is no URI, or one of them is not a local file.
std::optional<QList<QUrl>> parseFileList(const QByteArray& bytes);

// A text/uri-list of local files, CRLF-terminated lines.
QByteArray uriList(const QList<QUrl>& urls);
