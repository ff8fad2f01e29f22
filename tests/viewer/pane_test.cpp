// SPDX-License-Identifier: GPL-3.0-or-later
// The photo pane on its own: placement of the picture, zoom steps, panning limits and the
// pointer input of both forms; and the viewer's layout rules.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMouseEvent>
#include <QNativeGestureEvent>
#include <QPointingDevice>
#include <QWheelEvent>

#include "panel/controls.h"
#include "viewer/geometry.h"
#include "viewer/photo_pane.h"

namespace {

// At zoom 1 the picture is scaled by the smaller of the two side ratios and centred: 600 × 100 in
// 300 × 200 gets 0.5, so 300 × 50 with 75 free above it, hence y = 95. Zoom multiplies that fitted
// size, not the picture's own.
TEST(Geometry, PhotoRectFitsCentresAndClampsTheOffset) {
    struct Case {
        const char* name;
        QSizeF picture;
        double zoom;
        QPointF offset;
        QRectF expected;
    };
    const QRectF stage(10, 20, 300, 200);  // centre (160, 120)
    // The offset is limited on each axis to half of what sticks out of the stage. At zoom 2, 600 ×
    // 400 overhangs by 300 × 200, so (1000, -1000) becomes (150, -100). An axis without overhang
    // gets no offset, which keeps the narrow picture at x = 110.
    const Case cases[] = {
        {"no width draws nothing", QSizeF(0, 50), 1, {}, QRectF()},
        {"no height draws nothing", QSizeF(50, 0), 1, {}, QRectF()},
        {"a tiny square is enlarged to the shorter side",
         QSizeF(16, 16),
         1,
         {},
         QRectF(60, 20, 200, 200)},
        {"a wide picture fills the width", QSizeF(600, 100), 1, {}, QRectF(10, 95, 300, 50)},
        {"at zoom 1 the offset is ignored", QSizeF(300, 200), 1, QPointF(40, -40),
         QRectF(10, 20, 300, 200)},
        {"zoom 2 pans up to half the overhang", QSizeF(300, 200), 2, QPointF(1000, -1000),
         QRectF(10 - 150 + 150, 20 - 100 - 100, 600, 400)},
        {"zoom 2 within the limits", QSizeF(300, 200), 2, QPointF(30, 40),
         QRectF(-140 + 30, -80 + 40, 600, 400)},
        // 100 × 400 at zoom 2: 100 × 400 drawn in a 300 × 200 stage, narrower than it.
        {"a narrow picture only pans vertically", QSizeF(100, 400), 2, QPointF(50, 500),
         QRectF(110, -80 + 100, 100, 400)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(photoRect(c.picture, stage, c.zoom, c.offset), c.expected) << c.name;
}

TEST(Geometry, PreviewGoesWhereThereIsRoom) {
    struct Case {
        int left, right;  // room on each side, margins already taken off
        bool onLeft;
        int width;
        bool fits;
    };
    // The right side is kept at 260 although the left has 300, but loses at 200. Width stops at
    // 384 however much room there is. 145 does not fit and 146 does, which pins the least useful
    // width.
    const Case cases[] = {
        {300, 400, false, 384, true}, {300, 200, true, 300, true},  {300, 260, false, 260, true},
        {145, 100, true, 145, false}, {100, 146, false, 146, true}, {0, 0, false, 0, false},
    };
    for (const Case& c : cases) {
        // Rebuilds screen coordinates from the room wanted, adding the margin of 22 on both sides:
        // 300 and 400 put the list at x = 322 on a screen 1384 wide.
        const QRect list(c.left + 22, 100, 640, 500);
        const QRect visible(0, 0, c.left + 22 + 640 + c.right + 22, 900);
        const PreviewRoom room = previewRoom(list, visible);
        EXPECT_EQ(room.left, c.onLeft) << c.left << "/" << c.right;
        EXPECT_EQ(room.width, c.width) << c.left << "/" << c.right;
        EXPECT_EQ(room.fits(), c.fits) << c.left << "/" << c.right;
    }
}

TEST(Geometry, GalleryFrameAndStrip) {
    EXPECT_EQ(galleryFrame(QRect(0, 0, 1280, 800)), QRect(103, 60, 1075, 680));  // 102.5 rounds up
    EXPECT_EQ(galleryFrame(QRect(0, 0, 700, 500)), QRect(30, 5, 640, 490));
    // The frame is centred within the visible area, whose own origin counts: 100 + (3000 - 1180) /
    // 2 = 1010.
    EXPECT_EQ(galleryFrame(QRect(100, 0, 3000, 2000)), QRect(1010, 575, 1180, 850));

    struct Case {
        int width, pictures, position, count, first;
    };
    // The window is centred on the current picture and then held inside the list: position 4 with
    // 5 buttons starts at 2, while position 9 of 10 would start at 7 and is pulled back to 5.
    // Widths 705 and 706 mark the step from 3 buttons to 5, and there are never more buttons than
    // pictures.
    const Case cases[] = {
        {1075, 2, 0, 2, 0}, {1075, 10, 9, 5, 5}, {1075, 10, 0, 5, 0}, {1075, 10, 4, 5, 2},
        {705, 10, 4, 3, 3}, {706, 10, 4, 5, 2},  {1075, 1, 0, 1, 0},  {1075, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        const StripWindow w = stripWindow(c.width, c.pictures, c.position);
        EXPECT_EQ(w.count, c.count) << c.pictures << " at " << c.position;
        EXPECT_EQ(w.first, c.first) << c.pictures << " at " << c.position;
    }
    // Two buttons of 53 with a gap of 8 are centred: 114 wide in 1075.
    EXPECT_EQ(stripLeft(1075, 2), 481);
}

class PaneTest : public ::testing::Test {
  protected:
    // The host is never shown; the tests send events straight to the pane, which handles them
    // before sendEvent returns. The sizes here matter, since the drag limits below are worked out
    // from a 900 × 600 pane and a 400 × 300 picture.
    void SetUp() override {
        host.resize(900, 600);
        pane = new PhotoPane(&host);
        pane->setGeometry(0, 0, 900, 600);
        pane->large = true;
        pane->installControls({});
        pane->photo = QImage(400, 300, QImage::Format_RGB32);
        pane->photo.fill(Qt::black);
        pane->fit();
    }

    // The last argument is the set of buttons held once the event has happened, so a release
    // passes NoButton, while the button that caused it is always the left one.
    void mouse(QEvent::Type type, const QPointF& at, Qt::MouseButtons buttons) {
        QMouseEvent event(type, at, pane->mapToGlobal(at), Qt::LeftButton, buttons, Qt::NoModifier);
        QApplication::sendEvent(pane, &event);
    }
    // Covers the whole distance in a single move, so the offset is limited once per drag.
    void dragBy(const QPointF& from, const QPointF& by) {
        mouse(QEvent::MouseButtonPress, from, Qt::LeftButton);
        mouse(QEvent::MouseMove, from + by, Qt::LeftButton);
        mouse(QEvent::MouseButtonRelease, from + by, Qt::NoButton);
    }
    // Qt delivers the second press of a double click as MouseButtonDblClick, not as another press,
    // so the sequence is press, release, double click, release.
    void doubleClick(const QPointF& at) {
        mouse(QEvent::MouseButtonPress, at, Qt::LeftButton);
        mouse(QEvent::MouseButtonRelease, at, Qt::NoButton);
        mouse(QEvent::MouseButtonDblClick, at, Qt::LeftButton);
        mouse(QEvent::MouseButtonRelease, at, Qt::NoButton);
    }

    QWidget host;
    // Owned by host as its Qt child and deleted with it, so there is no TearDown.
    PhotoPane* pane = nullptr;
};

TEST_F(PaneTest, ZoomStepsUpToEightAndBack) {
    EXPECT_EQ(pane->scaleButton->text(), QStringLiteral("Vừa khung"));
    EXPECT_FALSE(pane->minus->isEnabled());
    EXPECT_TRUE(pane->plus->isEnabled());
    // Each step multiplies by 1.5. After 7.59375 the next would be 11.39 and is held at 8, and the
    // repeated 8 checks a step taken at the limit.
    const double up[] = {1.5, 2.25, 3.375, 5.0625, 7.59375, 8, 8};
    for (double z : up) {
        // Set to something other than zero before each step, so that the return to the centre can
        // be seen, even when the zoom itself no longer changes.
        pane->offset = QPointF(5, 5);
        pane->bigger();
        EXPECT_DOUBLE_EQ(pane->zoom, z);
        EXPECT_EQ(pane->offset, QPointF(0, 0)) << z;
    }
    EXPECT_EQ(pane->scaleButton->text(), QStringLiteral("8,0×"));
    EXPECT_FALSE(pane->plus->isEnabled());
    EXPECT_TRUE(pane->minus->isEnabled());
    // 8 / 1.5 = 5.33, shown with a decimal comma. The way down does not retrace the steps up,
    // because the top one was cut short.
    pane->smaller();
    EXPECT_EQ(pane->scaleButton->text(), QStringLiteral("5,3×"));
    // 3.56, 2.37, 1.58, 1.05, then 0.70 is held at 1, and the sixth step checks that it stays
    // there.
    for (int i = 0; i < 6; ++i) pane->smaller();
    EXPECT_DOUBLE_EQ(pane->zoom, 1);
    EXPECT_EQ(pane->scaleButton->text(), QStringLiteral("Vừa khung"));
    EXPECT_FALSE(pane->minus->isEnabled());
}

TEST_F(PaneTest, DraggingStopsAtThePanLimits) {
    const QRectF stage = pane->stage();  // 792 × 458: the 400 × 300 picture fits at 610.7 × 458
    const QPointF inside = stage.center();
    // At zoom 1 nothing overhangs the stage, so the limit is zero on both axes.
    dragBy(inside, QPointF(50, 50));
    EXPECT_EQ(pane->offset, QPointF(0, 0)) << "no pan at zoom 1";

    pane->updateZoom(2);  // 1221.3 × 916: overhangs by 429.3 and 458
    // Within the limits, which are half the overhang: about 214.7 across and 229 down. The offset
    // has the sign of the drag, so the picture follows the pointer.
    dragBy(inside, QPointF(100, -40));
    EXPECT_EQ(pane->offset, QPointF(100, -40));
    // Continues from the offset the previous drag left, and ends at the limit on both axes.
    dragBy(inside, QPointF(5000, -5000));
    const QRectF drawn = photoRect(pane->photo.size(), stage, 2, {});
    EXPECT_NEAR(pane->offset.x(), (drawn.width() - stage.width()) / 2, 1e-9);
    EXPECT_NEAR(pane->offset.y(), -(drawn.height() - stage.height()) / 2, 1e-9);

    pane->photo = QImage();
    // Cleared by hand because the last drag left the offset at its limits, which would hide
    // whether this one moved it.
    pane->offset = QPointF(0, 0);
    dragBy(inside, QPointF(30, 30));
    EXPECT_EQ(pane->offset, QPointF(0, 0)) << "no pan without a picture";
}

TEST_F(PaneTest, DoubleClickPinchAndCtrlWheelZoomOnlyTheGallery) {
    const QPointF inside = pane->stage().center();
    // A double click switches between 1 and 2, so the second one returns to the fitted size.
    doubleClick(inside);
    EXPECT_DOUBLE_EQ(pane->zoom, 2);
    doubleClick(inside);
    EXPECT_DOUBLE_EQ(pane->zoom, 1);
    doubleClick(QPointF(5, 300));  // outside the stage
    EXPECT_DOUBLE_EQ(pane->zoom, 1);

    // The gesture's value is a relative change: 0.5 multiplies the zoom by 1 + 0.5.
    QNativeGestureEvent pinch(Qt::ZoomNativeGesture, QPointingDevice::primaryPointingDevice(), 2,
                              inside, inside, pane->mapToGlobal(inside), 0.5, QPointF(), 0);
    QApplication::sendEvent(pane, &pinch);
    EXPECT_DOUBLE_EQ(pane->zoom, 1.5);

    // An angle of 120 is one wheel notch, worth the same factor of 1.5 as a button step: 1.5
    // becomes 2.25. Without Ctrl the same notch must leave the zoom alone.
    QWheelEvent wheel(inside, pane->mapToGlobal(inside), QPoint(), QPoint(0, 120), Qt::NoButton,
                      Qt::ControlModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(pane, &wheel);
    EXPECT_DOUBLE_EQ(pane->zoom, 2.25);
    QWheelEvent plain(inside, pane->mapToGlobal(inside), QPoint(), QPoint(0, 120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(pane, &plain);
    EXPECT_DOUBLE_EQ(pane->zoom, 2.25);

    // The small form ignores all of them.
    PhotoPane small(&host);
    // Neither large nor the controls are set up here. Being a local object, the pane is destroyed
    // before host and takes itself off the list of children, so it is not deleted twice.
    small.setGeometry(0, 0, 300, 500);
    small.photo = QImage(400, 300, QImage::Format_RGB32);
    small.fit();
    const QPointF centre = small.stage().center();
    QMouseEvent press(QEvent::MouseButtonDblClick, centre, small.mapToGlobal(centre),
                      Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&small, &press);
    QApplication::sendEvent(&small, &pinch);
    QApplication::sendEvent(&small, &wheel);
    EXPECT_DOUBLE_EQ(small.zoom, 1);
}

TEST_F(PaneTest, CaptionsFollowTheState) {
    // Positions count from 0 and the caption from 1.
    pane->position = 0;
    pane->total = 3;
    EXPECT_EQ(pane->positionLabel(), QStringLiteral("1 / 3"));
    EXPECT_EQ(pane->sourceLabel(), QStringLiteral("Tarnel"));
    pane->item.source = QStringLiteral("GIMP");
    EXPECT_EQ(pane->sourceLabel(), QStringLiteral("GIMP"));
    // The item still names GIMP as its source, but a change number marks it as the live clipboard
    // and takes precedence.
    pane->item.change = 4;
    EXPECT_EQ(pane->sourceLabel(), QStringLiteral("Clipboard hiện tại"));
    EXPECT_EQ(pane->statusLabel(), QStringLiteral("Đang tải…"));
    // The caption reports this size and not that of the 400 × 300 image being drawn. Until it is
    // known, the loading text stands in.
    pane->pixels = QSizeF(4000, 3000);
    EXPECT_EQ(pane->statusLabel(), QStringLiteral("4000 × 3000 px"));
    // Failure takes precedence even though a size is already known.
    pane->failed = true;
    EXPECT_EQ(pane->statusLabel(), QStringLiteral("Không tải được ảnh"));
    // A failed picture keeps the thumbnail drawn; the drawing runs without a screen.
    QImage target(pane->size(), QImage::Format_ARGB32_Premultiplied);
    pane->render(&target);
    // The black comes from the picture filled in SetUp, so this pixel shows that it is still
    // painted after the failure.
    EXPECT_EQ(target.pixelColor(pane->stage().center().toPoint()), QColor(0, 0, 0));
}

}  // namespace
