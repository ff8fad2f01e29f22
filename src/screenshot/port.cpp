// SPDX-License-Identifier: GPL-3.0-or-later
// The screenshot link's port: opening and closing it, and saving each capture the companion
// hands over, through the same capture routine as a copied picture.
#include <QLineEdit>
#include <algorithm>

#include "app/tarnel.h"
#include "capture/capture.h"
#include "capture/privacy.h"
#include "platform/pasteboard.h"
#include "platform/secure_input.h"
#include "platform/settings.h"
#include "screenshot/shots.h"

namespace {

// How many saved hand-overs are remembered, so that a message sent again is not saved again.
constexpr qsizetype kRememberedShots = 32;

}  // namespace

void Tarnel::configureShots() {
    const bool excluded = isExcludedApp(QLatin1String(kPictavorIdentifier),
                                        sys.settings.stringList(defaults::excluded));
    listenForShots(shotPortName(sys.settings.boolean(defaults::skipPictavor, false), excluded));
}

void Tarnel::listenForShots(const std::optional<QString>& name) {
    shots.shotPort.reset();
    if (!name) return;
    // A name that cannot be registered leaves the link off, silently.
    shots.shotPort = sys.messagePorts.listen(
        *name, [this](qint64 messageId, const QByteArray& data) { shotCallback(messageId, data); });
}

void Tarnel::toggleShots() {
    sys.settings.setBoolean(defaults::skipPictavor,
                            !sys.settings.boolean(defaults::skipPictavor, false));
    configureShots();
}

void Tarnel::shotCallback(qint64 messageId, const QByteArray& data) {
    // Anything but a canonical UUID is ignored; the sender never gets an answer.
    const std::optional<QUuid> uuid = parseShotMessage(data);
    if (uuid) receiveShot(*uuid, messageId);
}

void Tarnel::receiveShot(const QUuid& uuid, qint64 change) {
    const QStringList excluded = sys.settings.stringList(defaults::excluded);
    if (!shots.shotPort || isExcludedApp(QLatin1String(kPictavorIdentifier), excluded)) return;

    // The cheap file checks come before the desktop is asked anything, so a flood of messages
    // naming no capture costs no round trip to the display and no keyboard probe.
    const QString name = shotPasteboardName(uuid);
    std::unique_ptr<Pasteboard> board = sys.pasteboards.named(name);
    if (!board) return;
    const QPair<QString, qint64> capture{name, board->changeCount()};
    if (shots.savedShots.contains(capture) || !isAcceptedShot(*board)) return;

    const std::optional<RunningApplication> front = sys.workspace.frontmostApplication();
    if (front && !front->bundleIdentifier.isEmpty() &&
        isExcludedApp(front->bundleIdentifier, excluded))
        return;
    if (sys.secureInput.probeKeyboardGrab()) return;

    std::optional<QString> message;
    const auto saved = [this, capture, change](qint64) {
        shots.savedShots.append(capture);
        if (shots.savedShots.size() > kRememberedShots) shots.savedShots.removeFirst();
        // A hand-over that arrives after a newer clipboard change was handled leaves that
        // change handled.
        live.lastChange = std::max(live.lastChange, change);
        // The live row stays only when it shows a newer clipboard than the capture.
        if (!live.liveImage || live.liveImage->change.value_or(0) <= change) {
            live.liveImage.reset();
            live.liveThumb = QImage();
        }
        showArrival(true);
    };
    if (!ready()) {
        message = QStringLiteral("Không mở được bộ nhớ");
    } else {
        // The link takes pictures only, whatever else the hand-over holds.
        CaptureResult result;
        message = capturePasteboard(*store, *board, QLatin1String(kShotSource),
                                    board->changeCount(), true, &result);
        // A busy history: the hand-over is saved off the main thread while it is still there.
        std::shared_ptr<Pasteboard> handOver = std::move(board);
        if (continueSave(
                result,
                [handOver, count = capture.second] { return handOver->changeCount() == count; },
                false, saved)) {
            store->releaseCache();
            return;
        }
    }
    if (!message) saved(0);
    feedback(message, false);
    if (store) store->releaseCache();
}
