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

int hexValue(QChar c) {
    const char16_t u = c.unicode();
    if (u >= u'0' && u <= u'9') return u - u'0';
    if (u >= u'a' && u <= u'f') return u - u'a' + 10;
    if (u >= u'A' && u <= u'F') return u - u'A' + 10;
    return -1;
}

// The byte of the escape "%XX" at `at`, or -1 when there is none there.
int escapedByte(const QString& text, qsizetype at) {
    if (at + 2 >= text.size() || text.at(at) != u'%') return -1;
    const int high = hexValue(text.at(at + 1));
    const int low = hexValue(text.at(at + 2));
    return high < 0 || low < 0 ? -1 : high * 16 + low;
}

// The length of the UTF-8 sequence a lead byte begins; 0 for a byte that begins none.
int sequenceLength(int lead) {
    if (lead >= 0xC2 && lead <= 0xDF) return 2;
    if (lead >= 0xE0 && lead <= 0xEF) return 3;
    if (lead >= 0xF0 && lead <= 0xF4) return 4;
    return 0;
}

// True for a character a title may show in place of its escape.
bool readableInTitle(char32_t c) {
    if (c == U' ') return true;
    if (c < 0x80) return false;
    switch (QChar::category(c)) {
        case QChar::Other_Control:
        case QChar::Other_Format:
        case QChar::Other_Surrogate:
        case QChar::Other_PrivateUse:
        case QChar::Other_NotAssigned:
        case QChar::Separator_Space:
        case QChar::Separator_Line:
        case QChar::Separator_Paragraph:
            return false;
        default:
            return true;
    }
}

// Whole kilobytes, one decimal for megabytes, two above, as file sizes are
// usually shown.
int sizePrecision(qint64 bytes) {
    return bytes < 1000000 ? 0 : bytes < 1000000000 ? 1 : 2;
}

}  // namespace

QString linkTitle(const QString& link) {
    QString title;
    title.reserve(link.size());
    qsizetype i = 0;
    while (i < link.size()) {
        const int lead = escapedByte(link, i);
        const int length = lead < 0 ? 0 : lead == ' ' ? 1 : sequenceLength(lead);
        if (length == 0) {
            // Not an escape, or one that stays as written.
            const qsizetype step = lead < 0 ? 1 : 3;
            title += QStringView(link).mid(i, step);
            i += step;
            continue;
        }
        QByteArray bytes(1, char(lead));
        for (int k = 1; k < length; ++k) {
            const int next = escapedByte(link, i + 3 * k);
            if (next < 0x80 || next > 0xBF) break;
            bytes += char(next);
        }
        QStringDecoder decoder(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
        const QString decoded = decoder.decode(bytes);
        const bool whole = bytes.size() == length && !decoder.hasError() && !decoded.isEmpty();
        if (whole && readableInTitle(decoded.toUcs4().value(0))) {
            title += decoded;
            i += 3 * length;
        } else {
            title += QStringView(link).mid(i, 3);
            i += 3;
        }
    }
    return title;
}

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
