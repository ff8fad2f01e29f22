// SPDX-License-Identifier: GPL-3.0-or-later
#include "panel/controls.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QPainter>

#include "panel/drawing.h"

// Paints labels and buttons in their own paintEvent, without calling the painting of QLabel or
// QPushButton. A FlatButton's setters store state and ask for a repaint; paintEvent then draws
// background, pressed shade, image and title in that order, building a symbol's image when it is
// first needed. contentWidth measures the title through the same drawnTitle step as the painting,
// so a layout can size the button before it is shown. makeLabel and dressIconButton give controls
// the panel's look.
void Label::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const QRectF box = contentsRect();
    const QString shown = QFontMetricsF(font()).elidedText(text(), Qt::ElideRight, box.width());
    p.setFont(font());
    p.setPen(palette().color(QPalette::WindowText));
    p.drawText(box, alignment() | Qt::TextSingleLine, shown);
}

FlatButton::FlatButton(QWidget* parent) : QPushButton(parent), tint_(mutedColor()) {
    setFlat(true);
    setFocusPolicy(Qt::NoFocus);
    setCursor(Qt::ArrowCursor);
    setFont(uiFont(12, QFont::Medium));
}

void FlatButton::setTint(const QColor& tint) {
    if (tint_ == tint) return;
    tint_ = tint;
    update();
}

void FlatButton::setBackground(const QColor& background) {
    if (background_ == background) return;
    background_ = background;
    update();
}

void FlatButton::setImage(const QImage& image) {
    image_ = image;
    update();
}

void FlatButton::setSymbol(const QString& name, const QColor& color, qreal pointSize) {
    symbol_ = name;
    symbolColor_ = color;
    symbolSize_ = pointSize;
    // Dropping the image is what makes the new symbol appear: paintEvent calls symbolImage while
    // image_ is null, and would go on drawing the previous picture otherwise.
    image_ = QImage();
    update();
}

namespace {

// The title as drawn: the full-width plus of the save button is missing from the usual Latin
// fonts; the plain plus draws in its place instead of an empty box.
QString drawnTitle(const QString& text, const QFontMetricsF& metrics) {
    QString shown = text;
    if (shown.contains(QChar(0xFF0B)) && !metrics.inFontUcs4(0xFF0B))
        shown.replace(QChar(0xFF0B), QLatin1Char('+'));
    return shown;
}

}  // namespace

qreal FlatButton::contentWidth() const {
    const QFontMetricsF metrics(font());
    const QString shown = drawnTitle(text(), metrics);
    const qreal textWidth = shown.isEmpty() ? 0 : metrics.horizontalAdvance(shown);
    qreal imageWidth = 0;
    // Until the first paint a symbol has no image, so its width is taken with the factor 1.2 that
    // symbolImage applies: 15 points count as 18 pixels, which matches the image made later.
    if (!image_.isNull())
        imageWidth = image_.deviceIndependentSize().width();
    else if (!symbol_.isEmpty())
        imageWidth = symbolSize_ * 1.2;
    return textWidth + imageWidth + (textWidth > 0 && imageWidth > 0 ? 5 : 0);
}

bool FlatButton::event(QEvent* event) {
    if (event->type() == QEvent::ToolTipChange) {
        // A name taken from an earlier tooltip follows the new one, while a name set before the
        // first tooltip stays as it is.
        if (text().isEmpty() && (accessibleName().isEmpty() || namedByTip_)) {
            setAccessibleName(toolTip());
            namedByTip_ = true;
        }
    }
    return QPushButton::event(event);
}

void FlatButton::paintEvent(QPaintEvent*) {
    if (image_.isNull() && !symbol_.isEmpty())
        image_ = symbolImage(symbol_, symbolColor_, symbolSize_);
    QPainter p(this);
    p.setOpacity(isEnabled() ? 1.0 : 0.4);
    const QRectF box = rect();
    if (background_.alpha() > 0) fillRounded(p, background_, box, 9);
    if (isDown()) fillRounded(p, QColor(255, 255, 255, 20), box, 9);

    const QFontMetricsF metrics(font());
    const QString shown = drawnTitle(text(), metrics);
    // The 8 pixels leave 4 free on either side and match kFitMargin in header.cpp, so a text-only
    // button that passes the fit test there is not cut here.
    const QString title = metrics.elidedText(shown, Qt::ElideRight, box.width() - 8);
    const qreal textWidth = title.isEmpty() ? 0 : metrics.horizontalAdvance(title);
    QSizeF imageSize;
    if (!image_.isNull()) imageSize = image_.deviceIndependentSize();
    const qreal gap = (textWidth > 0 && !image_.isNull()) ? 5 : 0;
    // Image, gap and title are centred as one group: in a button 96 wide, an image of 18, the gap
    // of 5 and a title of 40 start at 48 - 63 / 2 = 16.5.
    qreal x = box.center().x() - (imageSize.width() + gap + textWidth) / 2;
    if (!image_.isNull()) {
        drawImage(p, image_,
                  QRectF(QPointF(x, box.center().y() - imageSize.height() / 2), imageSize));
        x += imageSize.width() + gap;
    }
    if (!title.isEmpty()) {
        p.setFont(font());
        p.setPen(tint_);
        p.drawText(QRectF(x, box.top(), textWidth + 1, box.height()),
                   Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, title);
    }
}

Label* makeLabel(QWidget* parent, const QString& text, const QColor& color, const QRect& frame,
                 qreal fontSize) {
    auto* label = new Label(text, parent);
    label->setGeometry(frame);
    label->setFont(uiFont(fontSize, QFont::Medium));
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color);
    label->setPalette(palette);
    label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // Mouse events pass through to what lies beneath, so a label placed over a clickable area does
    // not block it.
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    return label;
}

void dressIconButton(FlatButton* button, const QString& symbol, const QString& tooltip) {
    button->setSymbol(symbol, hexColor(0xD9E7FA), 15);
    button->setToolTip(tooltip);
    button->setAccessibleName(tooltip);
    button->setBackground(QColor(255, 255, 255, qRound(0.075 * 255)));
}
