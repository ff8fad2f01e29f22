#include "panel/drawing.h"

#include <QFile>
#include <QFontDatabase>
#include <QGlyphRun>
#include <QHash>
#include <QRawFont>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QPainter>
#include <QPainterPath>
#include <array>
#include <cmath>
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

// The family name of the symbol font, loaded once; empty when it is not installed.
// The symbol font at `pixelSize`, read straight from its file: a launch draws the tray symbol
// before anything else, and going through the font database would first make it list every
// font on the system. Symbols are drawn on the GUI thread; each thread keeps its own fonts.
QRawFont symbolFont(int pixelSize) {
    static const QByteArray data = [] {
        QFile file(QString::fromLatin1(kSymbolFontFile));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }();
    thread_local QHash<int, QRawFont> fonts;
    const auto found = fonts.constFind(pixelSize);
    if (found != fonts.cend()) return *found;
    const QRawFont font(data, pixelSize);
    fonts.insert(pixelSize, font);
    return font;
}

}  // namespace

QColor hexColor(quint32 rgb, qreal alpha) {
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
    const QRawFont font = symbolFont(side);
    if (!font.isValid()) return {};
    const QList<quint32> glyphs = font.glyphIndexesForString(QString(QChar(glyph)));
    if (glyphs.size() != 1 || glyphs.first() == 0) return {};
    QGlyphRun run;
    run.setRawFont(font);
    run.setGlyphIndexes(glyphs);
    run.setPositions({QPointF(0, 0)});
    // Centred as one line of text: its advance across, its ascent and descent down.
    const qreal advance = font.advancesForGlyphIndexes(glyphs).first().x();
    const QPointF baseline((side - advance) / 2,
                           (side - (font.ascent() + font.descent())) / 2 + font.ascent());

    QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::TextAntialiasing, true);
    p.setPen(color);
    p.drawGlyphRun(baseline, run);
    p.end();
    image.setDevicePixelRatio(devicePixelRatio);
    return image;
}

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
    font.setPixelSize(qMax(1, qRound(pointSize)));
    font.setWeight(weight);
    return font;
}

void drawText(QPainter& p, const QString& text, const QColor& color, const QRectF& rect,
              qreal fontSize, QFont::Weight weight) {
    const QFont font = uiFont(fontSize, weight);
    const QString shown = QFontMetricsF(font).elidedText(text, Qt::ElideRight, rect.width());
    p.save();
    p.setFont(font);
    p.setPen(color);
    p.drawText(rect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, shown);
    p.restore();
}
