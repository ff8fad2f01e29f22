// SPDX-License-Identifier: GPL-3.0-or-later
#include "capture/classify.h"

#include <gtest/gtest.h>
#include <plist/plist.h>
#include <QtEndian>

#include "store/image.h"
#include "store/memory.h"
#include "store/vips_fixtures.h"

namespace {

// Checks how captured data is classified and shown: text decoded by declared type, links told from
// text, titles for links, images and files, image formats told from bytes, and file lists stored
// and read back. Two helpers build input by hand: UTF-16 bytes in a chosen order without a
// byte-order mark, and the type box that opens an ISO media file. Most tests are tables whose loop
// labels a failure with its case. The tests share only constants, so they can run in any order.
QByteArray utf16Bytes(const QString& text, bool bigEndian) {
    QByteArray bytes;
    // A character beyond U+FFFF arrives here as two surrogates, and each is written as its own
    // pair, which is what UTF-16 wants.
    for (const QChar c : text) {
        char pair[2];
        if (bigEndian)
            qToBigEndian<quint16>(c.unicode(), pair);
        else
            qToLittleEndian<quint16>(c.unicode(), pair);
        bytes.append(pair, 2);
    }
    return bytes;
}

// Mixes ASCII with letters beyond Latin-1, so a wrong byte order cannot pass unnoticed: "T" is 54
// 00 in little-endian and would read as U+5400 if swapped.
const QString kVietnamese = QStringLiteral("Tiếng Việt");

TEST(DecodeTextData, DecodesUtf16ByType) {
    const QByteArray little = utf16Bytes(kVietnamese, false);
    const QByteArray big = utf16Bytes(kVietnamese, true);
    EXPECT_EQ(decodeTextData(QStringLiteral("public.utf16-plain-text"), little), kVietnamese);
    // Byte-order mark detection, host order (little-endian here) without one.
    const QString external = QStringLiteral("public.utf16-external-plain-text");
    // The mark must choose the order and then disappear: a U+FEFF left at the front of the result
    // would make the strings differ.
    EXPECT_EQ(decodeTextData(external, "\xFE\xFF" + big), kVietnamese);
    EXPECT_EQ(decodeTextData(external, "\xFF\xFE" + little), kVietnamese);
    EXPECT_EQ(decodeTextData(external, little), kVietnamese);
}

TEST(DecodeTextData, DecodesUtf8StrictlyAndRtf) {
    EXPECT_EQ(decodeTextData(QStringLiteral("public.plain-text"), kVietnamese.toUtf8()),
              kVietnamese);
    EXPECT_EQ(decodeTextData(QStringLiteral("text/markdown"), "# a"), QStringLiteral("# a"));
    // One bad sequence refuses the whole value, "ok" included; no replacement characters are put
    // in. The next case ends after a lead byte that still needs its continuation.
    EXPECT_FALSE(decodeTextData(QStringLiteral("public.plain-text"), "ok \xFF\xFE").has_value());
    EXPECT_FALSE(decodeTextData(QStringLiteral("public.markdown"), "\xC3").has_value());
    // RTF writes a character as a decimal code unit: 7879 is U+1EC7, "ệ". The "?" after it is the
    // fallback for readers without Unicode and must not reach the text.
    EXPECT_EQ(decodeTextData(QStringLiteral("public.rtf"), "{\\rtf1 Vi\\u7879?t}"),
              QStringLiteral("Việt"));
}

TEST(DecodeTextData, DecodesOneByteToOneMebibyte) {
    const QString type = QStringLiteral("public.plain-text");
    EXPECT_FALSE(decodeTextData(type, QByteArray()).has_value());
    EXPECT_EQ(decodeTextData(type, "a"), QStringLiteral("a"));
    // The limit is inclusive: 1048576 bytes (1024 × 1024) still decode, one more does not.
    EXPECT_EQ(decodeTextData(type, QByteArray(1048576, 'a'))->size(), 1048576);
    EXPECT_FALSE(decodeTextData(type, QByteArray(1048577, 'a')).has_value());
    // The limit counts bytes, not characters: this is only 524289 UTF-16 units. The length is
    // even, so an incomplete last unit cannot be the reason for the refusal.
    EXPECT_FALSE(decodeTextData(QStringLiteral("public.utf16-plain-text"), QByteArray(1048578, 'a'))
                     .has_value());
}

TEST(TextKind, TellsLinksFromText) {
    // A link is the whole text, with http or https in either case followed by "://". Any white
    // space inside, the no-break space included, makes it text, so a link followed by words is not
    // a link.
    const struct {
        const char* text;
        int kind;
    } cases[] = {
        {"https://example.com", kLinkItem},
        {"http://example.com/a?b=c", kLinkItem},
        {"HTTPS://EXAMPLE.COM/PATH", kLinkItem},
        {"https://example.com xem thử", kTextItem},
        {"https://example.com\nhttps://example.org", kTextItem},
        {"https://example.com\u00A0x", kTextItem},
        {"ftp://example.com", kTextItem},
        {"example.com", kTextItem},
        {"https:/example.com", kTextItem},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(textKind(QString::fromUtf8(c.text)), c.kind) << c.text;
    }
}

TEST(LinkTitle, DecodesLettersAndSpacesAndKeepsWhatWouldMisleadEscaped) {
    // Escapes are decoded as whole UTF-8 characters: %E1%BB%99 becomes "ộ", while a sequence that
    // is cut short or invalid stays as written. Of the ASCII escapes here only %20 is decoded;
    // showing %2F as "/" would make the path look different from the real one.
    const struct {
        const char* link;
        const char* title;
    } cases[] = {
        {"https://vi.wikipedia.org/wiki/H%C3%A0_N%E1%BB%99i",
         "https://vi.wikipedia.org/wiki/Hà_Nội"},
        {"https://x.vn/s%c3%b4ng%20h%E1%BB%93ng", "https://x.vn/sông hồng"},
        {"https://x.vn/a%2Fb%3Fc%25d%23e", "https://x.vn/a%2Fb%3Fc%25d%23e"},  // ASCII stays
        {"https://x.vn/%0A%00%7F", "https://x.vn/%0A%00%7F"},                  // controls
        {"https://x.vn/%E2%80%AEgnp.exe", "https://x.vn/%E2%80%AEgnp.exe"},    // RTL override
        {"https://x.vn/a%E2%80%8Bb", "https://x.vn/a%E2%80%8Bb"},              // zero width
        {"https://x.vn/%C2%A0", "https://x.vn/%C2%A0"},                        // no-break space
        {"https://x.vn/caf%E9", "https://x.vn/caf%E9"},                        // Latin-1, no UTF-8
        {"https://x.vn/%C3", "https://x.vn/%C3"},                              // cut short
        {"https://x.vn/%C3%28", "https://x.vn/%C3%28"},                        // bad continuation
        {"https://x.vn/%C0%AF", "https://x.vn/%C0%AF"},                        // overlong "/"
        {"https://x.vn/%ED%A0%80", "https://x.vn/%ED%A0%80"},                  // surrogate
        {"https://x.vn/%F0%9F%98%80%", "https://x.vn/😀%"},
        {"https://x.vn/%zz%4", "https://x.vn/%zz%4"},
        {"https://x.vn/Hà", "https://x.vn/Hà"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(linkTitle(QString::fromUtf8(c.link)), QString::fromUtf8(c.title)) << c.link;
}

TEST(ImageTitle, UsesDecimalUnitsAndTheVietnameseComma) {
    // Units step by 1000, not 1024, and each has its own precision: none for kB, one decimal for
    // MB, two for GB.
    EXPECT_EQ(byteCountText(999), QStringLiteral("999 byte"));
    EXPECT_EQ(byteCountText(245000), QStringLiteral("245 kB"));
    EXPECT_EQ(byteCountText(1234567), QStringLiteral("1,2 MB"));
    EXPECT_EQ(byteCountText(16777216), QStringLiteral("16,8 MB"));
    // A count that rounds up to the next unit is shown in that unit.
    EXPECT_EQ(byteCountText(999499), QStringLiteral("999 kB"));
    // 999500 / 1000 = 999.5, which would round to "1000 kB", so the unit moves up. In the same way
    // 999950000 is 999.95 MB, which would round to "1000,0 MB".
    EXPECT_EQ(byteCountText(999500), QStringLiteral("1,0 MB"));
    EXPECT_EQ(byteCountText(999949999), QStringLiteral("999,9 MB"));
    EXPECT_EQ(byteCountText(999950000), QStringLiteral("1,00 GB"));
    EXPECT_EQ(imageTitle(QStringLiteral("PNG"), 245000), QStringLiteral("Ảnh PNG · 245 kB"));
}

// An ISO media file's type box: its major brand, a minor version and the compatible brands.
QByteArray typeBox(const QByteArray& major, const QList<QByteArray>& compatible) {
    // Four bytes are held for the size, which is known only once the brands are in.
    QByteArray box(4, '\0');
    box += "ftyp" + major + QByteArray(4, '\0');
    for (const QByteArray& brand : compatible) box += brand;
    // The size counts itself: with three compatible brands it is 4 + 4 + 4 + 4 + 12 = 28.
    qToBigEndian<quint32>(quint32(box.size()), box.data());
    // The filler lies outside the stated size, like the rest of a real file. With one compatible
    // brand the box ends at 20, so an "avif" added after the filler starts at 36 and must not
    // count as a brand.
    return box + QByteArray(16, 'x');
}

// Every format the decoder reads is told by its own bytes; what it does not read is nothing.
TEST(ImageTypeOfData, TellsTheFormatFromTheBytes) {
    struct Case {
        const char* name;
        QByteArray bytes;
        std::optional<QString> type;
    };
    // Bytes holding a NUL are given with their length, since a plain literal would end at the
    // first one. The refused cases include near misses: MP4 has the same type box as HEIC, and
    // WAVE the same RIFF start as WebP.
    const Case cases[] = {
        {"PNG", encodedImage(8, 8, Encoding::Png), "public.png"},
        {"JPEG", encodedImage(8, 8, Encoding::Jpeg), "public.jpeg"},
        {"TIFF", encodedImage(8, 8, Encoding::Tiff), "public.tiff"},
        {"WebP", encodedImage(8, 8, Encoding::Webp), "org.webmproject.webp"},
        {"GIF", encodedImage(8, 8, Encoding::Gif), "com.compuserve.gif"},
        {"HEIC", encodedImage(8, 8, Encoding::Heic), "public.heic"},
        {"AVIF", encodedImage(8, 8, Encoding::Avif), "public.avif"},
        {"big-endian TIFF", QByteArray("MM\0*\0\0\0\x08", 8), "public.tiff"},
        {"generic HEIF naming AVIF", typeBox("mif1", {"mif1", "miaf", "avif"}), "public.avif"},
        {"generic HEIF naming HEIC", typeBox("mif1", {"mif1", "heic"}), "public.heic"},
        {"HEIF naming AVIF past its box", typeBox("mif1", {"mif1"}) + "avif", "public.heic"},
        {"an MP4 video", typeBox("isom", {"isom", "avc1"}), std::nullopt},
        {"a bitmap", QByteArray("BM\x3a\0\0\0", 6), std::nullopt},
        {"a WAVE sound", QByteArray("RIFF\x24\0\0\0WAVEfmt ", 16), std::nullopt},
        {"an SVG", "<svg xmlns=\"http://www.w3.org/2000/svg\"/>", std::nullopt},
        {"text", "Mật khẩu wifi: 88889999xyz", std::nullopt},
        {"a cut PNG signature", QByteArray("\x89PNG\r\n", 6), std::nullopt},
        {"nothing", QByteArray(), std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Stops if a fixture expected to have a type came out empty, so a failed encoder is not
        // mistaken for a failed detection.
        ASSERT_TRUE(c.bytes.size() > 0 || !c.type);
        EXPECT_EQ(imageTypeOfData(c.bytes), c.type);
    }
}

// One URL already escaped, one folder with a raw letter and a trailing slash, and the root, which
// has no last component to name it by.
const QList<QUrl> kFiles = {QUrl(QStringLiteral("file:///home/an/B%C3%A1o%20c%C3%A1o.pdf")),
                            QUrl(QStringLiteral("file:///home/an/Ảnh/")),
                            QUrl(QStringLiteral("file:///"))};

TEST(FileList, TitleJoinsTheLastPathComponents) {
    EXPECT_EQ(fileListTitle(kFiles), QStringLiteral("Báo cáo.pdf, Ảnh, /"));
}

TEST(FileList, DataIsABinaryPropertyListOfTheAbsoluteUrls) {
    const QByteArray data = fileListData(kFiles);
    ASSERT_TRUE(data.startsWith("bplist00"));
    // Stays null if parsing fails, which the check below relies on.
    plist_t root = nullptr;
    plist_from_bin(data.constData(), uint32_t(data.size()), &root);
    ASSERT_NE(root, nullptr);
    ASSERT_EQ(plist_get_node_type(root), PLIST_ARRAY);
    ASSERT_EQ(plist_array_get_size(root), 3u);
    QStringList strings;
    for (uint32_t i = 0; i < 3; ++i) {
        char* value = nullptr;
        // libplist hands out a copy of the string that the caller must free; the array item still
        // belongs to the root and goes with it.
        plist_get_string_val(plist_array_get_item(root, i), &value);
        strings.append(QString::fromUtf8(value));
        free(value);
    }
    plist_free(root);
    // Order is kept, the folder keeps its slash, and the raw "Ả" is now escaped as %E1%BA%A2, its
    // UTF-8 bytes.
    EXPECT_EQ(strings, QStringList({QStringLiteral("file:///home/an/B%C3%A1o%20c%C3%A1o.pdf"),
                                    QStringLiteral("file:///home/an/%E1%BA%A2nh/"),
                                    QStringLiteral("file:///")}));
}

TEST(FileList, StoredListsAreReadBackAndAStringWithANulIsRefused) {
    const std::optional<QList<QUrl>> urls = fileListURLs(fileListData(kFiles));
    ASSERT_TRUE(urls);
    EXPECT_EQ(urls->size(), 3);
    EXPECT_EQ(urls->first().toLocalFile(), QStringLiteral("/home/an/Báo cáo.pdf"));
    // A binary property list whose string holds a NUL: libplist's copy of it asserts.
    const QByteArray nul = QByteArray::fromBase64(
        "YnBsaXN0MDChAXRtcC8ICyYAAAAAL2hvbWUvdS9hJTIwYi50eHRcZmlsZTovLy90bXAvCAsmAAAAAAAAAQEAAAAA"
        "AAAAAwAAAAAAAAAAAAAAAAAAADM=");
    // Base64 decoding skips characters it does not know, so the length shows that the sample
    // arrived whole.
    ASSERT_EQ(nul.size(), 86);
    // The whole list is refused, rather than returned with a path cut at the NUL.
    EXPECT_EQ(fileListURLs(nul), std::nullopt);
}

}  // namespace
