// SPDX-License-Identifier: GPL-3.0-or-later
// Saving on the user's own Ctrl+C when they chose to share it: a listen-only key observer
// starts a pending copy on each plain Ctrl+C, and the permission it needs is asked for,
// polled and re-checked when the panel opens.
#include "app/tarnel.h"
#include "capture/privacy.h"
#include "platform/accessibility.h"
#include "platform/key_codes.h"
#include "platform/key_names.h"
#include "platform/key_observer.h"
#include "platform/pasteboard.h"
#include "platform/secure_input.h"
#include "platform/settings.h"
#include "selection/browser.h"
#include "shortcuts/shortcut.h"

namespace {

constexpr qint64 kPollMs = 2000;
constexpr qint64 kPollTicks = 60;
// How long the change count seen at a key-down stands for "before the copy".
constexpr double kKeyMemorySeconds = 2.0;
constexpr char kInputMonitoringAddress[] =
    "x-apple.systempreferences:com.apple.preference.security?Privacy_ListenEvent";

// Ctrl+C alone: no auto-repeat, and of Shift, Ctrl, Alt and Super exactly Ctrl (Caps Lock and
// the like do not matter).
bool isPlainCopy(const KeyEvent& event) {
    return event.keyCode == kKeyCodeC && !event.autoRepeat &&
           (event.flags & kFlagsShiftControlOptionCommand) == kFlagCommand;
}

}  // namespace

bool Tarnel::startCopyTap() {
    sys.keyObserver.setHandler([this](const KeyEvent& event) {
        if (isPlainCopy(event)) observeCopy(event.changeBefore);
        if (event.changeBefore >= 0) return;
        tap.changeAtLastKey = sys.pasteboards.general().changeCount();
        tap.lastKeyTime = sys.clock.uptimeSeconds();
    });
    if (sys.keyObserver.enable()) return true;
    sys.keyObserver.setHandler({});
    return false;
}

void Tarnel::stopCopyTap() {
    sys.keyObserver.disable();
    sys.keyObserver.setHandler({});
    tap.listener = false;
}

void Tarnel::resumeListening() {
    if (tap.listener) sys.keyObserver.enable();
}

void Tarnel::observeCopy(qint64 changeBefore) {
    // The Ctrl+C this process sent itself comes back here first.
    if (tap.ownCopyKeys > 0) {
        const bool ours = sys.clock.uptimeSeconds() <= tap.ownCopyKeysUntil;
        tap.ownCopyKeys = ours ? tap.ownCopyKeys - 1 : 0;
        if (ours) return;
    }
    if (pendingCopy.copyingPID != 0 && pendingCopy.explicitSelection) return;
    AccessibilityAction action(sys.accessibility);
    if (panelActive() || sys.secureInput.probeKeyboardGrab()) {
        cancelCopy();
        return;
    }
    const std::optional<RunningApplication> front = sys.workspace.frontmostApplication();
    if (!front ||
        front->processIdentifier == sys.workspace.currentApplication().processIdentifier ||
        isExcludedApp(front->bundleIdentifier, sys.settings.stringList(defaults::excluded))) {
        cancelCopy();
        return;
    }
    // The key events and the application's copy race each other: the count seen at the key
    // before (Ctrl going down) is the one from before the copy. A copy seen as the change itself
    // comes with the count from before.
    const bool recent =
        tap.lastKeyTime >= 0 && sys.clock.uptimeSeconds() - tap.lastKeyTime <= kKeyMemorySeconds;
    const qint64 change = changeBefore >= 0 ? changeBefore
                          : recent          ? tap.changeAtLastKey
                                            : sys.pasteboards.general().changeCount();
    finishPendingCopy();
    beginCopy(change, front->processIdentifier, front->bundleIdentifier, applicationName(*front));
    if (pendingCopy.copyingPID != 0) scheduleCopy();
}

bool Tarnel::waitingForCopyPermission() {
    return storedShortcut(sys.settings, QString::fromLatin1(defaults::saveKey),
                          kDefaultSaveShortcut) == kSharedCopyShortcut &&
           !tap.listener;
}

void Tarnel::refreshPermission() {
    if (tap.listener && !sys.keyObserver.isRunning()) resumeListening();
    // Observing keys needs the desktop's key events; accessibility does not give them here.
    if (waitingForCopyPermission() && sys.keyObserver.permitted()) {
        configure();
        if (tap.listener && panelVisible()) {
            reload();
            notify(keyNames(QStringLiteral("Đã bật lưu bằng ⌘C")));
        }
    }
}

void Tarnel::requestCopyPermission() {
    refreshPermission();
    if (!waitingForCopyPermission()) return;
    // The desktop has no prompt of its own for observing keys: the check above is the ask.
    retryPermission();
    sys.workspace.openSettingsAddress(QString::fromLatin1(kInputMonitoringAddress));
}

void Tarnel::retryPermission() {
    sys.timers.cancel(permission.permissionRetry);
    permission.permissionChecks = 0;
    permission.permissionRetry = sys.timers.start(kPollMs, true, 0, [this] {
        refreshPermission();
        if (waitingForCopyPermission() && permission.permissionChecks++ < kPollTicks - 1) return;
        sys.timers.cancel(permission.permissionRetry);
        permission.permissionRetry = 0;
    });
}
