// SPDX-License-Identifier: GPL-3.0-or-later
#include "panel/drawing.h"

#include <gtest/gtest.h>
#include <QFontDatabase>
#include <QPainter>
#include <QRawFont>

namespace {

// Every symbol name the product draws must map to a glyph that the installed symbol font
// really has; a wrong code point would draw an empty box.
TEST(Symbols, EveryNameHasAGlyphInTheFont) {
    // QRawFont reads the file by path and bypasses the font database, so no similar font can be
    // substituted. If the file is absent, the validity assertion ends the test before any name is
    // tried.
    QRawFont font(QStringLiteral("/usr/share/fonts/truetype/material-design-icons-iconfont/"
                                 "MaterialIcons-Regular.ttf"),
                  24);
    ASSERT_TRUE(font.isValid());
    for (const char* name : {"square.stack.3d.up",
                             "square.stack.3d.up.fill",
                             "checkmark.circle",
                             "exclamationmark.triangle",
                             "gearshape",
                             "magnifyingglass",
                             "plus.magnifyingglass",
                             "pin",
                             "pin.fill",
                             "text.alignleft",
                             "link",
                             "photo",
                             "photo.on.rectangle",
                             "doc.on.doc",
                             "chevron.left",
                             "chevron.backward",
                             "chevron.right",
                             "plus",
                             "minus",
                             "xmark"}) {
        // symbolGlyph answers 0 for a name it does not map, so the assertion stops at the first
        // unmapped name. A mapped code point that the font lacks is only recorded, and the loop
        // goes on.
        const char16_t glyph = symbolGlyph(QString::fromLatin1(name));
        ASSERT_NE(glyph, 0) << name;
        EXPECT_TRUE(font.supportsCharacter(QChar(glyph))) << name;
    }
    EXPECT_EQ(symbolGlyph(QStringLiteral("no.such.symbol")), 0);
}

// Symbols are drawn from the font file directly; they look as the glyph drawn as centred text
// through Qt's font database does.
TEST(Symbols, ImageMatchesTheGlyphDrawnAsCentredText) {
    const QString file = QStringLiteral(
        "/usr/share/fonts/truetype/material-design-icons-iconfont/MaterialIcons-Regular.ttf");
    // A font that fails to load yields the id -1, whose family list is empty, so the assertion
    // below covers a failed load as well as a font without families.
    const QStringList families =
        QFontDatabase::applicationFontFamilies(QFontDatabase::addApplicationFont(file));
    ASSERT_FALSE(families.isEmpty());
    for (const char* name : {"square.stack.3d.up", "checkmark.circle", "xmark", "photo"}) {
        for (const qreal size : {15.0, 22.0}) {
            const QImage drawn = symbolImage(QString::fromLatin1(name), Qt::white, size, 2.0);
            ASSERT_FALSE(drawn.isNull()) << name;
            // The canvas copies the image's size in device pixels but keeps a pixel ratio of 1.
            // Setting the font's pixel size to that full width therefore gives a glyph at the same
            // scale as the one in the 2.0 ratio image.
            QImage text(drawn.size(), QImage::Format_ARGB32_Premultiplied);
            text.fill(Qt::transparent);
            QFont font(families.first());
            font.setPixelSize(text.width());
            QPainter p(&text);
            p.setFont(font);
            p.setPen(Qt::white);
            p.drawText(QRectF(QPointF(0, 0), text.size()), Qt::AlignCenter,
                       QString(QChar(symbolGlyph(QString::fromLatin1(name)))));
            // Painting must end before the pixels are read for the comparison.
            p.end();
            qint64 difference = 0;
            qint64 ink = 0;
            for (int y = 0; y < text.height(); ++y)
                for (int x = 0; x < text.width(); ++x) {
                    // Both images are drawn in white, so alpha alone tells how far each pixel is
                    // covered.
                    difference += std::abs(qAlpha(drawn.pixel(x, y)) - qAlpha(text.pixel(x, y)));
                    ink += qAlpha(text.pixel(x, y));
                }
            EXPECT_GT(ink, 0) << name;
            // The summed difference must stay under 2% of the text's ink, in whole numbers: with
            // ink 10000, a difference of 199 gives 9950 and passes, while 200 gives 10000 and
            // fails.
            EXPECT_LT(difference * 50, ink) << name << " at " << size << " differs by "
                                            << difference << " of " << ink;
        }
    }
}

TEST(Symbols, ImageIsDrawnInTheGivenColourOnly) {
    const QColor teal = hexColor(0x71E6E4);
    const QImage image = symbolImage(QStringLiteral("checkmark.circle"), teal, 16, 2.0);
    ASSERT_FALSE(image.isNull());
    EXPECT_DOUBLE_EQ(image.devicePixelRatio(), 2.0);
    int inked = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            // Thinly covered edge pixels are skipped because a low alpha can leave their colour
            // inexact. The count of inked pixels checked afterwards keeps an empty image from
            // passing.
            if (c.alpha() < 250) continue;
            ++inked;
            EXPECT_NEAR(c.red(), teal.red(), 2);
            EXPECT_NEAR(c.green(), teal.green(), 2);
            EXPECT_NEAR(c.blue(), teal.blue(), 2);
        }
    EXPECT_GT(inked, 20);
    EXPECT_TRUE(symbolImage(QStringLiteral("unknown"), teal, 16).isNull());
}

TEST(Colours, HexComponentsAndAlpha) {
    const QColor c = hexColor(0x166B88, 0.37);
    EXPECT_EQ(c.red(), 0x16);
    EXPECT_EQ(c.green(), 0x6B);
    EXPECT_EQ(c.blue(), 0x88);
    // Alpha is stored as an integer, so 0.37 comes back only approximately and needs a tolerance,
    // unlike the three colour bytes.
    EXPECT_NEAR(c.alphaF(), 0.37, 0.01);
    EXPECT_EQ(accentColor(), QColor(113, 230, 228));
    EXPECT_EQ(mutedColor(), QColor(0x9E, 0xAA, 0xC6));
}

TEST(Text, LongTextIsCutAtTheTail) {
    QImage canvas(200, 30, QImage::Format_ARGB32_Premultiplied);
    canvas.fill(Qt::black);
    QPainter p(&canvas);
    // 200 wide letters far exceed the 100 pixel rectangle, and the canvas is twice as wide, so any
    // overflow lands on black. The scan starts at x 101, which leaves one column of slack after
    // the last inside column, 99.
    drawText(p, QString(200, QLatin1Char('W')), Qt::white, QRectF(0, 0, 100, 30), 13,
             QFont::Medium);
    p.end();
    // Nothing may be drawn beyond the rectangle's right edge.
    for (int y = 0; y < canvas.height(); ++y)
        for (int x = 101; x < canvas.width(); ++x)
            ASSERT_EQ(canvas.pixelColor(x, y), QColor(Qt::black)) << x << "," << y;
}

}  // namespace
