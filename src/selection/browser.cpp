// SPDX-License-Identifier: GPL-3.0-or-later
// Pictures copied from a browser's context menu: the context-click observer that follows the
// application in front, the watch that a context click starts, its checks and the switches.
#include "selection/browser.h"

#include <algorithm>

#include "app/tarnel.h"
#include "capture/capture.h"
#include "capture/privacy.h"
#include "platform/accessibility.h"
#include "platform/mouse_observer.h"
#include "platform/pasteboard.h"
#include "platform/settings.h"

namespace {

struct Browser {
    const char* identifier;
    const char* source;
};

// Chrome's channels as the workspace names them, and Debian's Chromium, whose desktop entry
// gives its windows the identifier "chromium".
constexpr Browser kBrowsers[] = {
    {"com.google.Chrome", "Google Chrome"},
    {"com.google.Chrome.beta", "Google Chrome"},
    {"com.google.Chrome.dev", "Google Chrome"},
    {"com.google.Chrome.canary", "Google Chrome"},
    {"chromium", "Chromium"},
};

// The type in which some applications name the application that wrote the clipboard.
constexpr char kSourceType[] = "org.nspasteboard.source";
constexpr qint64 kSourceMaxBytes = 4096;

// True when the clipboard names a writer other than `bundle`. A name that cannot be read
// counts as another writer: the content is not the browser's for certain.
bool writtenByOther(Pasteboard& board, const QStringList& types, const QString& bundle) {
    const QString type = QString::fromLatin1(kSourceType);
    if (!types.contains(type)) return false;
    const std::optional<QByteArray> value = board.data(type, kSourceMaxBytes);
    if (!value) return true;
    const QString writer = QString::fromUtf8(*value).trimmed();
    return !writer.isEmpty() && writer != bundle;
}

}  // namespace

bool isBrowserIdentifier(const QString& bundle) {
    return !browserSourceName(bundle).isEmpty();
}

QString browserSourceName(const QString& bundle) {
    for (const Browser& browser : kBrowsers)
        if (bundle == QLatin1String(browser.identifier)) return QString::fromLatin1(browser.source);
    return {};
}

QString applicationName(const RunningApplication& app) {
    const QString browser = browserSourceName(app.bundleIdentifier);
    return browser.isEmpty() ? app.localizedName : browser;
}

bool Tarnel::chromeImagesEnabled(const QString& bundle) {
    if (!isBrowserIdentifier(bundle)) return false;
    if (sys.settings.boolean(QString::fromLatin1(defaults::skipChromeImages), false)) return false;
    return !isExcludedApp(bundle,
                          sys.settings.stringList(QString::fromLatin1(defaults::excluded))) ||
           sys.settings.string(QString::fromLatin1(defaults::chromeMenuException)) == bundle;
}

void Tarnel::chromeFocus() {
    endChromeMenu();
    if (chrome.chromeClicks) {
        sys.mouseObserver.disable();
        sys.mouseObserver.setHandler({});
        chrome.chromeClicks = false;
    }
    const std::optional<RunningApplication> front = sys.workspace.frontmostApplication();
    if (!front || !chromeImagesEnabled(front->bundleIdentifier)) return;
    sys.mouseObserver.setHandler([this](const MouseEvent& event) { chromeClick(event); });
    chrome.chromeClicks = sys.mouseObserver.enable();
}

void Tarnel::chromeClick(const MouseEvent& event) {
    const double now = sys.clock.uptimeSeconds();
    if (!event.isContextClick()) {
        // A click elsewhere closes the browser's menu: the watch gets a short while more.
        if (chrome.chromeTimer)
            chrome.chromeUntil = std::min(chrome.chromeUntil, now + kChromeOtherClickSeconds);
        return;
    }
    AccessibilityAction action(sys.accessibility);
    const std::optional<RunningApplication> front = sys.workspace.frontmostApplication();
    // The browser's own menu holds the keyboard while it is open, so only a focused password
    // field counts as secure input here.
    if (!front || !chromeImagesEnabled(front->bundleIdentifier) || passwordFieldFocused()) return;

    // An earlier watch gets its last look before the new one starts.
    checkChromeMenu();
    endChromeMenu();
    chrome.chromeFromChange = event.changeBefore >= 0;
    chrome.chromeStart =
        chrome.chromeFromChange ? event.changeBefore : sys.pasteboards.general().changeCount();
    chrome.chromePID = front->processIdentifier;
    chrome.chromeUntil = now + kChromeWatchSeconds;
    chrome.chromeTimer = sys.timers.start(kChromeIntervalMs, true, kChromeToleranceMs,
                                          [this] { checkChromeMenu(); });
}

void Tarnel::checkChromeMenu() {
    if (!chrome.chromeTimer) return;
    AccessibilityAction action(sys.accessibility);
    const std::optional<RunningApplication> front = sys.workspace.frontmostApplication();
    checkChromeBoard(sys.pasteboards.general(), front ? front->bundleIdentifier : QString(),
                     front ? front->processIdentifier : 0, passwordFieldFocused());
}

void Tarnel::checkChromeBoard(Pasteboard& board, const QString& bundle, qint64 pid, bool secure) {
    if (chrome.chromePID == 0 || chrome.chromePID != pid) {
        endChromeMenu();
        return;
    }
    const double now = sys.clock.uptimeSeconds();
    if (secure || now >= chrome.chromeUntil || !chromeImagesEnabled(bundle)) {
        endChromeMenu();
        return;
    }
    const qint64 change = board.changeCount();
    if (change == chrome.chromeStart) return;
    const QStringList types = board.types();
    if (types.isEmpty()) {
        // Cleared before being written: the new content should follow at once.
        chrome.chromeUntil = std::min(chrome.chromeUntil, now + kChromeEmptySeconds);
        return;
    }

    // The change the watch waited for has come; whatever it is, the watch is over. Only a
    // picture the browser's own process put there is its: any program may write the clipboard
    // while the browser's menu is open, and name itself as the browser. Where the writer cannot
    // be known (a change seen on Wayland), a change made while the browser was in front counts.
    const bool writerUnknown = chrome.chromeFromChange && board.ownerProcess() < 0;
    endChromeMenu();
    if (change == live.lastChange || !availableImageType(board) ||
        types.contains(QString::fromLatin1(NSPasteboardTypeFileURL)) || hasPrivateContent(board) ||
        (board.ownerProcess() != pid && !writerUnknown) || board.changeCount() != change ||
        writtenByOther(board, types, bundle))
        return;
    saveCopied(board, browserSourceName(bundle), change, true, false);
}

void Tarnel::endChromeMenu() {
    sys.timers.cancel(chrome.chromeTimer);
    chrome.chromeTimer = 0;
    chrome.chromePID = 0;
    chrome.chromeFromChange = false;
}

void Tarnel::toggleChrome(const QString& bundle) {
    const bool on = chromeImagesEnabled(bundle);
    sys.settings.setBoolean(QString::fromLatin1(defaults::skipChromeImages), on);
    const QString exception = QString::fromLatin1(defaults::chromeMenuException);
    if (on ||
        !isExcludedApp(bundle, sys.settings.stringList(QString::fromLatin1(defaults::excluded))))
        sys.settings.remove(exception);
    else
        sys.settings.setString(exception, bundle);
    chromeFocus();
}
