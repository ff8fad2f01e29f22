// SPDX-License-Identifier: GPL-3.0-or-later
// The side preview beside the list and the pointer's preview: which row is shown, where the
// pane goes, and the decoding of the full picture in the background. The stored icon is
// shown at once; the picture is decoded after a short pause, downscaled, one at a time, and
// a result that arrives after the user moved on is dropped by its generation counter.
#include <QBuffer>
#include <QGuiApplication>
#include <QImageReader>
#include <QScreen>

#include "app/tarnel.h"
#include "capture/capture.h"
#include "capture/privacy.h"
#include "panel/rows.h"
#include "panel/shelf.h"
#include "platform/pasteboard.h"
#include "platform/secure_input.h"
#include "store/image.h"
#include "viewer/geometry.h"
#include "viewer/photo_pane.h"
#include "viewer/viewer_internal.h"

namespace viewer_detail {

bool sameRow(const std::optional<ItemRow>& a, const std::optional<ItemRow>& b) {
    if (!a || !b) return !a && !b;
    return a->id == b->id && a->change == b->change;
}

QRect visibleFrame(QWidget* window) {
    QScreen* screen = window ? window->screen() : nullptr;
    if (!screen) screen = QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect(0, 0, kPanelWidth, kPanelHeight);
}

}  // namespace viewer_detail

using namespace viewer_detail;

namespace {

qint64 indexIn(const QList<ItemRow>& list, const ItemRow& row) {
    for (qsizetype i = 0; i < list.size(); ++i)
        if (list[i].id == row.id && list[i].change == row.change) return i;
    return -1;
}

}  // namespace

void Tarnel::stopPreview() {
    ++viewer.previewToken;
    if (viewer.decodes) viewer.decodes->cancelWaiting();
    if (PhotoPane* pane = viewer.preview) {
        // The pane may be the sender of the action that closes it: delete it later.
        pane->hide();
        pane->deleteLater();
    }
    viewer.preview = nullptr;
}

void Tarnel::resetViewer() {
    viewer.gallery = false;
    viewer.previewActive = false;
    ++viewer.hoverToken;
    viewer.pendingHover.reset();
    viewer.hovered.reset();
    viewer.icons.clear();
    markHovered(-1);
    stopPreview();
    // The list alone, where the window stands.
    const QRect frame = panelFrame();
    if (frame.isValid())
        framePanel(QRect(frame.topLeft(), QSize(kPanelWidth, kPanelHeight)), 0, true);
}

void Tarnel::layoutPreview(bool want) {
    QWidget* host = pictureHost();
    if (!host) return;
    const QRect list = listFrame();
    const PreviewRoom room = previewRoom(list, visibleFrame(host));
    if (want && room.fits()) {
        // An open side preview is never resized or moved.
        if (viewer.preview) return;
        const int d = room.width + 10;
        framePanel(
            QRect(room.left ? list.x() - d : list.x(), list.y(), list.width() + d, list.height()),
            room.left ? d : 0, true);
        auto* pane = new PhotoPane(host);
        pane->setGeometry(room.left ? 0 : kPanelWidth + 10, 0, room.width, kPanelHeight);
        pane->show();
        viewer.preview = pane;
        return;
    }
    stopPreview();
    framePanel(list, 0, true);
}

namespace {

// A row's stored icon is a small PNG this program wrote: Qt's own reader decodes it in a
// fraction of the set-up of a libvips pipeline, which a panel opening would pay once per
// picture row. Anything larger than an icon goes through the checked decoder.
QImage storedIcon(const QByteArray& bytes) {
    QBuffer buffer;
    buffer.setData(bytes);
    if (buffer.open(QIODevice::ReadOnly)) {
        QImageReader reader(&buffer, "png");
        const QSize size = reader.size();
        QImage icon;
        if (size.isValid() && size.width() <= kRowIconPixels && size.height() <= kRowIconPixels &&
            reader.read(&icon))
            return icon.convertToFormat(QImage::Format_RGBA8888);
    }
    return makeThumbnail(bytes, kRowIconPixels);
}

}  // namespace

QImage Tarnel::tiny(const ItemRow& row) {
    if (row.change) return live.liveThumb;
    const auto key = qMakePair(row.id, row.time);
    const auto found = viewer.icons.constFind(key);
    if (found != viewer.icons.constEnd()) return *found;
    QImage icon;
    if (store) {
        const std::optional<QByteArray> bytes = store->load(row.id, true);
        if (bytes && !bytes->isEmpty()) {
            icon = storedIcon(*bytes);
        } else if (bytes && row.kind == kImageItem && !saving.icons.contains(row.id)) {
            // A picture whose icon was never written (the program quit first, or the history
            // stayed busy): it is made now, and the row drawn again when it lands.
            if (const std::optional<QByteArray> data = store->load(row.id, false))
                makeIcon(row.id, *data);
        }
    }
    // Kept for the panel's life (a few kilobytes each); a missing icon is kept too.
    viewer.icons.insert(key, icon);
    return icon;
}

