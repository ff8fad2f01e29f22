// SPDX-License-Identifier: GPL-3.0-or-later
// Saving what is on the clipboard now, and telling the user how a capture went: in the
// panel's status line while it is open, otherwise by a short change of the tray icon.
#include <QLabel>
#include <QLineEdit>

#include "app/tarnel.h"
#include "capture/capture.h"
#include "capture/privacy.h"
#include "platform/accessibility.h"
#include "platform/notifications.h"
#include "platform/pasteboard.h"
#include "platform/secure_input.h"
#include "platform/settings.h"
#include "platform/status_item.h"
#include "selection/browser.h"

namespace {

constexpr qint64 kFlashMs = 1500;

}  // namespace

void Tarnel::saveNow() {
    collect(true);
}

void Tarnel::collect(bool manual) {
    AccessibilityAction action(sys.accessibility);
    if (viewer.gallery) return;
    // The application in front is asked first: where the clipboard is read by taking the focus
    // (GNOME), it is in front only until then.
    std::optional<RunningApplication> source = sys.workspace.frontmostApplication();
    const bool current = sys.pasteboards.takeCurrentContent();
    Pasteboard& board = sys.pasteboards.general();
    const qint64 change = board.changeCount();

    // The live row showed content that is no longer on the clipboard: saving now would store
    // something other than what the user saw.
    if (panelVisible() && live.liveImage && live.liveImage->change != change) {
        live.liveImage.reset();
        live.liveThumb = QImage();
        reload();
        notify(QStringLiteral("Clipboard đã thay đổi · mở lại để xem ảnh mới"));
        return;
    }

    if (panelVisible() && source &&
        source->processIdentifier == sys.workspace.currentApplication().processIdentifier)
        source = pasteTarget.target;

    const QString bundle = source ? source->bundleIdentifier : QString();
    std::optional<QString> message;
    // The exclusion list is asked first, so a private application costs no keyboard probe.
    if (isExcludedApp(bundle, sys.settings.stringList(defaults::excluded)) ||
        sys.secureInput.probeKeyboardGrab()) {
        message = QStringLiteral("Đã bỏ qua ứng dụng riêng tư");
    } else if (!ready()) {
        message = QStringLiteral("Không mở được bộ nhớ");
    } else if (!current) {
        // What could be read is an old content, not what the user just copied.
        message = QStringLiteral("Không đọc được clipboard · hãy mở Tarnel rồi bấm Lưu");
    } else {
        // The count read first is the one the capture checks and the one recorded: content
        // that arrived during the keyboard probe or the store's opening is not saved under it.
        CaptureResult result;
        message = capturePasteboard(*store, board, source ? applicationName(*source) : QString(),
                                    change, false, &result);
        // A save that lands later leaves a newer clipboard's state as it is.
        const auto saved = [this, change](qint64) {
            live.lastChange = std::max(live.lastChange, change);
            if (!live.liveImage || live.liveImage->change.value_or(0) <= change) {
                live.liveImage.reset();
                live.liveThumb = QImage();
            }
            showSaved();
        };
        // A busy history: the save goes on off the main thread, and is told when it ends.
        if (continueSave(
                result, [this, change] { return sys.pasteboards.general().changeCount() == change; },
                manual, saved)) {
            store->releaseCache();
            return;
        }
        if (!message) {
            live.lastChange = change;
            live.liveImage.reset();
            live.liveThumb = QImage();
            showSaved();
        }
    }
    feedback(message, manual);
    if (store) store->releaseCache();
}

void Tarnel::feedback(const std::optional<QString>& message, bool manual, bool warning) {
    if (panelVisible()) {
        notify(message.value_or(QStringLiteral("Đã lưu trên máy")));
        indexNext();
        return;
    }
    if (!manual && !message) return;

    if (message && warning)
        setStatusSymbol(QStringLiteral("exclamationmark.triangle"), *message);
    else
        setStatusSymbol(QStringLiteral("checkmark.circle"),
                        message.value_or(QStringLiteral("Đã lưu")));
    sys.statusItem.setToolTip(message.value_or(QStringLiteral("Đã lưu trên máy")));

    // The tray's change lasts a moment and its tooltip rarely has time to appear, and some
    // desktops have no tray: a failure or a hint is also said where it can be read.
    if (message) sys.notifications.notify(*message);

    sys.timers.cancel(tray.flash);
    tray.flash = sys.timers.start(kFlashMs, false, 0, [this] {
        tray.flash = 0;
        setStatusSymbol(QStringLiteral("square.stack.3d.up"), QStringLiteral("Tarnel"));
        sys.statusItem.setToolTip(tray.statusToolTip.isEmpty() ? QStringLiteral("Tarnel")
                                                               : tray.statusToolTip);
    });
}
