// SPDX-License-Identifier: GPL-3.0-or-later
// The gallery: the picture large over the whole panel, centred on the screen, with zoom, a
// strip of thumbnails and keyboard browsing through the pictures of the current list.
#include <QKeyEvent>
#include <QLineEdit>

#include "app/tarnel.h"
#include "panel/controls.h"
#include "panel/drawing.h"
#include "panel/rows.h"
#include "viewer/geometry.h"
#include "viewer/photo_pane.h"
#include "viewer/viewer_internal.h"

using namespace viewer_detail;

// Does nothing when the gallery is already open, there is no host widget, or the selected row is
// not a picture.
void Tarnel::enterGallery() {
    if (viewer.gallery || !pictureHost()) return;
    const std::optional<ItemRow> s = selected();
    if (!s || !isImageRow(*s)) return;
    hoverRow(-1);
    // Read before framePanel() enlarges the panel: this is the frame exitGallery() goes back to.
    viewer.galleryBase = listFrame();
    stopPreview();
    viewer.gallery = true;

    const QRect frame = galleryFrame(visibleFrame(pictureHost()));
    framePanel(frame, 0, false);

    auto* pane = new PhotoPane(pictureHost());
    // The size and `large` must be set before installControls(), which places the buttons once
    // from width(), height() and stage().
    pane->setGeometry(0, 0, frame.width(), frame.height());
    pane->large = true;
    PaneActions actions;
    actions.exitGallery = [this] { exitGallery(); };
    actions.previousPicture = [this] { previousPicture(); };
    actions.nextPicture = [this] { nextPicture(); };
    actions.copyPicture = [this] { copyPicture(); };
    actions.selectThumbnail = [this](int tag) { selectThumbnail(tag); };
    pane->installControls(actions);
    pane->show();
    viewer.preview = pane;
    showPhoto(selected());
}

void Tarnel::exitGallery() {
    if (!viewer.gallery) return;
    viewer.gallery = false;
    stopPreview();
    framePanel(viewer.galleryBase, 0, true);
    showPhoto(selected());
    focusSearch(true);
}

// Refills the same strip buttons for the shown position instead of creating new ones. With 12
// pictures, position 6 and five slots, the window starts at 4 and the buttons stand for pictures 4
// to 8, the third one framed.
void Tarnel::updateStrip() {
    PhotoPane* pane = viewer.preview;
    if (!pane || !pane->large) return;
    const int n = int(listed.imageRows.size());
    const int p = int(pane->position);
    pane->previous->setEnabled(n > 1);
    pane->next->setEnabled(n > 1);
    const StripWindow window = stripWindow(pane->width(), n, p);
    const int left = stripLeft(pane->width(), window.count);
    for (int i = 0; i < pane->strip.size(); ++i) {
        StripButton* button = pane->strip[i];
        if (i >= window.count) {
            button->hide();
            // A hidden button gives up its picture, so it neither holds the image nor shows an old
            // one later.
            button->setPicture(QImage());
            continue;
        }
        const int e = window.first + i;
        const ItemRow& row = listed.imageRows[e];
        button->tag = e;
        // Each step of 61 is a 53-pixel button and an 8-pixel gap, the same figures stripLeft()
        // centres with.
        button->setGeometry(left + 61 * i, pane->height() - 61, 53, 45);
        QImage picture = tiny(row);
        if (picture.isNull()) picture = symbolImage(QStringLiteral("photo"), mutedColor(), 16);
        button->setPicture(picture);
        button->setFramed(e == p);
        const QString tip = QStringLiteral("Ảnh %1 · %2").arg(e + 1).arg(row.source);
        button->setToolTip(tip);
        button->setAccessibleName(tip);
        button->show();
    }
}

// Takes an index into imageRows, but selectIndex() wants one into rows, so the picture is looked
// up there by sameRow(); without a match the selection stays as it is.
void Tarnel::pictureAt(qint64 index) {
    if (!viewer.gallery || listed.imageRows.isEmpty()) return;
    const qint64 n = listed.imageRows.size();
    // Wraps round at both ends. The remainder of a negative number is negative in C++, hence the
    // second step: with 5 pictures, -1 gives -1, then 4, the last one; 5 gives 0.
    const ItemRow row = listed.imageRows[((index % n) + n) % n];
    for (qsizetype i = 0; i < listed.rows.size(); ++i)
        if (sameRow(listed.rows[i], row)) {
            selectIndex(i);
            return;
        }
}

void Tarnel::previousPicture() {
    if (viewer.preview) pictureAt(viewer.preview->position - 1);
}

void Tarnel::nextPicture() {
    if (viewer.preview) pictureAt(viewer.preview->position + 1);
}

void Tarnel::selectThumbnail(qint64 tag) {
    pictureAt(tag);
}

void Tarnel::openRow(qint64 index) {
    if (index < 0 || index >= listed.rows.size() || !isImageRow(listed.rows[index])) return;
    // enterGallery() opens whatever is selected, so the row has to be selected first.
    selectIndex(index);
    enterGallery();
}

void Tarnel::doubleClick() {
    const std::optional<ItemRow> s = selected();
    if (!s) return;
    if (isImageRow(*s))
        enterGallery();
    else
        choose();
}

void Tarnel::copyPicture() {
    const std::optional<ItemRow> s = selected();
    PhotoPane* pane = viewer.preview;
    // The selection must still be the item the pane shows; otherwise the copy would take another
    // picture than the one on screen.
    if (!viewer.gallery || !pane || !s || !isImageRow(*s) || s->id != pane->item.id) return;
    use(false);
}

// Returns true for every key, with or without an action here, so the caller sees them all as
// handled.
bool Tarnel::galleryKey(QKeyEvent* event) {
    PhotoPane* pane = viewer.preview;
    const bool command = event->modifiers() & Qt::ControlModifier;
    const bool repeat = event->isAutoRepeat();
    switch (event->key()) {
        case Qt::Key_C:
            if (command) copyPicture();
            break;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            copyPicture();
            break;
        case Qt::Key_Q:
            if (command) quit();
            break;
        case Qt::Key_W:
            if (command) close();
            break;
        case Qt::Key_Y:
            if (command && !repeat) exitGallery();
            break;
        // Key repeats are skipped, so holding Space down does not close the gallery; only a fresh
        // press does.
        case Qt::Key_Space:
            if (!repeat) exitGallery();
            break;
        case Qt::Key_Escape:
            exitGallery();
            break;
        // Both keys are taken because many layouts put plus on the shifted equals key, and this
        // way Shift is not needed.
        case Qt::Key_Equal:
        case Qt::Key_Plus:
            if (pane) pane->bigger();
            break;
        case Qt::Key_Minus:
            if (pane) pane->smaller();
            break;
        case Qt::Key_0:
            if (pane) pane->fit();
            break;
        case Qt::Key_Left:
        case Qt::Key_Up:
            previousPicture();
            break;
        case Qt::Key_Right:
        case Qt::Key_Down:
            nextPicture();
            break;
        default:
            break;
    }
    return true;
}
