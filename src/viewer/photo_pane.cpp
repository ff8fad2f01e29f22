// SPDX-License-Identifier: GPL-3.0-or-later
#include "viewer/photo_pane.h"

#include <QLocale>
#include <QMouseEvent>
#include <QNativeGestureEvent>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <cmath>

#include "panel/controls.h"
#include "panel/drawing.h"
#include "viewer/geometry.h"

namespace {

// The gradient ends in the same colour at zero alpha, so the disc has no visible rim. The
// painter's state is saved because the caller goes on with its own pen and brush.
void glow(QPainter& p, quint32 rgb, qreal alpha, const QPointF& centre, qreal radius) {
    QRadialGradient gradient(centre, radius);
    gradient.setColorAt(0, hexColor(rgb, alpha));
    gradient.setColorAt(1, hexColor(rgb, 0));
    p.save();
    p.setPen(Qt::NoPen);
    p.setBrush(gradient);
    p.drawEllipse(centre, radius, radius);
    p.restore();
}

QPainterPath rounded(const QRectF& rect, qreal radius) {
    QPainterPath path;
    path.addRoundedRect(rect, radius, radius);
    return path;
}

}  // namespace

QString scaleTitle(double zoom) {
    // Only an exact 1 gets the words for a fitted picture; 1.04 reads "1,0×".
    if (zoom == 1) return QStringLiteral("Vừa khung");
    // With the decimal comma, as every number the panel shows ("2,2 MB").
    return QLocale(QLocale::Vietnamese).toString(zoom, 'f', 1) + QChar(0x00D7);
}

StripButton::StripButton(QWidget* parent) : QPushButton(parent) {
    setFlat(true);
    // A click on a thumbnail must not take the keyboard focus from the widget that has it.
    setFocusPolicy(Qt::NoFocus);
}

void StripButton::setPicture(const QImage& image) {
    picture_ = image;
    update();
}

void StripButton::setFramed(bool framed) {
    framed_ = framed;
    update();
}

void StripButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setOpacity(framed_ ? 1.0 : 0.66);
    const QRectF box = rect();
    p.setClipPath(rounded(box, 9));
    p.fillRect(box, hexColor(0x090E1E));
    if (!picture_.isNull()) {
        const QSizeF size = picture_.deviceIndependentSize();
        // The smaller ratio shows the whole picture without cropping: 80 × 60 in the 53 × 45
        // button is scaled by 0.6625 to 53 × 39.75, and the dark ground shows above and below.
        const qreal s = std::min(box.width() / size.width(), box.height() / size.height());
        const QSizeF drawn(size.width() * s, size.height() * s);
        drawImage(p, picture_,
                  QRectF(box.center() - QPointF(drawn.width() / 2, drawn.height() / 2), drawn));
    }
    if (framed_) {
        // The frame is drawn without the clip, whose edge would otherwise trim it. Inset by 1 with
        // a pen 2 wide, it covers the outermost two pixels and stays inside the widget.
        p.setClipping(false);
        p.setPen(QPen(accentColor(), 2));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(box.adjusted(1, 1, -1, -1), 8, 8);
    }
}

PhotoPane::PhotoPane(QWidget* parent) : QWidget(parent) {
    // The corners outside the rounded card are not painted, so Qt must keep drawing what lies
    // behind the pane.
    setAttribute(Qt::WA_OpaquePaintEvent, false);
    setAttribute(Qt::WA_AcceptTouchEvents, false);
}

// The part of the pane the picture may use. In the gallery the 54-pixel side margins hold the
// arrow buttons, which end at 44, and the stage ends 81 pixels above the bottom, clear of the
// strip that begins at 61. An 1180 × 850 pane gets a stage of 1072 × 708.
QRectF PhotoPane::stage() const {
    const qreal w = width();
    const qreal h = height();
    return large ? QRectF(54, 61, w - 108, h - 142) : QRectF(12, 53, w - 24, h - 116);
}

