// SPDX-License-Identifier: GPL-3.0-or-later
#include "capture/capture.h"

#include <algorithm>

#include <QStringList>

#include "capture/classify.h"
#include "capture/privacy.h"
#include "platform/pasteboard.h"
#include "platform/pasteboard_text.h"
#include "store/memory.h"

namespace {

// The name of the computer itself, for content whose application is unknown.
const QString kPlatformSource = QStringLiteral("Linux");

// A UTF-16 unit takes at most three UTF-8 bytes, so a string read as more
// bytes than this is longer than kMaxTextUnits.
constexpr qint64 kMaxStringBytes = 3 * kMaxTextUnits;

// A list of file URLs larger than this cannot name 50 real paths.
constexpr qint64 kMaxFileListBytes = 8388608;

using Capture = CapturedItem;

template <size_t N>
std::optional<QString> firstOffered(const QStringList& offered,
                                    const std::array<QString, N>& list) {
    for (const QString& type : list) {
        if (offered.contains(type)) return type;
    }
    return std::nullopt;
}

// What an offered list of addresses turned out to be, once read.
struct UriList {
    bool files = false;              // it names a local file, or is too long to name 1 to 50
    bool tooLong = false;            // longer than kMaxUriListBytes, left unread
    std::optional<QByteArray> list;  // its bytes, when they were read
};

// Reads a list of addresses offered without saying what it names. A list that
// names any local file is a file list, to be refused whole unless it names
// local files only; one too long to read is one too.
UriList readUriList(Pasteboard& pasteboard) {
    PasteboardError error = PasteboardError::None;
    UriList out;
    out.list = pasteboard.data(QLatin1String(kUriList), kMaxUriListBytes, &error);
    out.tooLong = error == PasteboardError::TooLarge;
    out.files = out.tooLong || (out.list && uriListNamesAFile(*out.list));
    return out;
}

// `uris` is the list of addresses already read, when the files were offered as one.
std::optional<QString> readFiles(Pasteboard& pasteboard, const UriList& uris, Capture& item) {
    const QString refused = QStringLiteral("Chọn từ 1 đến 50 tệp");
    if (uris.tooLong) return refused;
    const std::optional<QList<QUrl>> files =
        uris.list ? parseFileList(*uris.list) : pasteboard.fileURLs(kMaxFileListBytes);
    if (!files || files->isEmpty() || files->size() > kMaxFiles) return refused;
    item.title = fileListTitle(*files);
    item.data = fileListData(*files);
    item.kind = kFilesItem;
    item.format = QLatin1String(NSPasteboardTypeFileURL);
    return std::nullopt;
}

std::optional<QString> readImage(Pasteboard& pasteboard, const QStringList& offered,
                                 const QString& imageType, qint64 expected, Capture& item) {
    QString type = imageType;
    PasteboardError error = PasteboardError::None;
    std::optional<QByteArray> data = pasteboard.data(type, kMaxCaptureImageBytes, &error);
    const bool tooLarge = error == PasteboardError::TooLarge;
    const QString tiff = QLatin1String(NSPasteboardTypeTIFF);
    if (!tooLarge && (!data || data->isEmpty()) && type != tiff && offered.contains(tiff) &&
        pasteboard.changeCount() == expected) {
        type = tiff;
        data = pasteboard.data(type, kMaxCaptureImageBytes, &error);
    }
    if (error == PasteboardError::TooLarge) return QStringLiteral("Ảnh lớn hơn 16 MB");
    if (!data || data->isEmpty()) return QStringLiteral("Ứng dụng nguồn chưa trả ảnh");
    if (data->size() > kMaxCaptureImageBytes) return QStringLiteral("Ảnh lớn hơn 16 MB");
    // The owner's word is not taken for the format: a JPEG offered as PNG is kept, and
    // served again, as the JPEG it is, and bytes in no format the history keeps are refused.
    const QString unsupported = QStringLiteral("Định dạng ảnh chưa hỗ trợ");
    const std::optional<QString> actual = imageTypeOfData(*data);
    if (!actual) return unsupported;
    const auto& types = imageTypes();
    const auto position = std::find(types.begin(), types.end(), *actual);
    if (position == types.end()) return unsupported;
    item.title =
        imageTitle(QLatin1String(imageFormatNames[position - types.begin()]), data->size());
    item.data = *data;
    item.kind = kImageItem;
    item.format = *actual;
    return std::nullopt;
}

std::optional<QString> readText(Pasteboard& pasteboard, const QString& type, Capture& item) {
    const QString tooLong = QStringLiteral("Văn bản dài quá 128 nghìn ký tự");
    std::optional<QString> text;
    if (type == QLatin1String(NSPasteboardTypeString) ||
        type == QLatin1String(NSPasteboardTypeURL)) {
        PasteboardError error = PasteboardError::None;
        text = pasteboard.string(type, kMaxStringBytes, &error);
        if (error == PasteboardError::TooLarge) return tooLong;
    } else if (const std::optional<QByteArray> data = pasteboard.data(type, kMaxTextBytes)) {
        text = decodeTextData(type, *data);
    }
    if (text && text->size() > kMaxTextUnits) return tooLong;
    // The rules and the store see the same text: an unpaired surrogate would keep
    // every rule from matching and cannot be written as UTF-8.
    if (text) *text = withLoneSurrogatesReplaced(*text);
    const QString trimmed = text ? text->trimmed() : QString();
    if (trimmed.isEmpty()) return QStringLiteral("Không có văn bản để lưu");
    if (looksSensitive(*text)) return QStringLiteral("Đã bỏ qua nội dung có thể nhạy cảm");
    item.kind = textKind(trimmed);
    // The bytes stay exactly as copied (a paste gives back the address as it was); the list
    // and the search see the address as people read it.
    item.data = text->toUtf8();
    item.title = item.kind == kLinkItem ? linkTitle(trimmed) : trimmed;
    item.format = QLatin1String(NSPasteboardTypeString);
    return std::nullopt;
}

}  // namespace

