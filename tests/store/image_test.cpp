// SPDX-License-Identifier: GPL-3.0-or-later
#include "store/image.h"

#include <gtest/gtest.h>
#include <QBuffer>
#include <QImage>

#include "vips_fixtures.h"

// GLib names a struct member "signals", which Qt defines as a keyword.
#undef signals
#include <vips/vips.h>

namespace {

// As the application does first thing in main(), before any thread starts.
const bool modulesSkipped = (skipUnusedImageModules(), true);

// The first calls may come from several background threads at once.
TEST(IconPNG, WorksFromSeveralThreadsAtOnce) {
    // Orientation 6 turns the picture on its side: stored as 640 × 480, it is reported as 480 ×
    // 640. Its longer side shrinks to 80, a factor of 1/8, which gives the 60 × 80 checked below.
    const QByteArray jpeg = encodedImage(640, 480, Encoding::Jpeg, 6, true);
    const QByteArray svg("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"9\" height=\"9\"/>");
    ASSERT_FALSE(jpeg.isEmpty());
    // Four threads with five rounds each make 20. The threads only count; the expectation runs
    // after the join.
    std::atomic<int> good{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < 5; ++i) {
                // The thumbnail call stands to the left of &&, so size has been filled in before
                // it is compared.
                QSize size;
                const bool ok = makeThumbnail(jpeg, 80, &size).size() == QSize(60, 80) &&
                                size == QSize(480, 640) && iconPNG(svg).isEmpty();
                if (ok) ++good;
            }
        });
    }
    // The threads hold references to the locals above, so they must end before the test returns.
    for (std::thread& thread : threads) thread.join();
    EXPECT_EQ(good.load(), 20);
}

TEST(MakeThumbnail, RefusesImagesOverFortyMillionPixels) {
    // 10000 × 4001 = 40,010,000 pixels: refused from the header alone.
    const QByteArray over = encodedImage(10000, 4001, Encoding::Jpeg);
    ASSERT_FALSE(over.isEmpty());
    // Starts at a value no picture has, to show that a refusal sets the size to 0 × 0 and does not
    // leave the caller's old one.
    QSize size(-1, -1);
    EXPECT_TRUE(makeThumbnail(over, 200, &size).isNull());
    EXPECT_EQ(size, QSize(0, 0));
    EXPECT_TRUE(iconPNG(over).isEmpty());

    // 8000 × 5000 is exactly the limit: decoded, shrunk to the maximum.
    const QByteArray limit = encodedImage(8000, 5000, Encoding::Jpeg);
    ASSERT_FALSE(limit.isEmpty());
    const QImage thumb = makeThumbnail(limit, 200, &size);
    ASSERT_FALSE(thumb.isNull());
    EXPECT_EQ(size, QSize(8000, 5000));
    // The longer side goes from 8000 to 200, a factor of 1/40, and 5000 / 40 = 125.
    EXPECT_EQ(thumb.size(), QSize(200, 125));
}

TEST(MakeThumbnail, NeverEnlargesASmallImage) {
    QSize size;
    // The maximum of 900 exceeds both sides, so the picture keeps its 50 × 30.
    const QImage thumb = makeThumbnail(encodedImage(50, 30, Encoding::Png), 900, &size);
    ASSERT_FALSE(thumb.isNull());
    EXPECT_EQ(thumb.size(), QSize(50, 30));
    EXPECT_EQ(size, QSize(50, 30));
}

TEST(MakeThumbnail, AppliesAndReportsExifOrientation) {
    const QByteArray photo = encodedImage(4000, 3000, Encoding::Jpeg, 6);
    ASSERT_FALSE(photo.isEmpty());
    QSize size;
    const QImage thumb = makeThumbnail(photo, 400, &size);
    ASSERT_FALSE(thumb.isNull());
    // The size reported is that of the upright picture: orientation 6 swaps 4000 × 3000 into 3000
    // × 4000. The maximum then applies to the turned longer side, giving 300 × 400.
    EXPECT_EQ(size, QSize(3000, 4000));
    EXPECT_EQ(thumb.size(), QSize(300, 400));

    // Orientations up to 4 keep the image's own axes.
    makeThumbnail(encodedImage(400, 300, Encoding::Jpeg, 3), 100, &size);
    EXPECT_EQ(size, QSize(400, 300));
}

