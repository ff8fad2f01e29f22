// SPDX-License-Identifier: GPL-3.0-or-later
// The item actions of the panel: copy back (and paste), pin, delete, and the buttons and
// status line that follow the selection.
#include "panel/actions.h"

#include <plist/plist.h>
#include <cstdlib>

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QStringDecoder>

#include "app/tarnel.h"
#include "capture/classify.h"
#include "panel/controls.h"
#include "panel/drawing.h"
#include "panel/header.h"
#include "panel/history_table.h"
#include "panel/rows.h"
#include "panel/shelf.h"
#include "platform/accessibility.h"
#include "platform/clock.h"
#include "platform/key_names.h"
#include "platform/pasteboard.h"
#include "platform/secure_input.h"
#include "platform/settings.h"
#include "selection/commands.h"
#include "selection/terminals.h"
#include "shortcuts/shortcut.h"

bool writeItem(Pasteboard& board, int kind, const QByteArray& bytes, const QString& format) {
    if (bytes.isEmpty() || format.isEmpty()) return false;
    if (kind == kFilesItem) {
        const std::optional<QList<QUrl>> urls = fileListURLs(bytes);
        return urls && board.clearAndWriteFileURLs(*urls);
    }
    if (format == QLatin1String(NSPasteboardTypeString)) {
        QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        (void)QString(decoder.decode(bytes));
        if (decoder.hasError()) return false;
    }
    // A picture saved before its format was told from its bytes may carry the type its owner
    // claimed; it is offered as what it is.
    if (kind == kImageItem)
        return board.clearAndWrite({{imageTypeOfData(bytes).value_or(format), bytes}});
    return board.clearAndWrite({{format, bytes}});
}

std::optional<ItemRow> Tarnel::selected() {
    if (!views.table) return std::nullopt;
    const int row = views.table->selectedRow();
    if (row < 0 || row >= listed.rows.size()) return std::nullopt;
    return listed.rows[row];
}

namespace {

// The paste waits this long after the panel closed, then for the target's window to be in
// front again, checking every step.
constexpr qint64 kPasteDelayMs = 80;
constexpr qint64 kActivationStepMs = 40;
constexpr double kActivationWaitSeconds = 1.0;

// Whether the window remembered with app is in front; when either side names no window, any
// window of the application counts.
bool isInFront(const std::optional<RunningApplication>& front, const RunningApplication& app) {
    if (!front || front->processIdentifier != app.processIdentifier) return false;
    return app.window == 0 || front->window == 0 || front->window == app.window;
}

// The live row is the one carrying a change count.
bool isLiveRow(const std::optional<ItemRow>& row) {
    return row && row->change.has_value();
}

}  // namespace

void Tarnel::selectionChanged() {
    if (listed.reloading || !views.panel) return;
    const std::optional<ItemRow> s = selected();
    views.copy->setEnabled(bool(s));
    views.remove->setEnabled(s && !isLiveRow(s));
    views.pin->setEnabled(s && !isLiveRow(s));
    const bool pastes = pasteTarget.focus || pasteTarget.pasteKeys;
    views.copy->setText(pastes ? QStringLiteral("Dán  ↵") : QStringLiteral("Sao chép  ↵"));
    views.pin->setText(s && s->pin ? QStringLiteral("Bỏ ghim") : QStringLiteral("Ghim"));
    views.pin->setToolTip(keyNames(QStringLiteral("Ghim hoặc bỏ ghim (⌘P)")));
    // `reset` stays set while the notice's own timer refreshes the status, so the notice's
    // text survives that refresh; it is cleared once the notice is over.
    if (!views.reset) {
        QString keysHint;
        if (s && isImageRow(*s))
            keysHint = QStringLiteral("Tab Đổi nhóm    ↑↓ Chọn    ⌘Y Xem lớn");
        else if (pastes)
            keysHint = QStringLiteral("Tab Đổi nhóm    ↑↓ Chọn    ⌘C Sao chép");
        else
            keysHint = QStringLiteral("Tab Đổi nhóm    ↑↓ Chọn    ⌘V Dán sau khi sao chép");
        views.hint->setText(keyNames(keysHint));
    }
    showPhoto(viewer.hovered ? viewer.hovered : s);
}

void Tarnel::refreshStatus() {
    if (!views.panel) return;
    if (waitingForCopyPermission()) {
        views.permissionButton->show();
        views.permissionButton->setText(keyNames(QStringLiteral("Bật ⌘C")));
        views.permissionButton->setToolTip(keyNames(QStringLiteral(
            "Tarnel nhận phím ⌘C dùng chung trong phiên X11 (Xorg) · bấm để thử lại")));
        QObject::disconnect(views.permissionButton, &QPushButton::clicked, nullptr, nullptr);
        QObject::connect(views.permissionButton, &QPushButton::clicked, views.permissionButton,
                         [this] { requestCopyPermission(); });
    } else if (registered.hotSelection && !sys.accessibility.isProcessTrusted()) {
        views.permissionButton->show();
        views.permissionButton->setText(QStringLiteral("Trợ năng"));
        views.permissionButton->setToolTip(
            QStringLiteral("Cấp quyền Trợ năng để sao chép phần bôi đen"));
        QObject::disconnect(views.permissionButton, &QPushButton::clicked, nullptr, nullptr);
        QObject::connect(views.permissionButton, &QPushButton::clicked, views.permissionButton,
                         [this] { selectionAccess(); });
    } else {
        views.permissionButton->hide();
    }
    views.keys->setText(registered.hotShow
                            ? QStringLiteral("Phím tắt    ") + shortcutLabel(registered.showKey)
                            : QStringLiteral("Phím tắt…"));
    views.save->setText(registered.hotSave
                            ? QStringLiteral("＋ Lưu    ") + shortcutLabel(registered.saveKey)
                            : QStringLiteral("＋ Lưu clipboard"));
    layOutHeader(static_cast<FlatButton*>(views.permissionButton.data()),
                 static_cast<FlatButton*>(views.keys.data()),
                 static_cast<FlatButton*>(views.save.data()));
    QPalette palette = views.hint->palette();
    palette.setColor(QPalette::WindowText, mutedColor());
    views.hint->setPalette(palette);
    selectionChanged();
}

