// SPDX-License-Identifier: GPL-3.0-or-later
// The tray menu with the preferences: built afresh at every opening from the settings, the
// flags and the application it refers to, so it never shows a stale state. Every item acts
// through a controller method.
#include <QAbstractButton>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>

#include "app/login_item.h"
#include "app/tarnel.h"
#include "capture/privacy.h"
#include "panel/sheet.h"
#include "platform/key_names.h"
#include "platform/settings.h"
#include "platform/status_item.h"
#include "selection/browser.h"
#include "shortcuts/shortcut.h"

namespace {

constexpr char kShotsCompanion[] = "com.pictavor.app";
constexpr char kWipeStatement[] = "DELETE FROM clip WHERE pinned=0";
// Width of the clearing question's card.
constexpr int kQuestionWidth = 400;
// Between an item's title and its shortcut: the menu lines the shortcuts up in a column of
// their own after a tab.
constexpr char kLabelGap[] = "\t";

template <typename Action>
QAction* addItem(QMenu* menu, const QString& title, Action action) {
    QAction* item = menu->addAction(title);
    QObject::connect(item, &QAction::triggered, menu, [action] { action(); });
    return item;
}

QAction* addCheck(QMenu* menu, const QString& title, bool checked, auto action) {
    QAction* item = addItem(menu, title, action);
    item->setCheckable(true);
    item->setChecked(checked);
    return item;
}

}  // namespace

QMenu* Tarnel::statusMenu() {
    auto* menu = new QMenu;
    menu->setTitle(QStringLiteral("Tarnel"));
    Settings& settings = sys.settings;
    const QString gap = QLatin1String(kLabelGap);

    // The application the menu speaks of: the one in front when the panel opened, else the
    // one in front now.
    const std::optional<RunningApplication> reference =
        pasteTarget.target ? pasteTarget.target : sys.workspace.frontmostApplication();
    const QString bundle = reference ? reference->bundleIdentifier : QString();

    addItem(menu,
            registered.hotShow
                ? QStringLiteral("Mở Tarnel") + gap + shortcutLabel(registered.showKey)
                : QStringLiteral("Mở Tarnel"),
            [this] { show(); });

    QAction* selection = nullptr;
    if (!registered.hotSelection) {
        selection =
            addItem(menu, QStringLiteral("Đổi phím chép phần chọn…"), [this] { shortcuts(); });
    } else if (!accessibilityTrusted()) {
        selection = addItem(menu, QStringLiteral("Bật Trợ năng để chép phần chọn…"),
                            [this] { selectionAccess(); });
    } else {
        selection = addItem(
            menu, QStringLiteral("Chép phần chọn") + gap + shortcutLabel(registered.selectionKey),
            [this] { copySelection(); });
    }
    selection->setVisible(!(registered.hotSelection && panelVisible()));

    addItem(menu,
            registered.hotSave
                ? QStringLiteral("Lưu clipboard") + gap + shortcutLabel(registered.saveKey)
                : QStringLiteral("Lưu clipboard"),
            [this] { saveNow(); });
    addItem(menu, QStringLiteral("Phím tắt…"), [this] { shortcuts(); });
    addItem(menu, keyNames(QStringLiteral("Bật quyền lưu bằng ⌘C…")), [this] {
        requestCopyPermission();
    })->setVisible(waitingForCopyPermission());

    const QString browser =
        isBrowserIdentifier(bundle) ? bundle : QString::fromLatin1(kDefaultBrowser);
    addCheck(menu, QStringLiteral("Lưu ảnh từ menu Chrome"), chromeImagesEnabled(browser),
             [this, browser] { toggleChrome(browser); })
        ->setData(browser);
    addCheck(menu, QStringLiteral("Lưu từng ảnh từ Pictavor"), shots.shotPort != nullptr,
             [this] { toggleShots(); });
    addCheck(menu, QStringLiteral("Dán trực tiếp khi nhấn Enter"),
             settings.boolean(QString::fromLatin1(defaults::paste), false),
             [this] { togglePaste(); });

    const RunningApplication self = sys.workspace.currentApplication();
    if (reference && !bundle.isEmpty() && bundle != self.bundleIdentifier &&
        reference->processIdentifier != self.processIdentifier) {
        const bool excluded =
            isExcludedApp(bundle, settings.stringList(QString::fromLatin1(defaults::excluded)));
        QString title;
        if (isBrowserIdentifier(bundle) && excluded && chromeImagesEnabled(bundle))
            title = QStringLiteral("Bỏ qua Chrome trừ ảnh từ menu");
        else
            title = QStringLiteral("Bỏ qua ") +
                    (applicationName(*reference).isEmpty() ? bundle : applicationName(*reference));
        addCheck(menu, title, excluded, [this, bundle] { exclude(bundle); })->setData(bundle);
    }

    addCheck(menu, QString::fromUtf8(kLoginItemTitle), startsAtLogin(), [this] { toggleLogin(); });
    addItem(menu, QStringLiteral("Xóa mục chưa ghim…"), [this] { wipe(); });
    menu->addSeparator();
    addItem(menu, QStringLiteral("Thoát Tarnel"), [this] { quit(); });
    return menu;
}

