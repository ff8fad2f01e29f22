// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/mime_mapping.h"

#include <QMimeData>
#include <QStringDecoder>
#include <array>

#include "platform/pasteboard_text.h"

namespace {

// Translates between pasteboard types and the MIME or X11 target names that other programs use,
// driven by one table that is searched in both directions. Reading goes from the offered targets
// to types, then turns one target's bytes into the type's form; writing turns an item into a
// QMimeData. itemForMimeData joins the two reading steps for data Qt already holds. No state is
// kept between calls, and a returned QMimeData is newly allocated and belongs to the caller.
struct Mapping {
    const char* type;
    std::array<const char*, 3> targets;  // read in this order; nullptr ends the list
};

// Rows may share a target, so one offered target can stand for several types: text/markdown yields
// three, in row order. The first target of an image row is also the name it is written under.
constexpr Mapping kMappings[] = {
    {NSPasteboardTypeString, {"UTF8_STRING", "text/plain;charset=utf-8", "text/plain"}},
    {kUtf16ExternalPlainText, {"text/plain;charset=utf-16", nullptr, nullptr}},
    {kUtf16PlainText, {"text/plain;charset=utf-16", nullptr, nullptr}},
    {kPlainText, {"STRING", nullptr, nullptr}},
    {kDaringFireballMarkdown, {"text/markdown", "text/x-markdown", nullptr}},
    {kPublicMarkdown, {"text/markdown", "text/x-markdown", nullptr}},
    {kTextMarkdown, {"text/markdown", "text/x-markdown", nullptr}},
    {NSPasteboardTypeRTF, {"text/rtf", "application/rtf", nullptr}},
    {NSPasteboardTypeURL, {"text/x-moz-url", "_NETSCAPE_URL", nullptr}},
    {NSPasteboardTypeFileURL, {"text/uri-list", "x-special/gnome-copied-files", nullptr}},
    {NSPasteboardTypePNG, {"image/png", nullptr, nullptr}},
    {kJpeg, {"image/jpeg", nullptr, nullptr}},
    {NSPasteboardTypeTIFF, {"image/tiff", nullptr, nullptr}},
    {kWebP, {"image/webp", nullptr, nullptr}},
    {kGif, {"image/gif", nullptr, nullptr}},
    {kHeic, {"image/heic", "image/heif", nullptr}},
    {kAvif, {"image/avif", nullptr, nullptr}},
};

// Targets of the selection protocol itself, never content.
constexpr const char* kProtocolTargets[] = {"TARGETS",         "MULTIPLE", "TIMESTAMP",
                                            "SAVE_TARGETS",    "DELETE",   "INSERT_SELECTION",
                                            "INSERT_PROPERTY", "INCR"};

// The pointer leads into the constant table, so it stays valid after the call.
const Mapping* mappingOf(const QString& type) {
    for (const Mapping& m : kMappings) {
        if (type == QLatin1String(m.type)) return &m;
    }
    return nullptr;
}

bool isWrittenAs(const QString& type, const char* name) {
    return type == QLatin1String(name);
}

}  // namespace

QStringList readTargetsFor(const QString& type) {
    const Mapping* m = mappingOf(type);
    if (!m) return {type};
    QStringList out;
    for (const char* target : m->targets) {
        if (target) out.append(QLatin1String(target));
    }
    return out;
}

QStringList typesForTargets(const QStringList& targets, bool uriListHasFiles) {
    QStringList out;
    for (const QString& target : targets) {
        bool protocol = false;
        for (const char* name : kProtocolTargets) protocol |= target == QLatin1String(name);
        if (protocol || target.isEmpty()) continue;
        bool mapped = false;
        for (const Mapping& m : kMappings) {
            for (const char* name : m.targets) {
                // The search goes on after a match, because later rows with the same target add
                // their types too.
                if (!name || target != QLatin1String(name)) continue;
                mapped = true;
                if (target == QLatin1String("text/uri-list") && !uriListHasFiles) {
                    // Files or web addresses: only its content tells, and that is read by
                    // whoever needs it, once the privacy rules have let the content through.
                    if (!out.contains(target)) out.append(target);
                    continue;
                }
                const QString type = QLatin1String(m.type);
                // Targets of one type list it once, at the place of the first: UTF8_STRING
                // followed by text/plain gives a single string type.
                if (!out.contains(type)) out.append(type);
            }
        }
        if (!mapped && !out.contains(target)) out.append(target);
    }
    return out;
}

