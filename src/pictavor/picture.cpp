// SPDX-License-Identifier: GPL-3.0-or-later
#include "pictavor/picture.h"

#include <unistd.h>
#include <QBuffer>
#include <cerrno>

#include "store/image.h"
#include "store/memory.h"

namespace {

const QString kTooLarge = QStringLiteral("Ảnh lớn hơn 16 MB");

bool isPNG(const QByteArray& bytes) {
    // Compares only the eight signature bytes, so a truncated or damaged PNG still passes here and
    // has to be decoded to be found out.
    return bytes.startsWith(QByteArray::fromRawData("\x89PNG\r\n\x1a\n", 8));
}

// Lets a caller set the message and return in one statement; a null `error` drops the message.
std::optional<QByteArray> fail(QString* error, const QString& message) {
    if (error) *error = message;
    return std::nullopt;
}

}  // namespace

std::optional<QByteArray> readPicture(int fd, QString* error) {
    QByteArray bytes;
    char chunk[65536];
    for (;;) {
        const ssize_t n = ::read(fd, chunk, sizeof chunk);
        // A signal that interrupts the read before any data arrives is not a failure, so the read
        // is retried.
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return fail(error, QStringLiteral("Không đọc được ảnh ở đầu vào"));
        if (n == 0) break;
        // Checked before appending, so `bytes` never grows past the limit: input of exactly
        // kMaxImageBytes is accepted, one byte more is refused.
        if (bytes.size() + n > kMaxImageBytes) return fail(error, kTooLarge);
        bytes.append(chunk, n);
    }
    if (bytes.isEmpty()) return fail(error, QStringLiteral("Không có ảnh ở đầu vào"));
    return bytes;
}

std::optional<QByteArray> pictureAsPNG(const QByteArray& bytes, QString* error) {
    if (bytes.isEmpty()) return fail(error, QStringLiteral("Không có ảnh ở đầu vào"));
    if (bytes.size() > kMaxImageBytes) return fail(error, kTooLarge);
    const QString unreadable = QStringLiteral(
        "Không đọc được ảnh: định dạng chưa hỗ trợ, tệp hỏng hoặc lớn hơn 40 triệu điểm ảnh");
    // The history makes its icon the same way: a PNG that passes here is one it can keep.
    if (isPNG(bytes)) {
        // The thumbnail is only a decoding test and is dropped; the caller gets the original
        // bytes, not a re-encoded copy.
        if (makeThumbnail(bytes, 80).isNull()) return fail(error, unreadable);
        return bytes;
    }
    // Decoded at full size: libvips's largest coordinate, never reached by a picture it can
    // decode, is the size asked for.
    const QImage image = makeThumbnail(bytes, 10'000'000);
    if (image.isNull()) return fail(error, unreadable);
    return imageAsPNG(image, error);
}

std::optional<QByteArray> imageAsPNG(const QImage& image, QString* error) {
    if (image.isNull()) return fail(error, QStringLiteral("Không có ảnh để gửi"));
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, "PNG")) return fail(error, QStringLiteral("Không tạo được ảnh PNG"));
    // The encoded size is checked even when the input was within the limit, because a small JPEG
    // can become a much larger PNG.
    if (png.size() > kMaxImageBytes) return fail(error, kTooLarge);
    return png;
}
