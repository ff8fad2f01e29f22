// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The floating history panel (`Shelf`) and its drawn background (`Canvas`, always 640 × 500,
// the parent of every control of the panel).
//
// The panel is a frameless, always-on-top tool window. It reports losing the focus through
// `resignedKey` and a close request of the window manager through `closeRequested`; the
// controller decides whether it hides. A close sent while the application quits is always
// accepted, since one refused window cancels the quit.

#include <QRegion>
#include <QWidget>
#include <functional>

// Size of the panel and of its canvas, in pixels.
inline constexpr int kPanelWidth = 640;
inline constexpr int kPanelHeight = 500;
// Corner radius of the panel's body.
inline constexpr int kPanelRadius = 21;

// The rounded outline of a window of that size, as a shape for the window system.
QRegion roundedShape(const QSize& size, int radius);

class Shelf : public QWidget {
    Q_OBJECT
  public:
    explicit Shelf(QWidget* parent = nullptr);
    // Hides the panel while it is still a Shelf: whatever the hiding sets off (a dialog that
    // leaves with the panel, the controller's handlers) never meets a half-destroyed panel.
    ~Shelf() override;

    // Called when the panel stops being the active window.
    std::function<void()> resignedKey;
    // Called when the window manager asks to close the panel; true when the controller hid it.
    std::function<bool()> closeRequested;

    // Cuts the window to the body's rounded outline (for desktops without a compositing
    // manager, where the translucent corners would show black), or keeps it whole.
    void setRounded(bool rounded);

  protected:
    bool event(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    // A panel resized while cut (the viewer widens it) is cut again to its new outline.
    void resizeEvent(QResizeEvent* event) override;

  private:
    bool rounded_ = false;
};

class Canvas : public QWidget {
    Q_OBJECT
  public:
    explicit Canvas(QWidget* parent = nullptr);

  protected:
    void paintEvent(QPaintEvent* event) override;
    // Dragging the background moves the panel.
    void mousePressEvent(QMouseEvent* event) override;
};

// Paints the canvas background into a painter covering (0, 0, 640, 500): the dark rounded
// body with its two glows and border, the search box, the magnifier, the separators and the
// application's mark and name.
void paintCanvas(QPainter& p);