void Tarnel::showPhoto(const std::optional<ItemRow>& row) {
    if (!viewer.previewActive || listed.reloading) return;
    if (!row || !isImageRow(*row)) {
        if (viewer.gallery)
            exitGallery();
        else if (viewer.preview)
            layoutPreview(false);
        return;
    }
    if (!viewer.gallery) layoutPreview(true);
    PhotoPane* pane = viewer.preview;
    if (!pane) return;
    qint64 index = -1;
    for (qsizetype i = 0; i < listed.imageRows.size() && index < 0; ++i)
        if (listed.imageRows[i].id == row->id) index = i;
    if (index < 0) return;
    pane->position = index;
    pane->total = listed.imageRows.size();
    const std::optional<ItemRow> s = selected();
    pane->hover = viewer.hovered && (!s || s->id != row->id);
    pane->update();
    if (viewer.gallery) updateStrip();

    // The same item again keeps its picture, zoom and offset.
    if (pane->zoom > 0 && pane->item.id == row->id &&
        (!row->change || row->change == pane->item.change))
        return;

    const quint64 token = ++viewer.previewToken;
    if (viewer.decodes) viewer.decodes->cancelWaiting();
    pane->item = *row;
    pane->failed = false;
    pane->pixels = QSizeF(0, 0);
    pane->photo = tiny(*row);
    pane->fit();

    if (!viewer.decodes) viewer.decodes = std::make_unique<Decoder>();
    const int maxPixels = viewer.gallery ? kGalleryPixels : kPreviewPixels;
    const ItemRow shown = *row;
    sys.timers.runOnMain(kDecodePauseMs, [this, token, maxPixels, shown] {
        if (token != viewer.previewToken) return;
        const QByteArray bytes = pictureBytes(shown);
        if (bytes.isEmpty()) {
            applyDecoded(token, QImage(), QSize(0, 0));
            return;
        }
        Decoder::Job job;
        job.bytes = bytes;
        job.maxPixelSize = maxPixels;
        job.done = [this, token](QImage picture, QSize pixels) {
            sys.timers.runOnMain(0, [this, token, picture = std::move(picture), pixels] {
                applyDecoded(token, picture, pixels);
            });
        };
        viewer.decodes->add(std::move(job));
    });
}

QByteArray Tarnel::pictureBytes(const ItemRow& row) {
    if (!row.change) {
        const std::optional<QByteArray> bytes = store ? store->load(row.id, false) : std::nullopt;
        return bytes ? *bytes : QByteArray();
    }
    // The live row's picture is read from the clipboard itself, only while it still holds
    // what the row showed and may be read.
    Pasteboard& board = sys.pasteboards.general();
    if (board.changeCount() != *row.change || sys.secureInput.lastKeyboardGrab() ||
        hasPrivateContent(board))
        return {};
    const std::optional<QString> type = availableImageType(board);
    if (!type) return {};
    const std::optional<QByteArray> data = board.data(*type, kMaxImageBytes);
    if (!data || board.changeCount() != *row.change) return {};
    return *data;
}

void Tarnel::applyDecoded(quint64 token, const QImage& picture, QSize pixels) {
    if (token != viewer.previewToken) return;
    PhotoPane* pane = viewer.preview;
    if (!pane) return;
    pane->failed = picture.isNull();
    if (!picture.isNull()) pane->photo = picture;
    pane->pixels = QSizeF(pixels);
    pane->update();
}

void Tarnel::hoverRow(qint64 index) {
    if (viewer.gallery || !viewer.previewActive || listed.reloading) return;
    std::optional<ItemRow> candidate;
    if (index >= 0 && index < listed.rows.size() && isImageRow(listed.rows[index]))
        candidate = listed.rows[index];
    if (sameRow(candidate, viewer.pendingHover)) return;
    viewer.pendingHover = candidate;
    const quint64 t = ++viewer.hoverToken;
    if (!candidate) {
        applyHover(std::nullopt);
        return;
    }
    sys.timers.start(kHoverPauseMs, false, 0, [this, t, candidate] {
        if (t == viewer.hoverToken && viewer.previewActive && !viewer.gallery)
            applyHover(candidate);
    });
}

void Tarnel::applyHover(const std::optional<ItemRow>& row) {
    viewer.hovered = row;
    const std::optional<ItemRow> s = selected();
    markHovered(row && !sameRow(row, s) ? indexIn(listed.rows, *row) : -1);
    showPhoto(row ? row : s);
}