// Builds the gallery's buttons once; scaleButton being set marks them as built, and a later call
// changes nothing, not even the actions. Positions are worked out from the present size and are
// not recomputed here, so the pane needs its final geometry first.
void PhotoPane::installControls(const PaneActions& actions) {
    if (scaleButton) return;
    // The buttons' lambdas read this copy when clicked, long after the caller's object may be
    // gone. An action left empty makes its button do nothing.
    actions_ = actions;
    const int w = width();
    const int h = height();
    const QRectF s = stage();
    const int mid = int(s.y() + s.height() / 2);

    iconButton(this, QStringLiteral("chevron.backward"), QStringLiteral("Về danh sách (Esc)"),
               QRect(16, 14, 34, 32), [this] {
                   if (actions_.exitGallery) actions_.exitGallery();
               });
    minus = iconButton(this, QStringLiteral("minus"), QStringLiteral("Thu nhỏ (−)"),
                       QRect(w - 158, 14, 32, 32), [this] { smaller(); });
    scaleButton = flatButton(this, QString(), QRect(w - 124, 14, 74, 32), [this] { fit(); });
    scaleButton->setToolTip(QStringLiteral("Vừa khung (0)"));
    plus = iconButton(this, QStringLiteral("plus"), QStringLiteral("Phóng to (+)"),
                      QRect(w - 48, 14, 32, 32), [this] { bigger(); });
    previous = iconButton(this, QStringLiteral("chevron.left"), QStringLiteral("Ảnh trước (← ↑)"),
                          QRect(10, mid - 21, 34, 42), [this] {
                              if (actions_.previousPicture) actions_.previousPicture();
                          });
    next = iconButton(this, QStringLiteral("chevron.right"), QStringLiteral("Ảnh sau (→ ↓)"),
                      QRect(w - 44, mid - 21, 34, 42), [this] {
                          if (actions_.nextPicture) actions_.nextPicture();
                      });
    confirm = flatButton(this, QStringLiteral("Sao chép ảnh  ↵"), QRect(w - 163, h - 56, 145, 36),
                         [this] {
                             if (actions_.copyPicture) actions_.copyPicture();
                         });
    confirm->setFont(uiFont(13, QFont::DemiBold));
    confirm->setBackground(accentColor());
    confirm->setTint(hexColor(0x10222F));
    // Five is the most stripWindow() ever asks for. The geometry set here is provisional:
    // updateStrip() places, fills or hides each button.
    for (int i = 0; i < 5; ++i) {
        auto* button = new StripButton(this);
        button->setGeometry(0, h - 61, 53, 45);
        // The tag is read at the click, not captured, because updateStrip() gives the same button
        // another picture as the strip moves.
        QObject::connect(button, &QPushButton::clicked, button, [this, button] {
            if (actions_.selectThumbnail) actions_.selectThumbnail(button->tag);
        });
        strip.append(button);
    }
}

// Zoom changes by wheel, pinch and double click come through here, which keeps the range, the
// title and the buttons in step. The offset returns to the centre, since the pan limits depend on
// the zoom. The buttons are null until installControls() has run, hence the tests.
void PhotoPane::updateZoom(double z) {
    zoom = std::clamp(z, kMinZoom, kMaxZoom);
    offset = QPointF(0, 0);
    if (scaleButton) scaleButton->setText(scaleTitle(zoom));
    if (minus) minus->setEnabled(zoom > kMinZoom);
    if (plus) plus->setEnabled(zoom < kMaxZoom);
    update();
}

QString PhotoPane::positionLabel() const {
    return QStringLiteral("%1 / %2").arg(position + 1).arg(total);
}

QString PhotoPane::sourceLabel() const {
    if (item.change) return QStringLiteral("Clipboard hiện tại");
    return item.source.isEmpty() ? QStringLiteral("Tarnel") : item.source;
}

QString PhotoPane::statusLabel() const {
    // Tested before the size: a picture that failed with no width would otherwise read as still
    // loading.
    if (failed) return QStringLiteral("Không tải được ảnh");
    if (pixels.width() == 0) return QStringLiteral("Đang tải…");
    return QString::asprintf("%.0f × %.0f px", pixels.width(), pixels.height());
}

bool PhotoPane::event(QEvent* event) {
    if (event->type() == QEvent::NativeGesture) {
        auto* gesture = static_cast<QNativeGestureEvent*>(event);
        // The gesture's value is a relative change: 0.1 at zoom 2 gives 2.2. Other native
        // gestures, and pinches in the side preview, are consumed without effect.
        if (large && gesture->gestureType() == Qt::ZoomNativeGesture)
            updateZoom(zoom * (1 + gesture->value()));
        return true;
    }
    return QWidget::event(event);
}

void PhotoPane::mousePressEvent(QMouseEvent* event) {
    downPoint = event->position();
    event->accept();
}

void PhotoPane::mouseDoubleClickEvent(QMouseEvent* event) {
    // Qt sends the second press of a double click as this event instead of a press, so the start
    // of a possible drag is recorded here too.
    downPoint = event->position();
    event->accept();
    if (!large || event->button() != Qt::LeftButton || !stage().contains(downPoint)) return;
    // Any enlargement goes back to fitted; a fitted picture goes to 2.
    updateZoom(zoom > 1 ? 1 : 2);
}

void PhotoPane::mouseMoveEvent(QMouseEvent* event) {
    // A move event names no single button, so the set of held buttons is what tells a drag.
    if (event->buttons() & Qt::LeftButton) drag(event->position());
}

