// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The panel's small controls, drawn by hand so that they look the same on every desktop
// style: labels that cut their text at the tail, and flat buttons with a rounded, tinted
// background. Shared by the panel, the shortcuts dialog and the picture viewer.

#include <QColor>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QRect>

// A one-line label whose text is cut at the tail with an ellipsis when it does not fit.
class Label : public QLabel {
  public:
    using QLabel::QLabel;

  protected:
    void paintEvent(QPaintEvent* event) override;
};

// A borderless push button: title in 12-point medium type tinted `tint`, an optional image
// centred beside it, a rounded background of radius 9 in `background` (clear by default),
// dimmed when disabled. No focus frame.
class FlatButton : public QPushButton {
  public:
    explicit FlatButton(QWidget* parent);

    void setTint(const QColor& tint);
    void setBackground(const QColor& background);
    void setImage(const QImage& image);
    // A symbol drawn beside the title; its image is made when the button is first painted,
    // so building a panel that is never shown loads no symbol font.
    void setSymbol(const QString& name, const QColor& color, qreal pointSize);
    QColor tint() const { return tint_; }
    QColor background() const { return background_; }
    // The width the title and image take when drawn whole.
    qreal contentWidth() const;

  protected:
    void paintEvent(QPaintEvent* event) override;
    // A button showing no title is named by its tooltip for assistive tools, unless it was
    // given a name of its own.
    bool event(QEvent* event) override;

  private:
    QColor tint_;
    QColor background_{Qt::transparent};
    QImage image_;
    QString symbol_;
    QColor symbolColor_;
    qreal symbolSize_ = 0;
    bool namedByTip_ = false;
};

// A label child of `parent` with that text, frame, colour and size (medium weight).
Label* makeLabel(QWidget* parent, const QString& text, const QColor& color, const QRect& frame,
                 qreal fontSize);

// A flat button child of `parent` with that title and frame; `action` runs on click.
template <typename Action>
FlatButton* flatButton(QWidget* parent, const QString& title, const QRect& frame, Action action) {
    auto* button = new FlatButton(parent);
    button->setText(title);
    button->setGeometry(frame);
    QObject::connect(button, &QPushButton::clicked, button, [action] { action(); });
    return button;
}

// A flat button showing only a symbol (0xD9E7FA, 15 points) on white at 0.075, whose tooltip
// and accessible name are both `tooltip`.
template <typename Action>
FlatButton* iconButton(QWidget* parent, const QString& symbol, const QString& tooltip,
                       const QRect& frame, Action action);

// Defined here so the template above can use it without including drawing.h everywhere.
void dressIconButton(FlatButton* button, const QString& symbol, const QString& tooltip);

template <typename Action>
FlatButton* iconButton(QWidget* parent, const QString& symbol, const QString& tooltip,
                       const QRect& frame, Action action) {
    FlatButton* button = flatButton(parent, QString(), frame, action);
    dressIconButton(button, symbol, tooltip);
    return button;
}
