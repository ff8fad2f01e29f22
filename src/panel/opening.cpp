// SPDX-License-Identifier: GPL-3.0-or-later
// Opening and closing the panel: what it remembers when it opens (the paste target and the
// clipboard's unsaved picture), where it opens, the one notice it may show, the release of its
// views 8 seconds after it hides, and the rehearsal in idle time after launch that makes the
// first opening as quick as the next ones.
#include <QApplication>
#include <QCheckBox>
#include <QCursor>
#include <QGuiApplication>
#include <QImage>
#include <QLineEdit>
#include <QScreen>
#include <cmath>

#include "app/tarnel.h"
#include "capture/capture.h"
#include "capture/privacy.h"
#include "panel/history_table.h"
#include "panel/placement.h"
#include "panel/shelf.h"
#include "platform/accessibility.h"
#include "platform/key_names.h"
#include "platform/pasteboard.h"
#include "platform/secure_input.h"
#include "platform/settings.h"
#include "platform/workspace.h"
#include "selection/browser.h"
#include "selection/commands.h"
#include "selection/terminals.h"
#include "shortcuts/shortcut.h"

namespace {

constexpr qint64 kUnloadMs = 8000;
// How long after launch the first opening is rehearsed: past the tray icon's embedding.
constexpr qint64 kRehearsalMs = 300;
// How long after a deactivation the window manager is asked which window is in front.
constexpr qint64 kResignCheckMs = 100;

}  // namespace

bool Tarnel::panelVisible() const {
    return views.panel && views.panel->isVisible();
}

void Tarnel::show() {
    if (views.sheet) return;
    // Every look at the application in front, from here to the panel in front, shares one
    // allowance: an application that answers slowly or never cannot hold the panel back.
    AccessibilityAction action(sys.accessibility);
    checkChromeMenu();
    finishPendingCopy();
    refreshPermission();

    sys.timers.cancel(views.unload);
    views.unload = 0;
    sys.timers.cancel(views.resignCheck);
    views.resignCheck = 0;

    // Opened again while shown, the panel is itself the window in front: the application the
    // user came from, and the field a paste goes into, stay those of the first opening.
    const bool shown = panelVisible();
    const std::optional<RunningApplication> shownTarget = pasteTarget.target;
    const std::shared_ptr<AccessibleElement> shownFocus = pasteTarget.focus;
    const std::optional<Keystroke> shownKeys = pasteTarget.pasteKeys;

    // The paste target is whatever was in front before the panel takes the focus.
    pasteTarget.target = sys.workspace.frontmostApplication();
    if (pasteTarget.target &&
        pasteTarget.target->bundleIdentifier == sys.workspace.currentApplication().bundleIdentifier)
        pasteTarget.target.reset();
    if (shown) pasteTarget.target = shownTarget;
    const QString targetBundle =
        pasteTarget.target ? pasteTarget.target->bundleIdentifier : QString();
    const QStringList excluded = sys.settings.stringList(QString::fromLatin1(defaults::excluded));
    const bool targetExcluded = isExcludedApp(targetBundle, excluded);
    // The field a paste on Return goes into: the focused text field of that application.
    if (shown) {
        pasteTarget.focus = shownFocus;
        pasteTarget.pasteKeys = shownKeys;
    } else {
        pasteTarget.focus.reset();
        pasteTarget.pasteKeys.reset();
        if (pasteTarget.target && !targetExcluded &&
            sys.settings.boolean(QString::fromLatin1(defaults::paste), false)) {
            pasteTarget.focus = focusedEditableElement(sys, pasteTarget.target->processIdentifier);
            // No field to be seen (a terminal, or an application that shows its fields only to
            // a screen reader): the paste is made with keys, never into a password field.
            if (!pasteTarget.focus) pasteTarget.pasteKeys = keyPasteFor(sys, *pasteTarget.target);
        }
    }

    ready();
    if (!views.panel) build();
    // Without a compositing manager the translucent corners would show black.
    views.panel->setRounded(!sys.workspace.hasCompositingManager());
    resetViewer();
    live.liveThumb = QImage();

    // The clipboard's current picture gets a row of its own when it is not saved yet and may
    // be shown. Where the clipboard comes only with the focus (GNOME), that is once the panel
    // has it.
    const auto findLiveImage = [this, targetExcluded] {
        live.liveImage.reset();
        Pasteboard& board = sys.pasteboards.general();
        if (!sys.secureInput.probeKeyboardGrab() && !targetExcluded) {
            const qint64 c = board.changeCount();
            if (c != live.lastChange && availableImageType(board) && !offersFileList(board) &&
                !hasPrivateContent(board) && board.changeCount() == c) {
                ItemRow row;
                row.id = 0;
                row.kind = kImageItem;
                row.title = QStringLiteral("Ảnh trên clipboard");
                row.source = QStringLiteral("Chưa lưu  ·  Bấm Lưu để giữ trong lịch sử");
                row.pin = 0;
                row.change = c;
                row.time = sys.clock.now();
                live.liveImage = row;
            }
        }
    };
    live.liveImage.reset();
    const bool current = sys.pasteboards.awaitCurrentContent([this, findLiveImage] {
        if (!panelVisible()) return;
        findLiveImage();
        if (!live.liveImage) return;
        reload();
        loadLiveThumb();
    });
    if (current) findLiveImage();

    views.search->setText(QString());
    listed.filter = kAllItems;
    views.table->deselectAll();
    if (store) store->purge();
    reload();
    refreshStatus();

    const QList<QScreen*> screens = QGuiApplication::screens();
    if (!screens.isEmpty()) {
        QList<QRect> frames;
        for (QScreen* screen : screens) frames.append(screen->geometry());
        const int primary = int(screens.indexOf(QGuiApplication::primaryScreen()));
        const int index = panelScreen(frames, std::max(0, primary), QCursor::pos());
        sys.workspace.placeWindow(*views.panel, panelOrigin(screens[index]->availableGeometry(),
                                                            !listed.imageRows.isEmpty()));
    }

    viewer.previewActive = true;
    showPhoto(selected());

    views.panel->show();
    views.panel->raise();
    views.panel->activateWindow();
    // The window manager focuses the panel at once, but the toolkit may still be settling the
    // focus change of a panel hidden moments ago and report no active window; keys and the
    // deactivation that hides the panel both rely on the panel being the active window.
    QApplication::setActiveWindow(views.panel);
    views.search->setFocus(Qt::OtherFocusReason);

    loadLiveThumb();
    indexNext();
    refreshAges();

    // At most one notice, the most important first.
    const bool browserExcluded = isBrowserIdentifier(targetBundle) && targetExcluded;
    if (!store)
        notify(QStringLiteral("Không mở được bộ nhớ"));
    else if (browserExcluded)
        notify(keyNames(QStringLiteral("Chrome · không lưu văn bản, dùng ⌘V để dán")));
    else if (sys.settings.boolean(QString::fromLatin1(defaults::clipboardBlocked), false))
        notify(QStringLiteral("macOS đang chặn quyền đọc clipboard"));
    else if (!registered.hotSelection)
        notify(QStringLiteral("Trùng phím chép phần chọn · đổi trong Phím tắt"));
    else if (!registered.hotSave && registered.hotShow)
        notify(QStringLiteral("Trùng phím lưu · chọn lại Phím tắt"));
    else if (!registered.hotShow)
        notify(QStringLiteral("Trùng phím mở · chọn lại Phím tắt"));
    else if (!tap.listener && storedShortcut(sys.settings, QString::fromLatin1(defaults::saveKey),
                                             kDefaultSaveShortcut) == kSharedCopyShortcut)
        notify(keyNames(QStringLiteral("⌘C dùng chung cần phiên X11 (Xorg) · dùng ⌃⌥C")));
}