void Tarnel::menu(QWidget* sender) {
    QMenu* menu = statusMenu();
    // Deleted once closed; a chosen item has run by then.
    QObject::connect(menu, &QMenu::aboutToHide, menu, &QObject::deleteLater);
    if (!sender) {
        sys.statusItem.popUpMenu(menu);
        return;
    }
    // Below the sender, no item under the pointer.
    menu->popup(sender->mapToGlobal(QPoint(0, sender->height())));
}

void Tarnel::wipe() {
    Sheet* alert = openSheet(
        QStringLiteral("Xóa lịch sử chưa ghim?"),
        QStringLiteral("Mục đã ghim và clipboard hiện tại vẫn được giữ. Không thể hoàn tác."),
        kQuestionWidth);
    if (!alert) return;
    // The safe answer is the default: Return and Esc both keep the history.
    QPushButton* cancel = alert->addButton(QStringLiteral("Hủy"), true);
    QPushButton* confirm = alert->addButton(QStringLiteral("Xóa lịch sử"), false);
    alert->finish(alert->textBottom());
    QObject::connect(cancel, &QPushButton::clicked, alert, &QDialog::reject);
    QObject::connect(confirm, &QPushButton::clicked, alert, &QDialog::accept);

    QObject::connect(alert, &QDialog::finished, alert, [this, alert](int result) {
        sheetClosed(alert);
        if (result != QDialog::Accepted) return;
        // The clipboard itself is left as it is.
        if (ready()) store->exec(kWipeStatement);
        reload();
    });
    alert->present(cancel);
}

void Tarnel::togglePaste() {
    const QString key = QString::fromLatin1(defaults::paste);
    const bool on = sys.settings.boolean(key, false);
    if (on || accessibilityTrusted()) {
        sys.settings.setBoolean(key, !on);
        close();
        return;
    }
    // Pasting needs accessibility: the setting stays off and the user is sent to grant it.
    show();
    if (!selectionAccess(false)) notify(QStringLiteral("Cần quyền Trợ năng để dán trực tiếp"));
}

void Tarnel::exclude(const QString& bundle) {
    if (bundle.isEmpty()) return;
    const QString key = QString::fromLatin1(defaults::excluded);
    QStringList excluded = sys.settings.stringList(key);
    if (excluded.contains(bundle))
        excluded.removeAll(bundle);
    else
        excluded.append(bundle);
    sys.settings.setStringList(key, excluded);

    if (bundle == QLatin1String(kShotsCompanion)) configureShots();
    // Excluding a browser, or taking it back, always drops its picture exception.
    if (isBrowserIdentifier(bundle)) {
        sys.settings.remove(QString::fromLatin1(defaults::chromeMenuException));
        chromeFocus();
    }
}
