// SPDX-License-Identifier: GPL-3.0-or-later
// The picture decoder on libvips, built as a module of its own: libvips and the hundred
// libraries it links cost a launch tens of milliseconds of symbol lookups, so they are only
// loaded with the first picture (see image.cpp).
#include "store/image.h"
#include "store/image_module.h"

#include <mutex>

// GLib names a struct member "signals", which Qt defines as a keyword.
#undef signals
#include <gmodule.h>
#include <vips/vips.h>

namespace {

constexpr int kIconPixels = 80;

// The liborc shipped with Debian 12 compiles and frees libvips's vector code
// without a lock, so two pictures shrunk at once on two threads can corrupt its
// code memory and crash. One picture at a time goes through libvips (each one
// still uses libvips's own worker threads), and every libvips object of a call
// is released before its lock is.
std::mutex vipsCalls;

// HEIC and AVIF pictures are ISO media files: "ftyp" at byte 4. libvips reads them through its
// HEIF module, loaded the first time one arrives (its libraries are large, and most users never
// copy one) when libvips has not loaded its modules itself.
void loadHeifModuleFor(const QByteArray& bytes) {
    if (bytes.mid(4, 4) != "ftyp") return;
    static std::once_flag once;
    std::call_once(once, [] {
        if (vips_type_find("VipsOperation", "heifload")) return;
        char* module = g_strdup_printf("%s/vips-modules-%d.%d/vips-heif.%s", TARNEL_VIPS_LIBDIR,
                                       vips_version(0), vips_version(1), G_MODULE_SUFFIX);
        g_module_open(module, GModuleFlags(G_MODULE_BIND_LAZY | G_MODULE_BIND_LOCAL));
        g_free(module);
        vips_operation_block_set("VipsForeignLoadHeif", FALSE);
    });
}

// Starts libvips once per process: no operation cache (every call decodes
// fresh bytes, so a cache would only hold memory) and every loader blocked
// except the seven formats the clipboard brings.
bool libraryReady() {
    static std::once_flag once;
    static bool ready = false;
    std::call_once(once, [] {
        if (vips_init("tarnel") != 0) return;
        // A refused image is a plain failure value; libvips's warnings about
        // odd files would otherwise land on standard error.
        g_log_set_handler(
            "VIPS", GLogLevelFlags(G_LOG_LEVEL_WARNING | G_LOG_LEVEL_MESSAGE | G_LOG_LEVEL_INFO),
            [](const gchar*, GLogLevelFlags, const gchar*, gpointer) {}, nullptr);
        vips_cache_set_max(0);
        vips_cache_set_max_mem(0);
        vips_operation_block_set("VipsForeignLoad", TRUE);
        for (const char* allowed :
             {"VipsForeignLoadPng", "VipsForeignLoadJpeg", "VipsForeignLoadTiff",
              "VipsForeignLoadWebp", "VipsForeignLoadNsgif", "VipsForeignLoadHeif"}) {
            vips_operation_block_set(allowed, FALSE);
        }
        ready = true;
    });
    return ready;
}

// Owns one reference to a VipsImage.
struct Ref {
    VipsImage* image = nullptr;
    Ref() = default;
    Ref(const Ref&) = delete;
    Ref& operator=(const Ref&) = delete;
    ~Ref() { reset(); }
    void reset() {
        if (image) g_object_unref(image);
        image = nullptr;
    }
    VipsImage** out() {
        reset();
        return &image;
    }
};

// Replaces `ref`'s image by the result of one step, keeping the old one on
// failure so the caller only has to check the status.
template <typename Step>
bool apply(Ref& ref, Step step) {
    VipsImage* next = nullptr;
    if (step(ref.image, &next) != 0) return false;
    ref.reset();
    ref.image = next;
    return true;
}

// Decodes the bytes shrunk so the longer side is at most `maxPixelSize`,
// never enlarged, turned upright by the EXIF orientation. A truncated file is
// an error rather than a half-grey picture.
bool decodeShrunk(const void* buffer, size_t length, int maxPixelSize, Ref& thumb) {
    const char* loader = vips_foreign_find_load_buffer(buffer, length);
    if (!loader) return false;
    if (!vips_isprefix("VipsForeignLoadHeif", loader)) {
        return vips_thumbnail_buffer(const_cast<void*>(buffer), length, thumb.out(), maxPixelSize,
                                     "height", maxPixelSize, "size", VIPS_SIZE_DOWN,
                                     "option_string", "fail_on=truncated", nullptr) == 0;
    }
    // libvips would shrink a HEIF file's embedded thumbnail when it is large
    // enough; that picture can differ from the photo itself, so the main image
    // is always the one decoded.
    Ref full;
    full.image =
        vips_image_new_from_buffer(buffer, length, "", "access", VIPS_ACCESS_SEQUENTIAL,
                                   "thumbnail", FALSE, "fail_on", VIPS_FAIL_ON_TRUNCATED, nullptr);
    return full.image && vips_thumbnail_image(full.image, thumb.out(), maxPixelSize, "height",
                                              maxPixelSize, "size", VIPS_SIZE_DOWN, nullptr) == 0;
}

// The header of `bytes`: a picture in one of the allowed formats whose declared size is within
// kMaxImagePixels; its EXIF orientation into `orientation`. No pixel is decoded.
bool readHeader(const QByteArray& bytes, QSize* size, int* orientation) {
    if (bytes.isEmpty() || !libraryReady()) return false;
    loadHeifModuleFor(bytes);
    Ref header;
    header.image = vips_image_new_from_buffer(bytes.constData(), size_t(bytes.size()), "",
                                              "access", VIPS_ACCESS_SEQUENTIAL, nullptr);
    if (!header.image) {
        vips_error_clear();
        return false;
    }
    const qint64 width = vips_image_get_width(header.image);
    const qint64 height = vips_image_get_height(header.image);
    if (width <= 0 || height <= 0 || width * height > kMaxImagePixels) return false;
    if (size) *size = QSize(int(width), int(height));
    if (orientation) {
        *orientation = 0;
        if (vips_image_get_typeof(header.image, VIPS_META_ORIENTATION) != 0 &&
            vips_image_get_int(header.image, VIPS_META_ORIENTATION, orientation) != 0) {
            *orientation = 0;
        }
    }
    return true;
}

// The shrunk, oriented image as 8-bit sRGB (1 to 4 bands), still lazy.
bool prepare(const QByteArray& bytes, int maxPixelSize, Ref& thumb, QSize* outSize) {
    if (outSize) *outSize = QSize(0, 0);
    if (maxPixelSize <= 0) return false;
    // Header only: the loaders read the size without decoding pixels.
    QSize declared;
    int orientation = 0;
    if (!readHeader(bytes, &declared, &orientation)) return false;
    const qint64 width = declared.width();
    const qint64 height = declared.height();
    const void* buffer = bytes.constData();
    const size_t length = static_cast<size_t>(bytes.size());

    if (!decodeShrunk(buffer, length, maxPixelSize, thumb)) {
        vips_error_clear();
        return false;
    }
    const bool srgb = apply(thumb, [](VipsImage* in, VipsImage** out) {
        return vips_colourspace(in, out, VIPS_INTERPRETATION_sRGB, nullptr);
    });
    const bool eightBit = srgb && (vips_image_get_format(thumb.image) == VIPS_FORMAT_UCHAR ||
                                   apply(thumb, [](VipsImage* in, VipsImage** out) {
                                       return vips_cast_uchar(in, out, nullptr);
                                   }));
    if (!eightBit) {
        vips_error_clear();
        return false;
    }
    if (outSize) {
        *outSize =
            orientation > 4 ? QSize(int(height), int(width)) : QSize(int(width), int(height));
    }
    return true;
}

QImage thumbnail(const QByteArray& bytes, int maxPixelSize, QSize* outSize) {
    const std::lock_guard lock(vipsCalls);
    Ref thumb;
    if (!prepare(bytes, maxPixelSize, thumb, outSize)) return {};
    if (vips_image_get_bands(thumb.image) == 3 && !apply(thumb, [](VipsImage* in, VipsImage** out) {
            return vips_addalpha(in, out, nullptr);
        })) {
        vips_error_clear();
        if (outSize) *outSize = QSize(0, 0);
        return {};
    }
    // sRGB with alpha is 4 bands here; anything else is not a picture we show.
    size_t length = 0;
    void* pixels = vips_image_get_bands(thumb.image) == 4
                       ? vips_image_write_to_memory(thumb.image, &length)
                       : nullptr;
    const int width = vips_image_get_width(thumb.image);
    const int height = vips_image_get_height(thumb.image);
    if (!pixels || length != size_t(width) * size_t(height) * 4) {
        g_free(pixels);
        vips_error_clear();
        if (outSize) *outSize = QSize(0, 0);
        return {};
    }
    QImage image(static_cast<const uchar*>(pixels), width, height, width * 4,
                 QImage::Format_RGBA8888, g_free, pixels);
    return image;
}

QByteArray icon(const QByteArray& bytes) {
    const std::lock_guard lock(vipsCalls);
    Ref thumb;
    if (!prepare(bytes, kIconPixels, thumb, nullptr)) return {};
    void* png = nullptr;
    size_t length = 0;
    if (vips_pngsave_buffer(thumb.image, &png, &length, "strip", TRUE, nullptr) != 0) {
        vips_error_clear();
        return {};
    }
    QByteArray result(static_cast<const char*>(png), qsizetype(length));
    g_free(png);
    return result;
}

}  // namespace

// The header alone runs none of libvips's vector code, so it does not wait for a picture being
// shrunk on another thread.
bool headerFits(const QByteArray& bytes) {
    return readHeader(bytes, nullptr, nullptr);
}

extern "C" const ImageModule* tarnelImageModule() {
    static const ImageModule functions{libraryReady, thumbnail, icon, headerFits};
    return &functions;
}
