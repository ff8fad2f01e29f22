// SPDX-License-Identifier: GPL-3.0-or-later
// The shortcuts dialog, attached to the panel as a sheet: it blocks the panel (and its key
// routing) while open and applies the new shortcuts when the user confirms.
#include "shortcuts/dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "app/tarnel.h"
#include "panel/controls.h"
#include "panel/drawing.h"
#include "panel/shelf.h"
#include "platform/key_names.h"
#include "platform/settings.h"
#include "shortcuts/shortcut.h"

namespace {

// The save row's pop-ups carry this tag; the checkbox enables exactly those.
constexpr int kSaveRowTag = 7;
constexpr char kTagProperty[] = "tag";
// The text that names the commands to bind, where the keys do not reach every window.
constexpr int kCommandsHeight = 110;

QComboBox* popUp(QWidget* parent, const QStringList& items, const QRect& frame, int current) {
    auto* box = new QComboBox(parent);
    box->addItems(items);
    box->setGeometry(frame);
    box->setCurrentIndex(current);
    return box;
}

}  // namespace

int effectiveSaveShortcut(int save) {
    return save == kSharedCopyShortcut ? kDefaultSaveShortcut : save;
}

std::optional<QString> shortcutConflict(const ShortcutChoice& choice) {
    const int save = effectiveSaveShortcut(choice.save);
    if (choice.selection == save || choice.open == save || choice.open == choice.selection)
        return keyNames(QStringLiteral("Chọn ba phím khác nhau · ⌃⌥C dự phòng cho ⌘C"));
    return std::nullopt;
}

ShortcutRow shortcutRow(int value) {
    const int shown = effectiveSaveShortcut(value);
    if (shown < 0 || shown > kLastShortcut) return {};
    return {shown / 26, shown % 26};
}

void applyShortcuts(Tarnel& tarnel, const ShortcutChoice& choice) {
    if (const std::optional<QString> conflict = shortcutConflict(choice)) {
        tarnel.notify(*conflict);
        return;
    }
    Settings& settings = tarnel.platform().settings;
    // The stored save value is remembered as stored, so a shared Ctrl+C waiting for its
    // permission survives a refused change.
    const int previousSelection = tarnel.selectionKey;
    const int previousShow = tarnel.showKey;
    const int previousSave =
        storedShortcut(settings, QString::fromLatin1(defaults::saveKey), kDefaultSaveShortcut);
    settings.setInteger(QString::fromLatin1(defaults::selectionKey), choice.selection);
    settings.setInteger(QString::fromLatin1(defaults::showKey), choice.open);
    settings.setInteger(QString::fromLatin1(defaults::saveKey), choice.save);
    tarnel.configure();

    if (tarnel.hotShow && tarnel.hotSave && tarnel.hotSelection) {
        tarnel.reload();
        if (tarnel.search) tarnel.search->setFocus(Qt::OtherFocusReason);
        if (choice.save == kSharedCopyShortcut && !tarnel.listener) {
            tarnel.notify(keyNames(QStringLiteral("Dùng ⌃⌥C trong khi chờ quyền cho ⌘C")));
            tarnel.requestCopyPermission();
        } else {
            tarnel.notify(QStringLiteral("Đã cập nhật phím tắt"));
        }
        return;
    }
    settings.setInteger(QString::fromLatin1(defaults::selectionKey), previousSelection);
    settings.setInteger(QString::fromLatin1(defaults::showKey), previousShow);
    settings.setInteger(QString::fromLatin1(defaults::saveKey), previousSave);
    tarnel.configure();
    tarnel.notify(QStringLiteral("Phím bị trùng · đã giữ cấu hình trước"));
}

