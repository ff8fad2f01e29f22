// SPDX-License-Identifier: GPL-3.0-or-later
#include "panel/shelf.h"

#include <QBitmap>
#include <QCloseEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QWindow>

#include "panel/drawing.h"

Shelf::Shelf(QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint) {
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_DeleteOnClose, false);
    setWindowTitle(QStringLiteral("Tarnel"));
    setFixedSize(kPanelWidth, kPanelHeight);
    setMouseTracking(true);
}

QRegion roundedShape(const QSize& size, int radius) {
    QBitmap bits(size);
    bits.fill(Qt::color0);
    QPainter p(&bits);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::color1);
    // Without antialiasing the outline is the set of pixels whose centres the body covers.
    p.drawRoundedRect(QRectF(0, 0, size.width(), size.height()), radius, radius);
    p.end();
    return QRegion(bits);
}

void Shelf::setRounded(bool rounded) {
    rounded_ = rounded;
    if (rounded)
        setMask(roundedShape(size(), kPanelRadius));
    else if (!mask().isEmpty())
        clearMask();
}

void Shelf::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (rounded_) setMask(roundedShape(size(), kPanelRadius));
}

Shelf::~Shelf() {
    // The controller may be going away too: it hears nothing more from this panel.
    resignedKey = nullptr;
    closeRequested = nullptr;
    hide();
}

bool Shelf::event(QEvent* event) {
    if (event->type() == QEvent::WindowDeactivate && resignedKey) resignedKey();
    return QWidget::event(event);
}

// A close request from the window manager hides the panel the way Esc does, unless the
// controller keeps it (a dialog is attached). The close the application sends to every window
// as it quits is not spontaneous and is accepted: refusing it would cancel the quit.
void Shelf::closeEvent(QCloseEvent* event) {
    const bool hidden = closeRequested && closeRequested();
    if (hidden || !event->spontaneous())
        event->accept();
    else
        event->ignore();
}

Canvas::Canvas(QWidget* parent) : QWidget(parent) {
    setGeometry(0, 0, kPanelWidth, kPanelHeight);
    setAttribute(Qt::WA_OpaquePaintEvent, false);
}

void Canvas::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && window()->windowHandle())
        window()->windowHandle()->startSystemMove();
}

void Canvas::paintEvent(QPaintEvent*) {
    QPainter p(this);
    paintCanvas(p);
}

namespace {

void glow(QPainter& p, quint32 rgb, qreal alpha, QPointF centre, qreal radius) {
    QRadialGradient gradient(centre, radius);
    gradient.setColorAt(0, hexColor(rgb, alpha));
    gradient.setColorAt(1, hexColor(rgb, 0));
    gradient.setSpread(QGradient::PadSpread);
    QPainterPath circle;
    circle.addEllipse(centre, radius, radius);
    p.fillPath(circle, gradient);
}

}  // namespace

void paintCanvas(QPainter& p) {
    p.save();
    p.setRenderHint(QPainter::Antialiasing, true);
    QPainterPath body;
    body.addRoundedRect(QRectF(0.6, 0.6, kPanelWidth - 1.2, kPanelHeight - 1.2), kPanelRadius,
                        kPanelRadius);
    p.fillPath(body, hexColor(0x101323));
    p.setClipPath(body);

    glow(p, 0x166B88, 0.37, QPointF(39, -45), 278);
    glow(p, 0x8045D9, 0.36, QPointF(530, -140), 350);

    p.setPen(QPen(QColor(255, 255, 255, qRound(0.17 * 255)), 1));
    p.setBrush(Qt::NoBrush);
    p.drawPath(body);

    fillRounded(p, hexColor(0x070C1A, 0.76), QRectF(18, 57, 604, 43), 12);
    drawImage(p, symbolImage(QStringLiteral("magnifyingglass"), mutedColor(), 15),
              QRectF(33, 70, 16, 16));
    fillRounded(p, hexColor(0x292E42), QRectF(21, 150, 598, 1), 0);
    fillRounded(p, hexColor(0x292E42), QRectF(21, 446, 598, 1), 0);
    drawImage(p, symbolImage(QStringLiteral("square.stack.3d.up.fill"), accentColor(), 20),
              QRectF(23, 17, 23, 23));
    drawText(p, QStringLiteral("Tarnel"), Qt::white, QRectF(55, 15, 110, 28), 19, QFont::Bold);
    p.restore();
}