const std::array<QString, 7>& imageTypes() {
    static const std::array<QString, 7> types = {QLatin1String(NSPasteboardTypePNG),
                                                 QLatin1String(kJpeg),
                                                 QLatin1String(NSPasteboardTypeTIFF),
                                                 QLatin1String(kWebP),
                                                 QLatin1String(kGif),
                                                 QLatin1String(kHeic),
                                                 QLatin1String(kAvif)};
    return types;
}

const std::array<QString, 9>& textTypes() {
    static const std::array<QString, 9> types = {
        QLatin1String(NSPasteboardTypeString),  QLatin1String(kUtf16ExternalPlainText),
        QLatin1String(kUtf16PlainText),         QLatin1String(kPlainText),
        QLatin1String(kDaringFireballMarkdown), QLatin1String(kPublicMarkdown),
        QLatin1String(kTextMarkdown),           QLatin1String(NSPasteboardTypeRTF),
        QLatin1String(NSPasteboardTypeURL)};
    return types;
}

std::optional<QString> availableImageType(Pasteboard& pasteboard) {
    return firstOffered(pasteboard.types(), imageTypes());
}

std::optional<QString> availableTextType(Pasteboard& pasteboard) {
    return firstOffered(pasteboard.types(), textTypes());
}

QString busyHistoryMessage() {
    return QStringLiteral("Bộ nhớ đang bận · sẽ lưu ngay khi được");
}

std::optional<QString> capturePasteboard(Memory& store, Pasteboard& pasteboard,
                                         const QString& source, qint64 expected, bool imagesOnly,
                                         CaptureResult* result) {
    const QString changed = QStringLiteral("Clipboard đã thay đổi");
    if (pasteboard.changeCount() != expected) return changed;
    // Reading the clipboard is never blocked by the system on X11, so there is
    // no access refusal to report here.
    if (hasPrivateContent(pasteboard)) return QStringLiteral("Đã bỏ qua nội dung riêng tư");

    const QStringList offered = pasteboard.types();
    const std::optional<QString> imageType = firstOffered(offered, imageTypes());
    const QString noImage = QStringLiteral("Không có ảnh để lưu");
    if (imagesOnly && !imageType) return noImage;
    bool fileList = offered.contains(QLatin1String(NSPasteboardTypeFileURL));
    UriList uris;
    if (!fileList && offered.contains(QLatin1String(kUriList))) {
        uris = readUriList(pasteboard);
        fileList = uris.files;
    }
    if (imagesOnly && fileList) return noImage;

    Capture item;
    std::optional<QString> refusal;
    if (fileList) {
        refusal = readFiles(pasteboard, uris, item);
    } else if (imageType) {
        refusal = readImage(pasteboard, offered, *imageType, expected, item);
    } else if (const std::optional<QString> textType = firstOffered(offered, textTypes())) {
        refusal = readText(pasteboard, *textType, item);
    } else {
        return QStringLiteral("Clipboard trống hoặc định dạng chưa hỗ trợ");
    }
    if (refusal) return refusal;

    if (pasteboard.changeCount() != expected) return changed;
    item.source = source.isEmpty() ? kPlatformSource : source;
    switch (store.commit(item.data, item.kind, item.title, item.format, item.source,
                         kQuickWaitMs)) {
        case Commit::Stored:
            if (result) {
                result->item = store.lastSaved();
                if (item.kind == kImageItem) result->picture = item.data;
            }
            return std::nullopt;
        case Commit::Busy:
            if (result) result->held = std::move(item);
            return busyHistoryMessage();
        case Commit::Refused:
            break;
    }
    return QStringLiteral("Không lưu được · kiểm tra dung lượng và mục ghim");
}

bool offersFileList(Pasteboard& pasteboard) {
    const QStringList offered = pasteboard.types();
    if (offered.contains(QLatin1String(NSPasteboardTypeFileURL))) return true;
    return offered.contains(QLatin1String(kUriList)) && readUriList(pasteboard).files;
}

std::optional<QString> captureNow(Memory& store, Pasteboard& pasteboard, const QString& source) {
    return capturePasteboard(store, pasteboard, source, pasteboard.changeCount(), false);
}