void Tarnel::shortcuts() {
    if (!panelVisible()) show();
    if (sheet || !panel) return;

    auto* dialog = new QDialog(panel);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowModality(Qt::WindowModal);
    dialog->setWindowTitle(QStringLiteral("Phím tắt Tarnel"));
    // Where the keys do not reach every window, the commands to bind instead, below them.
    const bool commands = !sys.hotKeys.reachEveryWindow();
    const int extra = commands ? kCommandsHeight : 0;
    dialog->setFixedSize(360, 330 + extra);

    QLabel* message = new QLabel(QStringLiteral("Phím tắt Tarnel"), dialog);
    message->setFont(uiFont(15, QFont::Bold));
    message->setGeometry(20, 16, 320, 24);
    QLabel* info = new QLabel(
        keyNames(QStringLiteral("Chép phần chọn sẽ sao chép và lưu nội dung đang bôi đen, cần "
                                "quyền Trợ năng. Lưu clipboard chỉ giữ nội dung đã sao chép. "
                                "Tùy chọn dùng chung ⌘C cần Giám sát đầu vào.")),
        dialog);
    info->setFont(uiFont(12, QFont::Normal));
    info->setWordWrap(true);
    info->setGeometry(20, 44, 320, 70);

    // The accessory: three rows and the checkbox, top to bottom.
    auto* accessory = new QWidget(dialog);
    accessory->setGeometry(20, 122, 330, 155);
    QStringList modifiers;
    for (const ShortcutModifier& row : kShortcutModifiers)
        modifiers.append(keyNames(QString::fromUtf8(row.glyphs)));
    QStringList letters;
    for (char c = 'A'; c <= 'Z'; ++c) letters.append(QString(QLatin1Char(c)));

    struct Row {
        const char* title;
        int top;
        int value;
        bool tagged;
    };
    const Row table[] = {{"Mở danh sách", 2, showKey, false},
                         {"Chép phần chọn", 40, selectionKey, false},
                         {"Lưu clipboard", 78, saveKey, true}};
    QComboBox* boxes[3][2] = {};
    for (int i = 0; i < 3; ++i) {
        const Row& row = table[i];
        makeLabel(accessory, QString::fromUtf8(row.title),
                  dialog->palette().color(QPalette::WindowText), QRect(0, row.top + 5, 125, 22),
                  13);
        const ShortcutRow start = shortcutRow(row.value);
        boxes[i][0] = popUp(accessory, modifiers, QRect(126, row.top, 130, 30), start.modifier);
        boxes[i][1] = popUp(accessory, letters, QRect(260, row.top, 70, 30), start.letter);
        if (row.tagged)
            for (QComboBox* box : boxes[i]) box->setProperty(kTagProperty, kSaveRowTag);
    }
    auto* shared =
        new QCheckBox(keyNames(QStringLiteral("Dùng chung ⌘C với lệnh Sao chép")), accessory);
    shared->setGeometry(0, 123, 330, 26);
    shared->setChecked(storedShortcut(sys.settings, QString::fromLatin1(defaults::saveKey),
                                      kDefaultSaveShortcut) == kSharedCopyShortcut);
    QObject::connect(shared, &QCheckBox::toggled, shared, [this](bool on) { copyMode(on); });

    if (commands) {
        QLabel* bind = new QLabel(
            QStringLiteral("Các phím trên chỉ hoạt động khi cửa sổ phía trước là ứng dụng X11. "
                           "Để dùng ở mọi cửa sổ, hãy gán phím tắt của máy tính cho các lệnh:\n"
                           "tarnel --open\ntarnel --copy-selection\ntarnel --save"),
            dialog);
        bind->setFont(uiFont(12, QFont::Normal));
        bind->setWordWrap(true);
        bind->setTextInteractionFlags(Qt::TextSelectableByMouse);
        bind->setGeometry(20, 282, 320, kCommandsHeight - 6);
    }

    auto* apply = new QPushButton(QStringLiteral("Áp dụng"), dialog);
    apply->setGeometry(250, 286 + extra, 90, 30);
    apply->setDefault(true);
    auto* cancel = new QPushButton(QStringLiteral("Hủy"), dialog);
    cancel->setGeometry(150, 286 + extra, 90, 30);
    QObject::connect(apply, &QPushButton::clicked, dialog, &QDialog::accept);
    QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);

    QObject::connect(dialog, &QDialog::finished, dialog, [this, dialog, boxes, shared](int result) {
        const auto value = [&](int row) {
            return boxes[row][0]->currentIndex() * 26 + boxes[row][1]->currentIndex();
        };
        const ShortcutChoice choice{value(0), value(1),
                                    shared->isChecked() ? kSharedCopyShortcut : value(2)};
        // The sheet is gone before the outcome is shown.
        sheet = nullptr;
        dialog->hide();
        if (panelVisible()) panel->activateWindow();
        if (result == QDialog::Accepted) applyShortcuts(*this, choice);
    });

    cancelWhenPanelHides(dialog, panel);
    sheet = dialog;
    copyMode(shared->isChecked());
    dialog->open();
}

void Tarnel::copyMode(bool shared) {
    if (!sheet) return;
    for (QWidget* child : sheet->findChildren<QWidget*>())
        if (child->property(kTagProperty).toInt() == kSaveRowTag) child->setEnabled(!shared);
}
