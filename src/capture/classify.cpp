// SPDX-License-Identifier: GPL-3.0-or-later
#include "capture/classify.h"

#include <plist/plist.h>

#include <QLocale>
#include <QStringDecoder>
#include <QStringList>
#include <QtEndian>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "capture/rtf.h"
#include "platform/pasteboard_text.h"
#include "platform/pasteboard_types.h"
#include "store/memory.h"

std::optional<QString> decodeTextData(const QString& type, const QByteArray& data) {
    if (data.isEmpty() || data.size() > kMaxTextBytes) return std::nullopt;
    if (type == QLatin1String(NSPasteboardTypeRTF)) return rtfPlainText(data);
    if (type == QLatin1String(kUtf16PlainText)) {
        QStringDecoder decoder(QStringConverter::Utf16LE, QStringConverter::Flag::Stateless);
        return QString(decoder.decode(data));
    }
    if (type.startsWith(QLatin1String("public.utf16"))) {
        QStringDecoder decoder(QStringConverter::Utf16, QStringConverter::Flag::Stateless);
        return QString(decoder.decode(data));
    }
    QStringDecoder decoder(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    QString text = decoder.decode(data);
    if (decoder.hasError()) return std::nullopt;
    return text;
}

bool uriListNamesAFile(const QByteArray& list) {
    for (const QByteArray& line : list.split('\n')) {
        const QByteArray address = line.trimmed();
        if (address.size() >= 5 && !address.startsWith('#') &&
            qstrnicmp(address.constData(), "file:", 5) == 0)
            return true;
    }
    return false;
}

int textKind(const QString& trimmed) {
    const QString lowered = trimmed.toLower();
    if (!lowered.startsWith(QLatin1String("http://")) &&
        !lowered.startsWith(QLatin1String("https://")))
        return kTextItem;
    for (const QChar c : trimmed) {
        if (c.isSpace()) return kTextItem;
    }
    return kLinkItem;
}

namespace {

// Whole kilobytes, one decimal for megabytes, two above, as file sizes are
// usually shown.
int sizePrecision(qint64 bytes) {
    return bytes < 1000000 ? 0 : bytes < 1000000000 ? 1 : 2;
}

}  // namespace

QString byteCountText(qint64 bytes) {
    // Rounded to the digits shown first, so 999,999 bytes reads "1,0 MB"
    // rather than "1.000 kB".
    if (bytes >= 1000) {
        qint64 unit = 1000;
        while (unit <= bytes / 1000) unit *= 1000;
        qint64 step = unit;
        for (int digits = sizePrecision(bytes); digits > 0; --digits) step /= 10;
        if (bytes <= std::numeric_limits<qint64>::max() - step / 2)
            bytes = (bytes + step / 2) / step * step;
    }
    return QLocale(QLocale::Vietnamese)
        .formattedDataSize(bytes, sizePrecision(bytes), QLocale::DataSizeSIFormat);
}

namespace {

// The brand at `offset` of an ISO media file's "ftyp" box.
QByteArray brandAt(const QByteArray& bytes, qsizetype offset) {
    return bytes.mid(offset, 4);
}

// The HEIF brands the decoder reads: the file's major brand must be one of these.
std::optional<QString> heifType(const QByteArray& bytes) {
    if (bytes.size() < 16 || brandAt(bytes, 4) != "ftyp") return std::nullopt;
    const QByteArray major = brandAt(bytes, 8);
    for (const char* brand : {"heic", "heix", "hevc", "heim", "heis", "hevm", "hevs"})
        if (major == brand) return QString::fromLatin1(kHeic);
    if (major == "avif") return QString::fromLatin1(kAvif);
    if (major != "mif1" && major != "msf1") return std::nullopt;
    // A generic HEIF brand: the compatible brands after the minor version say which codec.
    const qsizetype box = qsizetype(qFromBigEndian<quint32>(bytes.constData()));
    const qsizetype end = std::min(bytes.size(), box);
    for (qsizetype at = 16; at + 4 <= end; at += 4) {
        if (brandAt(bytes, at) == "avif") return QString::fromLatin1(kAvif);
    }
    return QString::fromLatin1(kHeic);
}

}  // namespace

std::optional<QString> imageTypeOfData(const QByteArray& bytes) {
    const auto starts = [&bytes](QByteArrayView signature) { return bytes.startsWith(signature); };
    if (starts(QByteArrayView("\x89PNG\r\n\x1a\n", 8)))
        return QString::fromLatin1(NSPasteboardTypePNG);
    if (starts("\xFF\xD8\xFF")) return QString::fromLatin1(kJpeg);
    // Classic and big TIFF, in either byte order.
    for (QByteArrayView tiff : {QByteArrayView("II*\0", 4), QByteArrayView("MM\0*", 4),
                                QByteArrayView("II+\0", 4), QByteArrayView("MM\0+", 4)}) {
        if (starts(tiff)) return QString::fromLatin1(NSPasteboardTypeTIFF);
    }
    if (starts("RIFF") && brandAt(bytes, 8) == "WEBP") return QString::fromLatin1(kWebP);
    if (starts("GIF87a") || starts("GIF89a")) return QString::fromLatin1(kGif);
    return heifType(bytes);
}

QString imageTitle(const QString& formatName, qint64 bytes) {
    return QStringLiteral("Ảnh %1 · %2").arg(formatName, byteCountText(bytes));
}

QString fileListTitle(const QList<QUrl>& files) {
    QStringList names;
    for (const QUrl& file : files) {
        QString path = file.path();
        while (path.size() > 1 && path.endsWith(u'/')) path.chop(1);
        const qsizetype slash = path.lastIndexOf(u'/');
        names.append(path.size() > 1 && slash >= 0 ? path.mid(slash + 1) : path);
    }
    return names.join(QStringLiteral(", "));
}

QByteArray fileListData(const QList<QUrl>& files) {
    plist_t array = plist_new_array();
    for (const QUrl& file : files) {
        plist_array_append_item(array, plist_new_string(file.toEncoded().constData()));
    }
    char* bytes = nullptr;
    uint32_t length = 0;
    plist_to_bin(array, &bytes, &length);
    plist_free(array);
    if (!bytes) return {};
    QByteArray data(bytes, qsizetype(length));
    plist_to_bin_free(bytes);
    return data;
}

std::optional<QList<QUrl>> fileListURLs(const QByteArray& data) {
    if (data.isEmpty()) return std::nullopt;
    plist_t root = nullptr;
    plist_from_bin(data.constData(), uint32_t(data.size()), &root);
    if (!root) return std::nullopt;
    std::optional<QList<QUrl>> urls;
    if (plist_get_node_type(root) == PLIST_ARRAY) {
        urls.emplace();
        const uint32_t count = plist_array_get_size(root);
        for (uint32_t i = 0; i < count && urls; ++i) {
            plist_t node = plist_array_get_item(root, i);
            if (plist_get_node_type(node) != PLIST_STRING) {
                urls.reset();
                break;
            }
            // A string with a NUL inside is no URL; libplist's own copy would abort on it.
            uint64_t length = 0;
            const char* text = plist_get_string_ptr(node, &length);
            if (!text || std::strlen(text) != length) {
                urls.reset();
                break;
            }
            const QUrl url = QUrl(QString::fromUtf8(text, qsizetype(length)), QUrl::StrictMode);
            if (!isLocalFileURL(url)) {
                urls.reset();
                break;
            }
            urls->append(url);
        }
        if (urls && urls->isEmpty()) urls.reset();
    }
    plist_free(root);
    return urls;
}
