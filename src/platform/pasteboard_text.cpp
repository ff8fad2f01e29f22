// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/pasteboard_text.h"

#include <QStringDecoder>

// Turns raw clipboard bytes into text or local file URLs, and file URLs back into bytes. Both
// pasteboardString and parseFileList decode through decodeUtf8 first, so one malformed byte
// rejects the whole input instead of leaving replacement characters in it.
std::optional<QString> decodeUtf8(const QByteArray& bytes) {
    // Stateless makes a multi-byte character cut off at the end count as an error; otherwise the
    // decoder would hold it back for a next call.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder(bytes);
    if (decoder.hasError()) return std::nullopt;
    return text;
}

QString firstLine(const QString& text) {
    qsizetype end = 0;
    while (end < text.size() && text[end] != u'\n' && text[end] != u'\r') ++end;
    return text.left(end);
}

std::optional<QString> pasteboardString(const QString& type, const std::optional<QByteArray>& bytes,
                                        PasteboardError* error) {
    // *error stays untouched here, so a reason the caller's read already stored survives.
    if (!bytes) return std::nullopt;
    auto text = decodeUtf8(*bytes);
    if (!text) {
        if (error) *error = PasteboardError::Failed;
        return std::nullopt;
    }
    if (type == QLatin1String(NSPasteboardTypeURL)) return firstLine(*text);
    return text;
}

bool isLocalFileURL(const QUrl& url) {
    return url.isValid() && url.isLocalFile() && !url.hasQuery() && !url.hasFragment() &&
           url.toLocalFile().startsWith(u'/');
}

std::optional<QList<QUrl>> parseFileList(const QByteArray& bytes) {
    auto text = decodeUtf8(bytes);
    if (!text) return std::nullopt;
    QList<QUrl> urls;
    const QStringList lines = text->split(u'\n');
    for (qsizetype i = 0; i < lines.size(); ++i) {
        // Splitting at LF leaves the CR of a CRLF line; trimming removes it.
        const QString line = lines[i].trimmed();
        if (line.isEmpty() || line.startsWith(u'#')) continue;
        // gnome-copied-files: the operation comes first.
        if (i == 0 && (line == QStringLiteral("copy") || line == QStringLiteral("cut"))) continue;
        const QUrl url(line, QUrl::StrictMode);
        // One unusable entry discards the URLs gathered so far, never returning a partial list.
        if (!isLocalFileURL(url)) return std::nullopt;
        urls.append(url);
    }
    if (urls.isEmpty()) return std::nullopt;
    return urls;
}

QByteArray uriList(const QList<QUrl>& urls) {
    QByteArray out;
    for (const QUrl& url : urls) {
        out += url.toEncoded();
        out += "\r\n";
    }
    return out;
}
