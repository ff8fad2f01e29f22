// SPDX-License-Identifier: GPL-3.0-or-later
// Copying the selection of the application in front (the text it highlighted, else its own
// Copy command), and the copy that waits for its result: six checks of the clipboard after the copy
// starts save the new content as soon as it arrives, with the application's name as its source.
#include <QApplication>

#include "app/tarnel.h"
#include "capture/capture.h"
#include "capture/privacy.h"
#include "platform/accessibility.h"
#include "platform/accessible_secure_input.h"
#include "platform/pasteboard.h"
#include "platform/secure_input.h"
#include "platform/settings.h"
#include "selection/browser.h"
#include "selection/commands.h"
#include "selection/terminals.h"

namespace {

constexpr qint64 kCheckDelaysMs[] = {24, 75, 165, 340, 690, 1250};
constexpr qint64 kLastCheckMs = 1250;
constexpr char kAccessibilityAddress[] =
    "x-apple.systempreferences:com.apple.preference.security?Privacy_Accessibility";
// How long a Ctrl+C this process sent may take to come back through the key observer.
constexpr double kOwnKeysSeconds = 1.0;
// The shortcut's keys are waited for this long, checking every step.
constexpr double kReleaseWaitSeconds = 1.0;
constexpr qint64 kReleaseStepMs = 10;

}  // namespace

bool Tarnel::selectionAccess(bool reportFailure) {
    const bool on = sys.accessibility.requestTrust();
    sys.workspace.openSettingsAddress(QString::fromLatin1(kAccessibilityAddress));
    // Switching it on happens at once and silently: the user is told, and the panel's header
    // drops its accessibility button now rather than at the next opening.
    refreshStatus();
    if (on)
        feedback(QStringLiteral("Đã bật Trợ năng cho phiên này · ứng dụng mở từ trước có thể "
                                "cần mở lại"),
                 true, false);
    else if (reportFailure)
        feedback(QStringLiteral("Chưa bật được Trợ năng · hãy bật trong cài đặt Trợ năng"), true);
    return on;
}

bool Tarnel::accessibilityTrusted() {
    return sys.accessibility.isProcessTrusted();
}

bool Tarnel::passwordFieldFocused() {
    return ::passwordFieldFocused(sys.accessibility, sys.workspace);
}

void Tarnel::cancelCopy() {
    ++pendingCopy.copySequence;
    pendingCopy.copyingPID = 0;
    pendingCopy.explicitSelection = false;
    pendingCopy.copyingName.clear();
    pendingCopy.copyingBundle.clear();
}

void Tarnel::beginCopy(qint64 change, qint64 pid, const QString& bundle, const QString& name) {
    cancelCopy();
    if (pid == 0 || isExcludedApp(bundle, sys.settings.stringList(defaults::excluded))) return;
    pendingCopy.copyingPID = pid;
    pendingCopy.copyingBundle = bundle;
    pendingCopy.copyingName = name;
    pendingCopy.beforeCopy = change;
}

void Tarnel::checkCopyOn(Pasteboard& board, qint64 frontPid, bool secure) {
    if (pendingCopy.copyingPID == 0) return;
    if (secure || frontPid != pendingCopy.copyingPID ||
        isExcludedApp(pendingCopy.copyingBundle, sys.settings.stringList(defaults::excluded))) {
        cancelCopy();
        return;
    }
    const qint64 change = board.changeCount();
    if (change == pendingCopy.beforeCopy) return;  // not written yet
    if (change == live.lastChange) {               // already known
        cancelCopy();
        return;
    }
    const QStringList types = board.types();
    if (types.isEmpty()) return;  // cleared, not yet written
    if (!availableTextType(board) && !availableImageType(board) &&
        !types.contains(QString::fromLatin1(NSPasteboardTypeFileURL)))
        return;

    const bool manual = pendingCopy.explicitSelection;
    const QString source = pendingCopy.copyingName;
    cancelCopy();
    saveCopied(board, source, change, false, manual);
}

void Tarnel::saveCopied(Pasteboard& board, const QString& source, qint64 change, bool imagesOnly,
                        bool manual) {
    std::optional<QString> message;
    if (!ready()) {
        message = QStringLiteral("Không mở được bộ nhớ");
    } else {
        CaptureResult result;
        message = capturePasteboard(*store, board, source, change, imagesOnly, &result);
        // A save that lands later leaves a newer clipboard's state as it is.
        const auto saved = [this, change](qint64) {
            live.lastChange = std::max(live.lastChange, change);
            if (!live.liveImage || live.liveImage->change.value_or(0) <= change) {
                live.liveImage.reset();
                live.liveThumb = QImage();
            }
            showArrival(false);
        };
        // Only the general clipboard is saved from here.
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
            showArrival(false);
        }
    }
    feedback(message, manual);
    if (store) store->releaseCache();
}

