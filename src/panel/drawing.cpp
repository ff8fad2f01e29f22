// SPDX-License-Identifier: GPL-3.0-or-later
#include "panel/drawing.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <QFile>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QPainter>
#include <QPainterPath>
#include <array>
#include <cmath>
#include <memory>
#include <mutex>
#include <utility>

namespace {

// Every symbol the product draws, and the Material Icons glyph chosen for it.
constexpr std::array<std::pair<const char*, char16_t>, 20> kSymbols{{
    {"square.stack.3d.up", 0xe53b},        // layers: the application mark
    {"square.stack.3d.up.fill", 0xe53b},   // layers
    {"checkmark.circle", 0xe92d},          // check_circle_outline
    {"exclamationmark.triangle", 0xe002},  // warning
    {"gearshape", 0xe8b8},                 // settings
    {"magnifyingglass", 0xe8b6},           // search
    {"plus.magnifyingglass", 0xe8ff},      // zoom_in
    {"pin", 0xf10d},                       // push_pin
    {"pin.fill", 0xf10d},                  // push_pin
    {"text.alignleft", 0xe236},            // format_align_left
    {"link", 0xe157},                      // link
    {"photo", 0xe410},                     // photo
    {"photo.on.rectangle", 0xe413},        // photo_library
    {"doc.on.doc", 0xe14d},                // content_copy
    {"chevron.left", 0xe5cb},              // chevron_left
    {"chevron.backward", 0xe5cb},          // chevron_left
    {"chevron.right", 0xe5cc},             // chevron_right
    {"plus", 0xe145},                      // add
    {"minus", 0xe15b},                     // remove
    {"xmark", 0xe5cd},                     // close
}};

constexpr const char* kSymbolFontFile =
    "/usr/share/fonts/truetype/material-design-icons-iconfont/MaterialIcons-Regular.ttf";

// The symbol font, opened by FreeType straight from its file: a launch draws the tray symbol
// before anything else, and Qt's font machinery would first load the system's whole font
// configuration. Null when the font is not installed.
struct SymbolFace {
    // FreeType does not copy the buffer given to FT_New_Memory_Face, so these bytes must stay
    // unchanged in memory for as long as the face is open.
    QByteArray data;
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    std::mutex use;  // a FreeType face serves one caller at a time
};

// The static local runs the lambda once, on the first call, even when several threads arrive
// together. A failure is remembered too: a font installed while the process runs is not picked up
// until the next start.
SymbolFace* symbolFace() {
    static SymbolFace* const opened = []() -> SymbolFace* {
        auto font = std::make_unique<SymbolFace>();
        QFile file(QString::fromLatin1(kSymbolFontFile));
        if (file.open(QIODevice::ReadOnly)) font->data = file.readAll();
        if (font->data.isEmpty() || FT_Init_FreeType(&font->library) != 0) return nullptr;
        if (FT_New_Memory_Face(font->library,
                               reinterpret_cast<const FT_Byte*>(font->data.constData()),
                               FT_Long(font->data.size()), 0, &font->face) != 0) {
            // The unique_ptr frees the struct but knows nothing of the FreeType library inside it,
            // so that is closed by hand before giving up.
            FT_Done_FreeType(font->library);
            return nullptr;
        }
        // Kept for the life of the process.
        return font.release();
    }();
    return opened;
}

}  // namespace

QColor hexColor(quint32 rgb, qreal alpha) {
    // Each channel is one byte of the number: 0x71E6E4 gives red 0x71 (113), green 0xE6 (230) and
    // blue 0xE4 (228).
    QColor c((rgb >> 16) & 0xff, (rgb >> 8) & 0xff, rgb & 0xff);
    c.setAlphaF(static_cast<float>(alpha));
    return c;
}

QColor accentColor() {
    return hexColor(0x71E6E4);
}
QColor mutedColor() {
    return hexColor(0x9EAAC6);
}

