// SPDX-License-Identifier: GPL-3.0-or-later
// What `pictavor` accepts as its picture: PNG kept as it is, the other formats converted,
// everything else refused with a message, under the history's size and pixel bounds.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include "pictavor/picture.h"
#include "store/image.h"
#include "store/memory.h"
#include "store/vips_fixtures.h"

namespace {

// Gives pictureAsPNG encoded, cut and padded bytes held in memory, and gives readPicture an open
// descriptor on files of chosen lengths. The two are checked apart, so the files need not hold a
// picture. Both answer with an optional and fill an error text on refusal, and the size cases are
// built from kMaxImageBytes.
const QString kUnreadable = QStringLiteral(
    "Không đọc được ảnh: định dạng chưa hỗ trợ, tệp hỏng hoặc lớn hơn 40 triệu điểm ảnh");

TEST(PictureTest, PngIsKeptOtherFormatsBecomePngAndTheRestIsRefused) {
    const QByteArray png = encodedImage(30, 20, Encoding::Png);
    // The 6 is the orientation, a quarter turn, so 30 by 20 pixels as stored come out as 20 by 30.
    const QByteArray jpeg = encodedImage(30, 20, Encoding::Jpeg, 6);
    ASSERT_FALSE(png.isEmpty());
    ASSERT_FALSE(jpeg.isEmpty());
    QString error;
    EXPECT_EQ(pictureAsPNG(png, &error), png);

    const std::optional<QByteArray> converted = pictureAsPNG(jpeg, &error);
    ASSERT_TRUE(converted);
    EXPECT_TRUE(converted->startsWith("\x89PNG"));
    // Turned upright by its orientation, at full size.
    EXPECT_EQ(QImage::fromData(*converted, "PNG").size(), QSize(20, 30));

    struct Case {
        const char* name;
        QByteArray bytes;
        QString error;
    };
    // 8000 × 5001 is 40,008,000 pixels, just past the 40 million in the message. The last row
    // starts with a whole valid PNG, so only its length can refuse it.
    const Case refused[] = {
        {"empty", QByteArray(), QStringLiteral("Không có ảnh ở đầu vào")},
        {"text", QByteArray("không phải ảnh"), kUnreadable},
        {"a truncated PNG", png.left(png.size() / 2), kUnreadable},
        {"over the pixel bound", declaredPng(8000, 5001), kUnreadable},
        {"over 16 MiB", png + QByteArray(kMaxImageBytes, '\0'),
         QStringLiteral("Ảnh lớn hơn 16 MB")},
    };
    for (const Case& c : refused) {
        SCOPED_TRACE(c.name);
        // Cleared so that a message left by the row before cannot satisfy the comparison.
        error.clear();
        EXPECT_FALSE(pictureAsPNG(c.bytes, &error));
        EXPECT_EQ(error, c.error);
    }
}

TEST(PictureTest, ReadingStopsAfterSixteenMebibytes) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    struct Case {
        qint64 size;
        bool read;
    };
    for (const Case c :
         {Case{kMaxImageBytes, true}, Case{kMaxImageBytes + 1, false}, Case{0, false}}) {
        SCOPED_TRACE(c.size);
        const QString path = dir.filePath(QString::number(c.size));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // Only the length is set, so a successful read shows that readPicture does not judge the
        // format.
        ASSERT_TRUE(file.resize(c.size));
        file.close();
        const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY);
        QString error;
        const std::optional<QByteArray> bytes = readPicture(fd, &error);
        ::close(fd);
        EXPECT_EQ(bytes.has_value(), c.read);
        if (bytes) {
            EXPECT_EQ(bytes->size(), c.size);
        } else {
            EXPECT_FALSE(error.isEmpty());
        }
    }
}

}  // namespace