void Tarnel::finishPendingCopy() {
    if (pendingCopy.copyingPID == 0) return;
    AccessibilityAction action(sys.accessibility);
    const std::optional<RunningApplication> front = sys.workspace.frontmostApplication();
    // A timed moment: the last keyboard probe's answer, with a fresh look at the focused field.
    checkCopyOn(sys.pasteboards.general(), front ? front->processIdentifier : 0,
                sys.secureInput.lastKeyboardGrab());
}

void Tarnel::scheduleCopy() {
    const quint64 generation = pendingCopy.copySequence;
    for (const qint64 delay : kCheckDelaysMs) {
        sys.timers.runOnMain(delay, [this, delay, generation] {
            if (pendingCopy.copySequence != generation) return;
            if (!pendingCopy.explicitSelection && !tap.listener) return;
            finishPendingCopy();
            if (delay != kLastCheckMs || pendingCopy.copySequence != generation) return;
            if (pendingCopy.explicitSelection)
                feedback(QStringLiteral("Không có nội dung mới · hãy bôi đen rồi thử lại"), true);
            cancelCopy();
        });
    }
}

void Tarnel::copySelection() {
    copySelectionWhenReleased(sys.clock.uptimeSeconds() + kReleaseWaitSeconds);
}

void Tarnel::copySelectionWhenReleased(double deadline) {
    if (sys.hotKeys.isHeld() && sys.clock.uptimeSeconds() < deadline) {
        sys.timers.runOnMain(kReleaseStepMs,
                             [this, deadline] { copySelectionWhenReleased(deadline); });
        return;
    }
    AccessibilityAction action(sys.accessibility);
    const auto report = [this](const QString& message) { feedback(message, true); };
    if (panelVisible() || QApplication::activeModalWidget()) {
        report(QStringLiteral("Bôi đen trong ứng dụng nguồn trước"));
        return;
    }

    const std::optional<RunningApplication> front = sys.workspace.frontmostApplication();
    const QStringList excluded = sys.settings.stringList(defaults::excluded);
    // The exclusion rules are asked first, so a private application costs no keyboard probe.
    if (!front || sys.workspace.isTerminated(front->processIdentifier) ||
        !commandAllowed(front->bundleIdentifier, false, excluded) ||
        front->processIdentifier == sys.workspace.currentApplication().processIdentifier ||
        sys.secureInput.probeKeyboardGrab()) {
        report(QStringLiteral("Bỏ qua ứng dụng riêng tư hoặc bị loại trừ"));
        return;
    }
    finishPendingCopy();

    // The text the application in front highlighted, when it published it itself.
    if (copyHighlighted(*front)) return;
    // A terminal takes Ctrl+C for an interrupt: the highlighted text is its only copy.
    const bool trusted = sys.accessibility.isProcessTrusted();
    const QString role = trusted ? focusedElementOf(sys, front->processIdentifier).role : QString();
    if (terminalKind(front->windowClasses, role) != TerminalKind::None) {
        report(QStringLiteral("Không có nội dung mới · hãy bôi đen rồi thử lại"));
        return;
    }
    if (!trusted) {
        // Switched on now, the next try copies; otherwise the user has to do it.
        if (!selectionAccess(false))
            report(QStringLiteral("Cần bật Trợ năng cho Tarnel để chép phần chọn"));
        return;
    }

    const qint64 pid = front->processIdentifier;
    bool keys = false;
    if (isExcludedApp(front->bundleIdentifier, excluded)) {
        // A browser the user excluded: it copies, nothing is saved.
        cancelCopy();
        const bool sent = sendCopyCommand(sys, pid, -1, &keys);
        if (keys) noteOwnCopyKeys();
        report(sent ? QStringLiteral("Chrome · chỉ sao chép, không lưu lịch sử")
                    : QStringLiteral("Không gửi được lệnh Sao chép"));
        return;
    }

    beginCopy(sys.pasteboards.general().changeCount(), pid, front->bundleIdentifier,
              applicationName(*front));
    if (pendingCopy.copyingPID == 0) return;
    pendingCopy.explicitSelection = true;
    const bool sent = sendCopyCommand(sys, pid, pendingCopy.beforeCopy, &keys);
    if (keys) noteOwnCopyKeys();
    if (sent) {
        scheduleCopy();
    } else {
        cancelCopy();
        report(QStringLiteral("Không gửi được lệnh Sao chép"));
    }
}

void Tarnel::noteOwnCopyKeys() {
    ++tap.ownCopyKeys;
    tap.ownCopyKeysUntil = sys.clock.uptimeSeconds() + kOwnKeysSeconds;
}