QPalette panelPalette() {
    const QColor text = hexColor(0xF5F5FE);
    QPalette p;
    // Active and Inactive get the same colours, so the controls do not change shade when the
    // window loses focus.
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
        p.setColor(group, QPalette::Window, hexColor(0x171B2E));
        p.setColor(group, QPalette::WindowText, text);
        p.setColor(group, QPalette::Base, hexColor(0x070C1A));
        p.setColor(group, QPalette::AlternateBase, hexColor(0x101323));
        p.setColor(group, QPalette::Text, text);
        p.setColor(group, QPalette::PlaceholderText, mutedColor());
        p.setColor(group, QPalette::Button, hexColor(0x21314A));
        p.setColor(group, QPalette::ButtonText, text);
        p.setColor(group, QPalette::BrightText, Qt::white);
        p.setColor(group, QPalette::Highlight, hexColor(0x334875));
        p.setColor(group, QPalette::HighlightedText, Qt::white);
        p.setColor(group, QPalette::Light, hexColor(0x3A4260));
        p.setColor(group, QPalette::Midlight, hexColor(0x292E42));
        p.setColor(group, QPalette::Mid, hexColor(0x292E42));
        p.setColor(group, QPalette::Dark, hexColor(0x070C1A));
        p.setColor(group, QPalette::Shadow, Qt::black);
        p.setColor(group, QPalette::ToolTipBase, hexColor(0x21314A));
        p.setColor(group, QPalette::ToolTipText, text);
        p.setColor(group, QPalette::Link, accentColor());
    }
    // Just six roles are overridden for disabled controls; the remaining ones keep what the
    // default-constructed palette holds.
    p.setColor(QPalette::Disabled, QPalette::Window, hexColor(0x171B2E));
    p.setColor(QPalette::Disabled, QPalette::Base, hexColor(0x070C1A));
    p.setColor(QPalette::Disabled, QPalette::Button, hexColor(0x1A2233));
    for (const QPalette::ColorRole role :
         {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        p.setColor(QPalette::Disabled, role, hexColor(0x5C6580));
    return p;
}

// Pen, brush and render hint are restored afterwards, so callers can mix fills with their own
// drawing. The painter's current opacity, clip and transform still apply to the fill.
void fillRounded(QPainter& p, const QColor& color, const QRectF& rect, qreal radius) {
    p.save();
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setPen(Qt::NoPen);
    p.setBrush(color);
    if (radius <= 0)
        p.drawRect(rect);
    else
        p.drawRoundedRect(rect, radius, radius);
    p.restore();
}

char16_t symbolGlyph(const QString& name) {
    for (const auto& [symbol, glyph] : kSymbols)
        if (name == QLatin1String(symbol)) return glyph;
    return 0;
}

QImage symbolImage(const QString& name, const QColor& color, qreal pointSize,
                   qreal devicePixelRatio) {
    const char16_t glyph = symbolGlyph(name);
    if (glyph == 0 || pointSize <= 0) return {};

    // Material glyphs fill their em square, so the image is one em wide and high; a little
    // larger than the point size keeps the visual weight of the symbols.
    const int side = static_cast<int>(std::ceil(pointSize * 1.2 * devicePixelRatio));
    SymbolFace* font = symbolFace();
    if (!font) return {};
    // The face holds one current size and one glyph slot. The lock therefore has to last from
    // setting the size until the last coverage byte is read, or another caller's load would
    // replace the bitmap halfway through.
    const std::lock_guard lock(font->use);
    FT_Face face = font->face;
    // The index is checked first because loading a character the font lacks succeeds with its
    // missing-glyph shape, which would then be drawn as the symbol.
    if (FT_Get_Char_Index(face, glyph) == 0 || FT_Set_Pixel_Sizes(face, 0, FT_UInt(side)) != 0 ||
        FT_Load_Char(face, glyph, FT_LOAD_RENDER | FT_LOAD_TARGET_LIGHT) != 0)
        return {};
    const FT_Bitmap& coverage = face->glyph->bitmap;
    // The copy loop reads one byte of coverage per pixel, so a bitmap in another layout is refused
    // rather than misread.
    if (coverage.pixel_mode != FT_PIXEL_MODE_GRAY) return {};
    // Centred as one line of text: its advance across, its ascent and descent down.
    const qreal advance = face->glyph->advance.x / 64.0;
    const qreal ascent = face->size->metrics.ascender / 64.0;
    const qreal descent = -face->size->metrics.descender / 64.0;
    const int left = qRound((side - advance) / 2) + face->glyph->bitmap_left;
    // bitmap_top counts upwards from the baseline while image rows count downwards, hence the
    // subtraction. With side 36, ascent 36 and descent 0 the baseline is at 36, and a bitmap_top
    // of 33 starts the glyph at row 3.
    const int top = qRound((side - (ascent + descent)) / 2 + ascent) - face->glyph->bitmap_top;

    QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
    // A new QImage has undefined pixels, and the loop writes just those with coverage, so the rest
    // must be cleared first.
    image.fill(Qt::transparent);
    const QRgb ink = color.rgba();
    for (int row = 0; row < int(coverage.rows); ++row) {
        const int y = top + row;
        // Parts of a glyph that reach outside the square are dropped; without this test and the
        // one on x, the writes would leave the image's memory.
        if (y < 0 || y >= side) continue;
        // Rows are pitch bytes apart, which can be more than the width because of padding.
        const uchar* line = coverage.buffer + qsizetype(row) * coverage.pitch;
        auto* pixels = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int column = 0; column < int(coverage.width); ++column) {
            const int x = left + column;
            if (x < 0 || x >= side || line[column] == 0) continue;
            // Coverage scales the ink's own alpha: alpha 128 at coverage 128 gives 128 * 128 / 255
            // = 64. The colour is then premultiplied, as the image format requires.
            const int alpha = qAlpha(ink) * line[column] / 255;
            pixels[x] = qPremultiply(qRgba(qRed(ink), qGreen(ink), qBlue(ink), alpha));
        }
    }
    image.setDevicePixelRatio(devicePixelRatio);
    return image;
}

// The image is stretched to the rectangle whatever its proportions, so a caller that wants them
// kept has to pass a fitting rectangle, as Entry::draw does for thumbnails.
void drawImage(QPainter& p, const QImage& image, const QRectF& rect) {
    if (image.isNull()) return;
    p.save();
    p.setCompositionMode(QPainter::CompositionMode_SourceOver);
    p.setOpacity(1.0);
    p.setRenderHint(QPainter::SmoothPixmapTransform, true);
    p.drawImage(rect, image);
    p.restore();
}

QFont uiFont(qreal pointSize, QFont::Weight weight) {
    // Sizes are given in panel points, which are screen pixels at scale 1.
    QFont font(QStringLiteral("Noto Sans"));
    // Qt rejects a pixel size of zero or less, hence the floor of 1. Fractions are rounded, so
    // 11.5 becomes 12.
    font.setPixelSize(qMax(1, qRound(pointSize)));
    font.setWeight(weight);
    return font;
}

void drawText(QPainter& p, const QString& text, const QColor& color, const QRectF& rect,
              qreal fontSize, QFont::Weight weight) {
    const QFont font = uiFont(fontSize, weight);
    // The text is measured with the very font it is drawn in; with another one the ellipsis would
    // fall too early or too late.
    const QString shown = QFontMetricsF(font).elidedText(text, Qt::ElideRight, rect.width());
    p.save();
    p.setFont(font);
    p.setPen(color);
    p.drawText(rect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, shown);
    p.restore();
}
