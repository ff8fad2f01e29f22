// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// `PhotoPane` shows one picture of the history. The small form stands beside the list as the
// side preview (500 high); the large form fills the panel as the gallery, with zoom buttons,
// previous and next, a copy button and a strip of five thumbnails.
//
// The pane holds no history data: the controller sets its item, picture, pixel size,
// position and flags and asks for a redraw (setting them never redraws by itself). The zoom
// buttons act on the pane; every other button calls the controller through `PaneActions`.
// In the large form the user zooms (buttons, Ctrl+wheel, a touchpad pinch, a double click in
// the stage) and pans by dragging; any zoom change re-centres the picture, and a drag never
// moves it past the pan limits of `photoRect`.

#include <QImage>
#include <QList>
#include <QPointF>
#include <QPushButton>
#include <QSizeF>
#include <QWidget>
#include <functional>

#include "store/memory.h"

class FlatButton;

// Zoom limits, relative to the fitted size, and one step of the zoom buttons.
inline constexpr double kMinZoom = 1.0;
inline constexpr double kMaxZoom = 8.0;
inline constexpr double kZoomStep = 1.5;

// What the large form's buttons ask of the controller.
struct PaneActions {
    std::function<void()> exitGallery;
    std::function<void()> previousPicture;
    std::function<void()> nextPicture;
    std::function<void()> copyPicture;
    std::function<void(int tag)> selectThumbnail;
};

// One thumbnail of the gallery's strip: the picture fitted in a dark box, framed in the
// accent colour when it is the one shown, dimmed otherwise.
class StripButton : public QPushButton {
  public:
    explicit StripButton(QWidget* parent);
    void setPicture(const QImage& image);
    void setFramed(bool framed);
    int tag = -1;
    QImage picture() const { return picture_; }
    bool framed() const { return framed_; }

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    QImage picture_;
    bool framed_ = false;
};

class PhotoPane : public QWidget {
  public:
    explicit PhotoPane(QWidget* parent);

    ItemRow item;
    QImage photo;         // the stored thumbnail first, then the decoded picture
    QSizeF pixels{0, 0};  // the full picture's size, orientation applied; 0 while loading
    bool large = false;   // gallery form
    bool failed = false;
    bool hover = false;  // showing the row under the pointer rather than the selected one
    double zoom = 0;     // 1…8 once fitted; drawn as at least 1
    QPointF offset;      // the picture's centre less the stage's centre
    QPointF downPoint;   // where the last press or drag step was
    qint64 position = 0;
    qint64 total = 0;

    FlatButton* scaleButton = nullptr;
    FlatButton* plus = nullptr;
    FlatButton* minus = nullptr;
    FlatButton* previous = nullptr;
    FlatButton* next = nullptr;
    FlatButton* confirm = nullptr;
    QList<StripButton*> strip;

    // The area the picture is fitted in.
    QRectF stage() const;
    // Creates the large form's controls once, from the pane's size now.
    void installControls(const PaneActions& actions);

    // Sets the zoom (clamped to 1…8), re-centres, updates the scale button and redraws.
    void updateZoom(double z);
    void fit() { updateZoom(1); }
    void smaller() { updateZoom(zoom / kZoomStep); }
    void bigger() { updateZoom(zoom * kZoomStep); }

    // The captions, as drawn.
    QString positionLabel() const;
    QString sourceLabel() const;
    QString statusLabel() const;

  protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

  private:
    void drag(const QPointF& point);
    PaneActions actions_;
};

// The title of the scale button for a zoom: "Vừa khung" at exactly 1, else "2,3×" and so on
// (the Vietnamese decimal comma).
QString scaleTitle(double zoom);
