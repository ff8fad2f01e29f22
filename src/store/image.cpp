// SPDX-License-Identifier: GPL-3.0-or-later
#include "store/image.h"

#include <cstdlib>
#include <mutex>

#include "store/image_module.h"
#include "store/modules.h"

namespace {

// The decoder module, loaded once; null when it cannot be loaded, and then no picture is
// decoded. The fuzz targets link the decoder in instead, so that its code is instrumented.
#ifdef TARNEL_IMAGE_DECODER_LINKED
const ImageModule* decoder() {
    return tarnelImageModule();
}
#else
const ImageModule* decoder() {
    static std::once_flag once;
    static const ImageModule* module = nullptr;
    std::call_once(once, [] {
        auto entry = reinterpret_cast<decltype(&tarnelImageModule)>(
            moduleSymbol(kImageModuleFile, "tarnelImageModule"));
        if (entry) module = entry();
        if (!module || !module->ready || !module->thumbnail || !module->icon ||
            !module->headerFits)
            module = nullptr;
    });
    return module;
}
#endif

}  // namespace

void skipUnusedImageModules() {
    // libvips looks for its modules under $VIPSHOME; a file can hold no folder, and nobody
    // can put a module of their own there.
    setenv("VIPSHOME", "/dev/null", 0);
}

bool imageLibraryReady() {
    const ImageModule* module = decoder();
    return module && module->ready();
}

void warmImageLibrary() {
    // A 1 × 1 PNG: its header read and its icon made go through what a first picture would.
    static const QByteArray pixel = QByteArray::fromBase64(
        "iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mNkYPhfDwAChwGA60e6kgAAAABJRU5Er"
        "kJggg==");
    if (!imageLibraryReady()) return;
    imageHeaderFits(pixel);
    iconPNG(pixel);
}

bool imageHeaderFits(const QByteArray& bytes) {
    const ImageModule* module = decoder();
    return module && module->headerFits(bytes);
}

QImage makeThumbnail(const QByteArray& bytes, int maxPixelSize, QSize* outSize) {
    if (outSize) *outSize = QSize(0, 0);
    const ImageModule* module = decoder();
    return module ? module->thumbnail(bytes, maxPixelSize, outSize) : QImage();
}

QByteArray iconPNG(const QByteArray& bytes) {
    const ImageModule* module = decoder();
    return module ? module->icon(bytes) : QByteArray();
}
