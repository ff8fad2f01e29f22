// SPDX-License-Identifier: GPL-3.0-or-later
#include "vips_fixtures.h"

#include "store/image.h"

#include <array>

// GLib names a struct member "signals", which Qt defines as a keyword.
#undef signals
#include <vips/vips.h>

namespace {

// The CRC-32 that PNG chunks carry, taken a byte at a time through a table built once on first
// use. Empty input gives 0, as the starting value and the final inversion cancel out.
quint32 crc32(const QByteArray& bytes) {
    static const std::array<quint32, 256> table = [] {
        std::array<quint32, 256> t{};
        for (quint32 n = 0; n < 256; ++n) {
            quint32 c = n;
            for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[n] = c;
        }
        return t;
    }();
    quint32 c = 0xFFFFFFFFu;
    for (const char b : bytes) c = table[(c ^ quint8(b)) & 0xFF] ^ (c >> 8);
    return c ^ 0xFFFFFFFFu;
}

// Most significant byte first, as PNG stores its integers: 300 is appended as 00 00 01 2C.
void appendBig(QByteArray& out, quint32 value) {
    for (int shift = 24; shift >= 0; shift -= 8) out.append(char((value >> shift) & 0xFF));
}

}  // namespace

QByteArray encodedImage(int width, int height, Encoding encoding, int orientation, bool noise) {
    // Started the way the application starts it, so the HEIF module is the one it loads.
    if (!imageLibraryReady()) return {};
    // The length of 16 is passed because the literal holds zero bytes. The literal is split after
    // \x10 because the f of ftyp is a hex digit and would be read as part of the escape.
    if (encoding == Encoding::Heic || encoding == Encoding::Avif) {
        // The application loads libvips's HEIF module when the first HEIF picture arrives;
        // the header of one brings it here too.
        iconPNG(QByteArray("\0\0\0\x10" "ftypheic\0\0\0\0", 16));
    }
    VipsImage* base = nullptr;
    // The nullptr that ends each libvips call closes its list of optional arguments and cannot be
    // left out.
    const int made = noise ? vips_gaussnoise(&base, width, height, nullptr)
                           : vips_black(&base, width, height, nullptr);
    if (made != 0) return {};
    VipsImage* image = nullptr;
    // Noise comes out as floating point, so it is brought to 8 bits before saving. The result
    // keeps its own reference to base, which can therefore be released straight away.
    const int cast = vips_cast_uchar(base, &image, nullptr);
    g_object_unref(base);
    if (cast != 0) return {};
    // libvips may share an image between operations, so metadata is set only on a private copy.
    // With orientation 0 no tag is written at all.
    if (orientation > 0) {
        VipsImage* copy = nullptr;
        if (vips_copy(image, &copy, nullptr) != 0) {
            g_object_unref(image);
            return {};
        }
        g_object_unref(image);
        image = copy;
        vips_image_set_int(image, VIPS_META_ORIENTATION, orientation);
    }
    void* buffer = nullptr;
    size_t length = 0;
    // Starts as a failure, so a value that matches no case returns empty bytes.
    int status = -1;
    switch (encoding) {
        case Encoding::Png:
            // For PNG this option is the deflate level; for the HEIF saver below, the option of
            // the same name picks the codec and so decides between HEIC and AVIF.
            status = vips_pngsave_buffer(image, &buffer, &length, "compression", 1, nullptr);
            break;
        case Encoding::Jpeg:
            status = vips_jpegsave_buffer(image, &buffer, &length, nullptr);
            break;
        case Encoding::Tiff:
            status = vips_tiffsave_buffer(image, &buffer, &length, nullptr);
            break;
        case Encoding::Webp:
            status = vips_webpsave_buffer(image, &buffer, &length, nullptr);
            break;
        case Encoding::Gif:
            status = vips_gifsave_buffer(image, &buffer, &length, nullptr);
            break;
        case Encoding::Heic:
            status = vips_heifsave_buffer(image, &buffer, &length, "compression",
                                          VIPS_FOREIGN_HEIF_COMPRESSION_HEVC, nullptr);
            break;
        case Encoding::Avif:
            status = vips_heifsave_buffer(image, &buffer, &length, "compression",
                                          VIPS_FOREIGN_HEIF_COMPRESSION_AV1, nullptr);
            break;
    }
    // libvips computes pixels on demand, while saving, so the image has to live until here.
    g_object_unref(image);
    // The error buffer is shared and accumulates, so it is emptied to keep this message out of a
    // later report.
    if (status != 0) {
        vips_error_clear();
        return {};
    }
    // QByteArray copies the data, which leaves the GLib buffer to be freed here.
    QByteArray bytes(static_cast<const char*>(buffer), qsizetype(length));
    g_free(buffer);
    return bytes;
}

QByteArray declaredPng(quint32 width, quint32 height) {
    QByteArray png("\x89PNG\r\n\x1a\n", 8);
    // The length counts the data alone, while the checksum covers the type and the data. IEND thus
    // has length 0 but still a checksum over its four letters.
    auto chunk = [&png](const char* type, const QByteArray& data) {
        appendBig(png, quint32(data.size()));
        const QByteArray body = QByteArray(type, 4) + data;
        png.append(body);
        appendBig(png, crc32(body));
    };
    QByteArray header;
    appendBig(header, width);
    appendBig(header, height);
    // Completes the 13 bytes of IHDR: two sizes of 4 and these 5. The explicit length keeps the
    // zero bytes.
    header.append("\x08\x00\x00\x00\x00", 5);  // 8-bit grey, no interlace
    chunk("IHDR", header);
    // The same nine bytes whatever size is declared, so the file is 66 bytes long even for 50000 ×
    // 50000.
    chunk("IDAT", QByteArray("\x78\x9c\x63\x00\x00\x00\x01\x00\x01", 9));
    chunk("IEND", QByteArray());
    return png;
}
