// SPDX-License-Identifier: GPL-3.0-or-later
// The bare baseline of viewer_bench: read a picture file and decode it with libvips, shrunk
// so that its longer side is at most 900 pixels, into 8-bit RGBA pixels in memory. Nothing
// else: no database, no thread, no window.
//   bare_vips_decode PICTURE ROUNDS      prints one line per round: "bare SECONDS WxH"
#include <QElapsedTimer>
#include <QFile>
#include <cstdio>

#undef signals
#include <vips/vips.h>

int main(int argc, char** argv) {
    if (argc < 3 || vips_init(argv[0]) != 0) return 2;
    vips_cache_set_max(0);
    const int rounds = std::atoi(argv[2]);
    for (int i = 0; i < rounds; ++i) {
        QElapsedTimer timer;
        timer.start();
        QFile file(QString::fromLocal8Bit(argv[1]));
        if (!file.open(QIODevice::ReadOnly)) return 1;
        const QByteArray bytes = file.readAll();
        VipsImage* thumb = nullptr;
        if (vips_thumbnail_buffer(const_cast<char*>(bytes.constData()), size_t(bytes.size()),
                                  &thumb, 900, "height", 900, "size", VIPS_SIZE_DOWN, nullptr))
            return 1;
        VipsImage* rgba = nullptr;
        if (vips_addalpha(thumb, &rgba, nullptr)) return 1;
        size_t length = 0;
        void* pixels = vips_image_write_to_memory(rgba, &length);
        const qint64 ns = timer.nsecsElapsed();
        std::printf("bare %.6f %dx%d\n", double(ns) / 1e9, vips_image_get_width(rgba),
                    vips_image_get_height(rgba));
        g_free(pixels);
        g_object_unref(rgba);
        g_object_unref(thumb);
    }
    return 0;
}