// What a save checks before it commits a picture: its header, under the decoder's limits.
// A picture damaged after its header passes, and its icon cannot be made.
TEST(ImageHeaderFits, ChecksTheHeaderUnderThePixelLimit) {
    const QByteArray png = encodedImage(400, 300, Encoding::Png, 0, true);
    const QByteArray jpeg = encodedImage(400, 300, Encoding::Jpeg, 0, true);
    ASSERT_FALSE(png.isEmpty());
    ASSERT_FALSE(jpeg.isEmpty());
    // The two results differ on purpose: fits is judged from the header, icon needs the whole
    // picture to decode. A row with fits true and icon false is a picture that gets committed and
    // is found broken later.
    struct Case {
        const char* name;
        QByteArray bytes;
        bool fits;
        bool icon;
    };
    // declaredPng states a size without a picture to match, so these rows test the header alone:
    // 8000 × 5000 is exactly the limit and 8000 × 5001 = 40,008,000 is over it. A PNG has 8
    // signature bytes, then 8 bytes of chunk length and type, then the width, so 20 bytes end
    // before the height.
    const Case cases[] = {
        {"a whole PNG", png, true, true},
        {"a whole JPEG", jpeg, true, true},
        {"exactly 40,000,000 pixels declared", declaredPng(8000, 5000), true, false},
        {"one row over 40,000,000 pixels", declaredPng(8000, 5001), false, false},
        {"a JPEG over the limit", encodedImage(10000, 4001, Encoding::Jpeg), false, false},
        {"a PNG cut inside its header", png.left(20), false, false},
        {"a PNG cut after its header", png.left(png.size() / 2), true, false},
        {"a JPEG cut after its header", jpeg.left(jpeg.size() / 2), true, false},
        {"text", QByteArray("Chào buổi sáng, đây không phải là ảnh"), false, false},
        {"an SVG", QByteArray("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"9\" "
                              "height=\"9\"/>"),
         false, false},
        {"nothing", QByteArray(), false, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(imageHeaderFits(c.bytes), c.fits) << c.name;
        EXPECT_EQ(!iconPNG(c.bytes).isEmpty(), c.icon) << c.name;
    }
}

TEST(IconPNG, DecodesEveryAllowedFormat) {
    struct Case {
        const char* name;
        Encoding encoding;
    };
    const Case cases[] = {
        {"png", Encoding::Png},   {"jpeg", Encoding::Jpeg}, {"tiff", Encoding::Tiff},
        {"webp", Encoding::Webp}, {"gif", Encoding::Gif},   {"heic", Encoding::Heic},
        {"avif", Encoding::Avif},
    };
    for (const Case& c : cases) {
        const QByteArray bytes = encodedImage(300, 120, c.encoding, 0, true);
        // Stops here when libvips was built without an encoder, so that a missing codec is not
        // mistaken for a decoding failure.
        ASSERT_FALSE(bytes.isEmpty()) << c.name << ": this libvips cannot write the format";
        const QByteArray png = iconPNG(bytes);
        // The icon is a PNG whatever the input format was.
        ASSERT_TRUE(png.startsWith("\x89PNG")) << c.name;
        QImage icon;
        ASSERT_TRUE(icon.loadFromData(png, "PNG")) << c.name;
        // 300 × 120 shrinks by 80 / 300, so the height becomes 32.
        EXPECT_EQ(icon.size(), QSize(80, 32)) << c.name;
    }
}

TEST(IconPNG, LoadsOnlyTheHeifModuleAndOnlyForAHeifPicture) {
    // The PDF, ImageMagick, OpenSlide and JPEG XL modules and their libraries stay out of the
    // process; the HEIF one comes in with the first HEIF picture.
    ASSERT_TRUE(modulesSkipped);
    // The library must be started before its type table can be asked below.
    ASSERT_TRUE(imageLibraryReady());
    // Another test in the same process may have loaded the HEIF module already, so the PNG step is
    // checked for leaving this unchanged, not for zero.
    const bool heifBefore = vips_type_find("VipsOperation", "heifload") != 0;
    ASSERT_FALSE(iconPNG(encodedImage(30, 20, Encoding::Png)).isEmpty());
    EXPECT_EQ(vips_type_find("VipsOperation", "heifload") != 0, heifBefore);
    ASSERT_FALSE(iconPNG(encodedImage(30, 20, Encoding::Heic)).isEmpty());
    EXPECT_NE(vips_type_find("VipsOperation", "heifload"), 0u);
    for (const char* unused : {"pdfload", "magickload", "openslideload", "jxlload"})
        EXPECT_EQ(vips_type_find("VipsOperation", unused), 0u) << unused;
}

TEST(IconPNG, RefusesOtherFormatsAndBadBytes) {
    QByteArray bmp;
    // Qt writes this picture, a sound one in a format outside the accepted set, so its refusal is
    // due to the format and not to damage.
    QBuffer buffer(&bmp);
    buffer.open(QIODevice::WriteOnly);
    QImage(40, 40, QImage::Format_RGB32).save(&buffer, "BMP");
    ASSERT_FALSE(bmp.isEmpty());
    const QByteArray svg(
        "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"40\" height=\"40\">"
        "<rect width=\"40\" height=\"40\" fill=\"red\"/></svg>");
    const QByteArray jpeg = encodedImage(400, 300, Encoding::Jpeg, 0, true);
    const QByteArray png = encodedImage(400, 300, Encoding::Png, 0, true);
    ASSERT_FALSE(jpeg.isEmpty());
    ASSERT_FALSE(png.isEmpty());

    struct Case {
        const char* name;
        QByteArray bytes;
    };
    // The first 40 bytes of a PNG hold its signature and complete header, 33 bytes, but no
    // finished picture data. The icon and the thumbnail must both refuse such input, not return a
    // partly filled picture.
    const Case cases[] = {
        {"empty", QByteArray()},
        {"text", QByteArray("just some copied text, not a picture")},
        {"bmp (other loader)", bmp},
        {"svg (other loader)", svg},
        {"truncated jpeg", jpeg.left(jpeg.size() / 2)},
        {"truncated png", png.left(png.size() / 2)},
        {"header only", png.left(40)},
        {"zero size", declaredPng(0, 0)},
    };
    for (const Case& c : cases) {
        EXPECT_TRUE(iconPNG(c.bytes).isEmpty()) << c.name;
        EXPECT_TRUE(makeThumbnail(c.bytes, 80).isNull()) << c.name;
    }
}

TEST(IconPNG, RefusesADecompressionBombFromItsHeader) {
    // A few dozen bytes declaring 100000 × 100000 pixels (10 GB of grey).
    const QByteArray bomb = declaredPng(100000, 100000);
    // Confirms that the input is tiny, so the refusal must come from the declared size and not
    // from the number of bytes.
    ASSERT_LT(bomb.size(), 100);
    QSize size(-1, -1);
    EXPECT_TRUE(makeThumbnail(bomb, 80, &size).isNull());
    EXPECT_EQ(size, QSize(0, 0));
    EXPECT_TRUE(iconPNG(bomb).isEmpty());
}

}  // namespace
