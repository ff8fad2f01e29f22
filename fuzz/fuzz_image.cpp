// SPDX-License-Identifier: GPL-3.0-or-later
// Picture bytes from the clipboard or the history file: titles, icons and thumbnails must be
// made, or refused, without fault, within the pixel bound and the memory limit that
// scripts/fuzz.sh gives (-rss_limit_mb).
#include <cstddef>
#include <cstdint>

#include "capture/classify.h"
#include "store/image.h"

// libvips starts as it does in the application: without its optional modules, the HEIF one
// loaded when the first HEIF picture arrives.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    skipUnusedImageModules();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(data),
                                                     qsizetype(size));
    QSize full;
    const QImage thumbnail = makeThumbnail(bytes, 256, &full);
    if (!thumbnail.isNull()) {
        if (std::max(thumbnail.width(), thumbnail.height()) > 256) __builtin_trap();
        if (qint64(full.width()) * full.height() > kMaxImagePixels) __builtin_trap();
    } else if (!full.isEmpty()) {
        __builtin_trap();
    }
    const QByteArray icon = iconPNG(bytes);
    if (!icon.isEmpty() && !icon.startsWith("\x89PNG")) __builtin_trap();
    (void)imageTitle(QStringLiteral("PNG"), qint64(size));
    return 0;
}