std::optional<QByteArray> convertTargetData(const QString& type, const QString& target,
                                            const QByteArray& bytes) {
    // Every byte is a Latin-1 character, so this conversion cannot fail: 0xE9 becomes C3 A9.
    if (target == QLatin1String("STRING")) return QString::fromLatin1(bytes).toUtf8();
    if (type == QLatin1String(NSPasteboardTypeURL)) {
        QString text;
        if (target == QLatin1String("text/x-moz-url")) {
            // UTF-16 units take two bytes, so an odd length cannot be a whole text.
            if (bytes.size() % 2 != 0) return std::nullopt;
            // Utf16 follows a leading byte order mark and takes the machine's own order when there
            // is none.
            QStringDecoder decoder(QStringDecoder::Utf16, QStringDecoder::Flag::Stateless);
            text = decoder(bytes);
            if (decoder.hasError()) return std::nullopt;
        } else {
            auto utf8 = decodeUtf8(bytes);
            if (!utf8) return std::nullopt;
            text = *utf8;
        }
        // In both formats the link's title may follow on the next line; it is left out.
        const QString line = firstLine(text).trimmed();
        if (line.isEmpty()) return std::nullopt;
        return line.toUtf8();
    }
    if (type == QLatin1String(NSPasteboardTypeFileURL)) {
        auto urls = parseFileList(bytes);
        if (!urls) return std::nullopt;
        // first() needs a non-empty list, so this relies on parseFileList giving no value rather
        // than an empty list.
        return urls->first().toEncoded();
    }
    return bytes;
}

QMimeData* mimeDataForItem(const PasteboardItem& item) {
    if (item.isEmpty()) return nullptr;
    auto* mime = new QMimeData;
    // One type that cannot be written spoils the whole item: the loop runs on, but the half-filled
    // object is deleted at the end instead of being offered.
    bool ok = true;
    for (const auto& [type, bytes] : item) {
        if (isWrittenAs(type, NSPasteboardTypeString)) {
            auto text = decodeUtf8(bytes);
            ok = ok && text.has_value();
            if (text) mime->setText(*text);
        } else if (isWrittenAs(type, NSPasteboardTypeFileURL)) {
            auto urls = parseFileList(bytes);
            ok = ok && urls.has_value();
            if (urls) {
                // Starts from the files set so far, so an item with two file entries offers the
                // files of both.
                QList<QUrl> all = mime->urls();
                all += *urls;
                mime->setData(QStringLiteral("text/uri-list"), uriList(all));
                // This format is a "copy" line followed by the URLs with bare newlines and none
                // after the last, hence the replaced line ends and the cut.
                mime->setData(QStringLiteral("x-special/gnome-copied-files"),
                              "copy\n" + uriList(all).replace("\r\n", "\n").chopped(1));
            }
        } else if (isWrittenAs(type, NSPasteboardTypeRTF)) {
            mime->setData(QStringLiteral("text/rtf"), bytes);
        } else if (isWrittenAs(type, kDaringFireballMarkdown) ||
                   isWrittenAs(type, kPublicMarkdown) || isWrittenAs(type, kTextMarkdown)) {
            // The Markdown types share one written form, so when an item holds several, the bytes
            // of the last one stay.
            mime->setData(QStringLiteral("text/markdown"), bytes);
        } else if (const Mapping* m = mappingOf(type)) {
            // Images are written as their MIME type; the remaining mapped types have no
            // written form.
            const QString target = QLatin1String(m->targets[0]);
            // Lets only the image rows through: the URL type, whose first target is
            // text/x-moz-url, fails here.
            ok = ok && target.startsWith(QLatin1String("image/"));
            mime->setData(target, bytes);
        } else if (type.isEmpty()) {
            ok = false;
        } else {
            mime->setData(type, bytes);
        }
    }
    if (!ok) {
        delete mime;
        return nullptr;
    }
    return mime;
}

QMimeData* mimeDataForFiles(const QList<QUrl>& urls) {
    if (urls.isEmpty()) return nullptr;
    for (const QUrl& url : urls) {
        if (!url.isLocalFile()) return nullptr;
    }
    // All files go into a single entry, so both file formats are built in one place, by
    // mimeDataForItem.
    PasteboardItem item{{QLatin1String(NSPasteboardTypeFileURL), uriList(urls)}};
    return mimeDataForItem(item);
}

std::optional<PasteboardItem> itemForMimeData(const QMimeData* mime) {
    if (!mime) return std::nullopt;
    PasteboardItem item;
    for (const QString& format : mime->formats()) {
        const QByteArray bytes = mime->data(format);
        // The file test matters only for text/uri-list, where it chooses between the file type and
        // the target's own name.
        for (const QString& type : typesForTargets({format}, parseFileList(bytes).has_value())) {
            bool known = false;
            for (const auto& entry : item) known |= entry.first == type;
            // The first format that yields a type wins. A failed conversion adds no entry, so a
            // later format can still supply that type.
            if (known) continue;
            // File lists bypass convertTargetData, which would cut two copied files down to the
            // first.
            const std::optional<QByteArray> value = type == QLatin1String(NSPasteboardTypeFileURL)
                                                        ? std::optional<QByteArray>(bytes)
                                                        : convertTargetData(type, format, bytes);
            if (value) item.append({type, *value});
        }
    }
    if (item.isEmpty()) return std::nullopt;
    return item;
}