void Tarnel::scheduleRehearsal() {
    sys.timers.start(kRehearsalMs, false, 0, [this] { rehearse(); });
}

void Tarnel::rehearse() {
    // A panel that exists already did all of this itself.
    if (views.panel) return;
    // What only a process's first opening does: the font machinery reads its configuration
    // and caches, loads the interface font and looks for the fallbacks of the header's
    // symbols; the toolkit loads its style and polishes each kind of control; the desktop is
    // asked whether accessibility is on. The panel is built, laid out and drawn off screen,
    // then dropped again: only what the process keeps for every later opening stays.
    build();
    refreshStatus();
    polishViews();
    QImage drawn(views.panel->size(), QImage::Format_ARGB32_Premultiplied);
    drawn.fill(Qt::transparent);
    views.panel->render(&drawn);
    releaseViews();
}

void Tarnel::refreshAges() {
    sys.timers.cancel(views.ageTimer);
    views.ageTimer = 0;
    if (!panelVisible() || !views.table) return;
    // Ages are drawn from the clock when a row paints; one repaint of every row keeps an
    // older item from reading younger than a newer one.
    views.table->viewport()->update();
    QList<double> times;
    for (const ItemRow& row : listed.rows) times.append(row.time);
    const double wait = nextAgeChange(sys.clock.now(), times);
    if (wait < 0) return;
    views.ageTimer = sys.timers.start(qint64(std::ceil(wait * 1000)), false, 0, [this] {
        views.ageTimer = 0;
        refreshAges();
    });
}

void Tarnel::toggle() {
    if (panelVisible())
        close();
    else
        show();
}

void Tarnel::statusClick(bool context) {
    if (context)
        menu();
    else
        toggle();
}

void Tarnel::close() {
    if (views.panel) views.panel->hide();
    clearPanel();
}

void Tarnel::windowDidResignKey() {
    // A sheet is part of the panel's window: leaving the panel for another application hides
    // both, the sheet answered with its cancel.
    // Hiding the panel deactivates it too; that second report finds it already cleared.
    if (!panelVisible()) return;
    // The toolkit settles focus changes late: a panel hidden and shown again in quick
    // succession can receive the deactivation of its previous showing after it is in front
    // again. The window manager's own word on the active window decides, a moment later.
    // A check left from an earlier showing must not judge this one: show and close cancel it.
    sys.timers.cancel(views.resignCheck);
    views.resignCheck = sys.timers.start(kResignCheckMs, false, 0, [this] {
        views.resignCheck = 0;
        if (!panelVisible()) return;
        const auto front = sys.workspace.frontmostApplication();
        if (front &&
            front->processIdentifier == sys.workspace.currentApplication().processIdentifier)
            return;
        views.panel->hide();
        clearPanel();
    });
}

void Tarnel::clearPanel() {
    resetViewer();
    listed.imageRows.clear();
    pasteTarget.target.reset();
    pasteTarget.focus.reset();
    pasteTarget.pasteKeys.reset();
    live.liveImage.reset();
    live.liveThumb = QImage();
    if (views.search) views.search->setText(QString());
    listed.rows.clear();
    if (views.table) views.table->reloadData();
    sys.timers.cancel(views.reset);
    views.reset = 0;
    sys.timers.cancel(views.resignCheck);
    views.resignCheck = 0;
    sys.timers.cancel(views.ageTimer);
    views.ageTimer = 0;
    sys.timers.cancel(views.unload);
    if (store) store->releaseCache();
    views.unload = sys.timers.start(kUnloadMs, false, 0, [this] {
        views.unload = 0;
        if (panelVisible()) return;
        releaseViews();
    });
}