void Tarnel::use(bool paste) {
    sendSelectionTo(sys.pasteboards.general(), paste);
}

void Tarnel::choose() {
    use(true);
}

void Tarnel::sendSelectionTo(Pasteboard& board, bool paste) {
    const std::optional<ItemRow> s = selected();
    if (!s) {
        QApplication::beep();
        return;
    }
    if (isLiveRow(s)) {
        if (board.changeCount() != *s->change) {
            exitGallery();
            live.liveImage.reset();
            live.liveThumb = QImage();
            reload();
            notify(QStringLiteral("Clipboard đã thay đổi"));
            return;
        }
    } else {
        QString format;
        const std::optional<QByteArray> bytes =
            store ? store->load(s->id, false, &format) : std::nullopt;
        if (!bytes || !writeItem(board, s->kind, *bytes, format)) {
            exitGallery();
            notify(QStringLiteral("Không thể sao chép mục này"));
            return;
        }
        // xterm's paste keys take the highlighted text: the item becomes that too.
        Pasteboard* primary = sys.pasteboards.primary();
        if (paste && pasteTarget.pasteKeys == Keystroke::InsertPaste && primary &&
            (s->kind == kTextItem || s->kind == kLinkItem))
            writeItem(*primary, s->kind, *bytes, format);
    }

    live.lastChange = board.changeCount();
    const qint64 written = live.lastChange;
    const std::optional<RunningApplication> target = pasteTarget.target;
    const std::shared_ptr<AccessibleElement> pasteFocus = pasteTarget.focus;
    const std::optional<Keystroke> keys = pasteTarget.pasteKeys;
    cancelCopy();
    close();

    if (!paste || !sys.settings.boolean(QString::fromLatin1(defaults::paste), false)) return;
    Pasteboard* pasteboard = &board;
    // The copy worked: only the paste is left to the user, which is no failure.
    auto fallback = [this, pasteboard, written] {
        if (pasteboard->changeCount() == written)
            feedback(keyNames(QStringLiteral("Đã sao chép · nhấn ⌘V trong ô cần dán")), true,
                     false);
    };
    if (!target || (!pasteFocus && !keys)) {
        fallback();
        return;
    }
    const RunningApplication app = *target;
    const double deadline = sys.clock.uptimeSeconds() + kActivationWaitSeconds;
    sys.timers.runOnMain(kPasteDelayMs, [this, app, pasteFocus, keys, written, deadline, fallback] {
        // Once the panel is gone the window manager may give the focus back to that window by
        // itself, or to another one: then the remembered window is asked for.
        if (!isInFront(sys.workspace.frontmostApplication(), app)) sys.workspace.bringToFront(app);
        pasteWhenInFront(app, pasteFocus, keys, written, deadline, fallback);
    });
}

void Tarnel::pasteWhenInFront(const RunningApplication& app,
                              const std::shared_ptr<AccessibleElement>& element,
                              std::optional<Keystroke> keys, qint64 change, double deadline,
                              const std::function<void()>& fallback) {
    // The window comes back when the window manager has done its part; the paste waits for
    // that, within a deadline.
    if (!isInFront(sys.workspace.frontmostApplication(), app) &&
        !sys.workspace.isTerminated(app.processIdentifier) &&
        sys.clock.uptimeSeconds() < deadline) {
        sys.timers.runOnMain(kActivationStepMs,
                             [this, app, element, keys, change, deadline, fallback] {
                                 pasteWhenInFront(app, element, keys, change, deadline, fallback);
                             });
        return;
    }
    // A paste into a window that is not in front lands nowhere, however it is made (a menu's
    // Paste still answers success): the user pastes instead.
    if (!isInFront(sys.workspace.frontmostApplication(), app)) {
        if (fallback) fallback();
        return;
    }
    // Return in the panel is the user's action: the keyboard may be probed now.
    AccessibilityAction action(sys.accessibility);
    sys.secureInput.probeKeyboardGrab();
    if (element)
        pasteToTarget(sys, app, element, change, fallback);
    else if (keys)
        pasteWithKeys(sys, app, *keys, change, fallback);
    else if (fallback)
        fallback();
}

void Tarnel::star() {
    const std::optional<ItemRow> s = selected();
    if (!s || isLiveRow(s) || !store) return;
    if (!store->change(kTogglePinSql, s->id)) return;
    reload();
    notify(s->pin ? QStringLiteral("Đã bỏ ghim") : QStringLiteral("Đã ghim · giữ đến khi bỏ ghim"));
}

void Tarnel::deleteItem() {
    const std::optional<ItemRow> s = selected();
    if (!s || isLiveRow(s)) return;
    if (s->pin) {
        notify(QStringLiteral("Bỏ ghim trước khi xóa"));
        return;
    }
    if (!store || !store->change(kDeleteItemSql, s->id)) return;
    reload();
}
