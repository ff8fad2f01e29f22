// SPDX-License-Identifier: GPL-3.0-or-later
// The icon of the live row (the clipboard's unsaved picture). The clipboard is read on the
// main thread once the panel is on screen, and the icon is made on a utility thread; a result
// that arrives after the row was dropped or the clipboard changed is thrown away.
#include <QThreadPool>

#include "app/tarnel.h"
#include "capture/capture.h"
#include "capture/privacy.h"
#include "panel/history_table.h"
#include "platform/pasteboard.h"
#include "platform/secure_input.h"
#include "store/image.h"

namespace {

// The live row still listed is the one the icon was made for.
bool stillLive(const std::optional<ItemRow>& live, const ItemRow& row) {
    return live && live->change == row.change && live->time == row.time;
}

}  // namespace

void Tarnel::loadLiveThumb() {
    if (!live.liveImage) return;
    const ItemRow row = *live.liveImage;
    sys.timers.runOnMain(0, [this, row] {
        Pasteboard& board = sys.pasteboards.general();
        if (!stillLive(live.liveImage, row) || !panelVisible() ||
            board.changeCount() != *row.change || sys.secureInput.lastKeyboardGrab() ||
            hasPrivateContent(board))
            return;
        const std::optional<QString> type = availableImageType(board);
        if (!type) return;
        const std::optional<QByteArray> data = board.data(*type, kMaxImageBytes);
        if (!data || data->isEmpty() || board.changeCount() != *row.change) return;
        QThreadPool::globalInstance()->start([this, bytes = *data, row] {
            const QByteArray png = iconPNG(bytes);
            if (png.isEmpty()) return;
            sys.timers.runOnMain(0, [this, png, row] {
                if (!stillLive(live.liveImage, row) ||
                    sys.pasteboards.general().changeCount() != *row.change)
                    return;
                const QImage icon = makeThumbnail(png, kRowIconPixels);
                if (icon.isNull()) return;
                live.liveThumb = icon;
                if (views.table && !listed.rows.isEmpty() && listed.rows.first().change)
                    views.table->reloadRow(0);
            });
        });
    });
}