// Pans by the distance since the last point, and only when the picture is enlarged.
void PhotoPane::drag(const QPointF& point) {
    if (!large || !(zoom > 1) || photo.isNull()) return;
    const QRectF s = stage();
    const QRectF r =
        photoRect(photo.deviceIndependentSize(), s, zoom, offset + (point - downPoint));
    // The offset is read back from the limited rectangle, so movement past the edge is not stored
    // up. With a limit of 100, an offset of 90 dragged by 30 becomes 100, not 120, and dragging
    // back by 10 moves the picture at once.
    offset = r.center() - s.center();
    downPoint = point;
    update();
}

void PhotoPane::wheelEvent(QWheelEvent* event) {
    // Ctrl+wheel zooms the gallery by one step per notch (touchpads send fractions).
    if (!large || !(event->modifiers() & Qt::ControlModifier)) {
        // Left unaccepted so that the parent widget gets the wheel.
        event->ignore();
        return;
    }
    const int delta = event->angleDelta().y();
    // A full notch is 120, so a delta of 60 applies the square root of the step. As the steps
    // multiply, one notch up and one down cancel out, unless a zoom limit was reached.
    if (delta != 0) updateZoom(zoom * std::pow(kZoomStep, delta / 120.0));
    event->accept();
}

void PhotoPane::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing, true);
    const qreal w = width();
    const qreal h = height();

    // The inset of 0.6 leaves room for half of the 1-pixel outline, which would otherwise be cut
    // at the widget's edge.
    const QPainterPath card = rounded(QRectF(rect()).adjusted(0.6, 0.6, -0.6, -0.6), 20);
    p.fillPath(card, hexColor(0x101323));
    // The glows are centred outside the card or on its edge and reach well past it; this clip
    // keeps them within its rounded corners.
    p.setClipPath(card);
    glow(p, 0x156782, 0.48, QPointF(20, -50), 330);
    glow(p, 0x6947BC, 0.37, QPointF(w, h + 45), 320);
    p.setPen(QPen(QColor(255, 255, 255, qRound(0.18 * 255)), 1));
    p.setBrush(Qt::NoBrush);
    p.drawPath(card);

    const QRectF s = stage();
    fillRounded(p, hexColor(0x070C18), s, 12);
    if (!photo.isNull()) {
        p.save();
        // Narrows the card's clip to the stage, so an enlarged picture does not run over the
        // labels. The restore below brings the card's clip back for the text.
        p.setClipPath(rounded(s, 12), Qt::IntersectClip);
        drawImage(p, photo,
                  photoRect(photo.deviceIndependentSize(), s, std::max(zoom, 1.0), offset));
        p.restore();
    } else {
        const QString symbol =
            failed ? QStringLiteral("exclamationmark.triangle") : QStringLiteral("photo");
        drawImage(p, symbolImage(symbol, mutedColor(), 25),
                  QRectF(s.center() - QPointF(13, 13), QSizeF(26, 26)));
    }

    if (large) {
        // The text starts at 64, right of the back button, and ends at w - 180, left of the zoom
        // buttons, which begin at w - 158.
        drawText(p, sourceLabel(), Qt::white, QRectF(64, 11, w - 244, 21), 15, QFont::DemiBold);
        drawText(p, QStringLiteral("%1   ·   %2").arg(item.title, statusLabel()), mutedColor(),
                 QRectF(64, 33, w - 244, 18), 12, QFont::Normal);
        drawText(p, QStringLiteral("Ảnh   ") + positionLabel(), Qt::white,
                 QRectF(22, h - 58, 146, 23), 15, QFont::DemiBold);
        drawText(p, QStringLiteral("← →  Duyệt ảnh"), mutedColor(), QRectF(22, h - 34, 140, 18),
                 11.5, QFont::Normal);
    } else {
        drawImage(p, symbolImage(QStringLiteral("photo.on.rectangle"), accentColor(), 15),
                  QRectF(19, 17, 20, 18));
        drawText(p, hover ? QStringLiteral("Xem nhanh") : QStringLiteral("Ảnh đã chọn"), Qt::white,
                 QRectF(47, 16, w - 130, 22), 14, QFont::DemiBold);
        drawText(p, positionLabel(), accentColor(), QRectF(w - 74, 18, 68, 20), 12, QFont::Medium);
        drawText(p, sourceLabel(), Qt::white, QRectF(18, h - 51, w - 34, 20), 14, QFont::DemiBold);
        drawText(p, statusLabel(), mutedColor(), QRectF(18, h - 29, w - 32, 19), 12, QFont::Normal);
    }
}
