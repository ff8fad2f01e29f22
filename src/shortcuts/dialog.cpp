// SPDX-License-Identifier: GPL-3.0-or-later
// The shortcuts dialog, a sheet of the panel: it blocks the panel (and its key routing) while
// open and applies the new shortcuts when the user confirms.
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
#include "panel/sheet.h"
#include "platform/key_names.h"
#include "platform/key_observer.h"
#include "platform/settings.h"
#include "shortcuts/shortcut.h"

namespace {

// The save row's pop-ups carry this tag; the checkbox enables exactly those.
constexpr int kSaveRowTag = 7;
// Name of the dynamic property that holds the tag. A widget without it reads as 0 through toInt(),
// which differs from kSaveRowTag, so copyMode leaves it alone.
constexpr char kTagProperty[] = "tag";
// Width of the sheet's card.
constexpr int kSheetWidth = 440;

// The parent owns the box. The index is set after the items, since an empty box has no row to
// select.
QComboBox* popUp(QWidget* parent, const QStringList& items, const QRect& frame, int current) {
    auto* box = new QComboBox(parent);
    box->addItems(items);
    box->setGeometry(frame);
    box->setCurrentIndex(current);
    return box;
}

// Where the desktop keeps the shortcuts in its own settings (GNOME), asks before writing the
// keys just applied there.
void askToBindDesktopShortcuts(Tarnel& tarnel) {
    Sheet* sheet = tarnel.openSheet(
        QStringLiteral("Thêm vào Cài đặt GNOME?"),
        QStringLiteral("Tarnel sẽ ghi ba phím tắt này vào phím tắt tự chọn của GNOME (Cài đặt › "
                       "Bàn phím › Phím tắt tự chọn), thay cho các phím Tarnel đã ghi trước đó. "
                       "Phím tắt của ứng dụng khác không bị thay đổi."),
        kSheetWidth);
    // Without a sheet the question is dropped; the shortcuts already applied stay as they are.
    if (!sheet) return;
    QPushButton* write = sheet->addButton(QStringLiteral("Thêm"), true);
    QPushButton* cancel = sheet->addButton(QStringLiteral("Không"), false);
    sheet->finish(sheet->textBottom());
    QObject::connect(write, &QPushButton::clicked, sheet, &QDialog::accept);
    QObject::connect(cancel, &QPushButton::clicked, sheet, &QDialog::reject);
    // finished is sent for acceptance and refusal alike, so the sheet is closed either way and
    // only acceptance writes the keys. With the sheet as context, the connection ends when the
    // sheet is destroyed.
    QObject::connect(sheet, &QDialog::finished, sheet, [&tarnel, sheet](int result) {
        tarnel.sheetClosed(sheet);
        if (result != QDialog::Accepted) return;
        tarnel.notify(tarnel.platform().hotKeys.bindDesktopShortcuts()
                          ? QStringLiteral("Đã thêm phím tắt vào Cài đặt GNOME")
                          : QStringLiteral("Không ghi được vào Cài đặt GNOME"));
    });
    sheet->present(write);
}

}  // namespace

// Turns 182 into 28 and passes any other value through, so comparisons and the dialog's rows work
// with a real combination.
int effectiveSaveShortcut(int save) {
    return save == kSharedCopyShortcut ? kDefaultSaveShortcut : save;
}

// Values are compared after the save value is resolved: save 182 with selection 28 is refused,
// because both mean Super+Alt+C. configure() leaves the selection shortcut unregistered for such a
// set, so applyShortcuts asks here before it stores anything.
std::optional<QString> shortcutConflict(const ShortcutChoice& choice) {
    const int save = effectiveSaveShortcut(choice.save);
    if (choice.selection == save || choice.open == save || choice.open == choice.selection)
        return keyNames(QStringLiteral("Chọn ba phím khác nhau · ⌃⌥C dự phòng cho ⌘C"));
    return std::nullopt;
}

// Undoes modifier × 26 + letter: 151 gives row 5 and letter 21 (Super+Shift+V), and 182, taken as
// 28, gives row 1 and letter 2.
ShortcutRow shortcutRow(int value) {
    const int shown = effectiveSaveShortcut(value);
    // A value outside the table would select a row the pop-ups do not have, so it falls back to
    // the first modifier and the letter A.
    if (shown < 0 || shown > kLastShortcut) return {};
    return {shown / 26, shown % 26};
}

// Works as store, try, then keep or roll back: configure() reads the settings and leaves its
// result in `registered`, and the three hot flags there decide whether the new values stay.
void applyShortcuts(Tarnel& tarnel, const ShortcutChoice& choice) {
    if (const std::optional<QString> conflict = shortcutConflict(choice)) {
        tarnel.notify(*conflict);
        return;
    }
    Settings& settings = tarnel.platform().settings;
    // The stored save value is remembered as stored, so a shared Ctrl+C waiting for its
    // permission survives a refused change.
    const int previousSelection = tarnel.registered.selectionKey;
    const int previousShow = tarnel.registered.showKey;
    // With 182 stored but no observer running, registered.saveKey holds 28, so the setting is read
    // instead.
    const int previousSave =
        storedShortcut(settings, QString::fromLatin1(defaults::saveKey), kDefaultSaveShortcut);
    // All three values must be stored before configure() runs, since it takes them from the
    // settings and not from the choice.
    settings.setInteger(QString::fromLatin1(defaults::selectionKey), choice.selection);
    settings.setInteger(QString::fromLatin1(defaults::showKey), choice.open);
    settings.setInteger(QString::fromLatin1(defaults::saveKey), choice.save);
    tarnel.configure();

    // One refused combination is enough to undo the whole choice, so the user never ends up with a
    // partly applied set.
    if (tarnel.registered.hotShow && tarnel.registered.hotSave && tarnel.registered.hotSelection) {
        tarnel.reload();
        tarnel.focusSearch();
        // Here the save shortcut is live as Super+Alt+C, so the choice counts as applied although
        // Ctrl+C is not yet shared. 182 stays stored, and a later configure() tries the observer
        // again.
        if (choice.save == kSharedCopyShortcut && !tarnel.tap.listener) {
            tarnel.notify(keyNames(QStringLiteral("Dùng ⌃⌥C trong khi chờ quyền cho ⌘C")));
            tarnel.requestCopyPermission();
        } else {
            tarnel.notify(QStringLiteral("Đã cập nhật phím tắt"));
        }
        if (tarnel.platform().hotKeys.bindsDesktopShortcuts()) askToBindDesktopShortcuts(tarnel);
        return;
    }
    // The second configure() first unregisters whatever the refused set did manage to register,
    // then registers the previous values. A shortcut that had no stored value before now has the
    // one that was in force written out.
    settings.setInteger(QString::fromLatin1(defaults::selectionKey), previousSelection);
    settings.setInteger(QString::fromLatin1(defaults::showKey), previousShow);
    settings.setInteger(QString::fromLatin1(defaults::saveKey), previousSave);
    tarnel.configure();
    tarnel.notify(QStringLiteral("Phím bị trùng · đã giữ cấu hình trước"));
}

void Tarnel::shortcuts() {
    // Where the keys do not reach every window, the commands to bind instead, below them.
    const bool commands = !sys.hotKeys.reachEveryWindow();
    Sheet* dialog = openSheet(
        QStringLiteral("Phím tắt Tarnel"),
        keyNames(QStringLiteral("Chép phần chọn sẽ sao chép và lưu nội dung đang bôi đen, cần "
                                "quyền Trợ năng. Lưu clipboard chỉ giữ nội dung đã sao chép. "
                                "Tùy chọn dùng chung ⌘C cần phiên đăng nhập X11 (Xorg).")),
        kSheetWidth);
    if (!dialog) return;
    QWidget* card = dialog->card();

    // Three rows and the checkbox, top to bottom.
    QStringList modifiers;
    // Items follow the order of kShortcutModifiers, so a pop-up's index is the modifier index of
    // the encoding, just as the letters below run from 0 for A to 25 for Z.
    for (const ShortcutModifier& row : kShortcutModifiers)
        modifiers.append(keyNames(QString::fromUtf8(row.glyphs)));
    QStringList letters;
    for (char c = 'A'; c <= 'Z'; ++c) letters.append(QString(QLatin1Char(c)));

    struct Row {
        const char* title;
        int value;
        bool tagged;
    };
    // The order open, selection, save is relied on when the dialog finishes, where the rows are
    // read back by number.
    const Row table[] = {{"Mở Tarnel", registered.showKey, false},
                         {"Chép phần chọn", registered.selectionKey, false},
                         {"Lưu clipboard", registered.saveKey, true}};
    QComboBox* boxes[3][2] = {};
    int top = dialog->textBottom() + 14;
    for (int i = 0; i < 3; ++i) {
        const Row& row = table[i];
        const QString title = QString::fromUtf8(row.title);
        QLabel* label = makeLabel(card, title, card->palette().color(QPalette::WindowText),
                                  QRect(20, top + 5, 150, 22), 13);
        const ShortcutRow start = shortcutRow(row.value);
        boxes[i][0] = popUp(card, modifiers, QRect(176, top, 150, 30), start.modifier);
        boxes[i][1] = popUp(card, letters, QRect(334, top, 66, 30), start.letter);
        // Read as "Mở Tarnel: phím bổ trợ" and "Mở Tarnel: chữ" by a screen reader.
        boxes[i][0]->setAccessibleName(title + QStringLiteral(": phím bổ trợ"));
        boxes[i][1]->setAccessibleName(title + QStringLiteral(": chữ"));
        label->setBuddy(boxes[i][0]);
        if (row.tagged)
            for (QComboBox* box : boxes[i]) box->setProperty(kTagProperty, kSaveRowTag);
        top += 38;
    }
    // Where keys cannot be seen, the application in front copying is what is shared.
    auto* shared = new QCheckBox(
        keyNames(sys.keyObserver.seesKeys()
                     ? QStringLiteral("Dùng chung ⌘C với lệnh Sao chép")
                     : QStringLiteral("Dùng chung ⌘C: lưu mỗi lần ứng dụng phía trước sao chép")),
        card);
    shared->setFont(uiFont(13, QFont::Normal));
    shared->setGeometry(20, top + 4, kSheetWidth - 40, 26);
    // Read from the settings because registered.saveKey turns to 28 while the shared Ctrl+C waits
    // for permission; the box would then appear unticked and confirming would lose the choice.
    shared->setChecked(storedShortcut(sys.settings, QString::fromLatin1(defaults::saveKey),
                                      kDefaultSaveShortcut) == kSharedCopyShortcut);
    // Connected after setChecked, so the starting state does not trigger it; copyMode is called
    // directly before the dialog is presented.
    QObject::connect(shared, &QCheckBox::toggled, shared, [this](bool on) { copyMode(on); });
    top += 34;

    if (commands) {
        // Where no key reaches Tarnel, the commands replace the key fields.
        const bool keys = sys.hotKeys.reachAnyWindow();
        const bool desktop = sys.hotKeys.bindsDesktopShortcuts();
        // The pop-ups are hidden, not deleted, because the finished handler still reads their
        // indexes.
        if (!keys && !desktop)
            for (auto& row : boxes)
                for (QComboBox* box : row) box->hide();
        // Writing to the desktop's settings takes precedence over keys that reach only some
        // windows, so `desktop` is tested first and `keys` only after it.
        QLabel* bind = new QLabel(
            (desktop ? QStringLiteral("Trên GNOME, Áp dụng sẽ hỏi để ghi các phím trên vào phím "
                                      "tắt tự chọn của GNOME. Chúng chạy các lệnh:\n")
             : keys  ? QStringLiteral("Các phím trên chỉ hoạt động khi cửa sổ phía trước là ứng dụng "
                                   "X11. Để dùng ở mọi cửa sổ, hãy gán phím tắt của máy tính cho "
                                   "các lệnh:\n")
                     : QStringLiteral("Trên Wayland, hãy gán phím tắt của máy tính (ví dụ bindsym "
                                   "của sway) cho các lệnh:\n")) +
                QStringLiteral("tarnel --open\ntarnel --copy-selection\ntarnel --save"),
            card);
        bind->setFont(uiFont(12, QFont::Normal));
        bind->setWordWrap(true);
        bind->setTextInteractionFlags(Qt::TextSelectableByMouse);
        // The height depends on the font, the wrapping and the width, so the first two are set
        // beforehand and the same width is used for measuring and placing.
        bind->setGeometry(20, top + 6, kSheetWidth - 40, bind->heightForWidth(kSheetWidth - 40));
        // QRect::bottom() is the last row inside the rectangle: from y 300 with height 60 it is
        // 359, and adding 1 gives 360, the first free row.
        top = bind->geometry().bottom() + 1;
    }

    QPushButton* apply = dialog->addButton(QStringLiteral("Áp dụng"), true);
    QPushButton* cancel = dialog->addButton(QStringLiteral("Hủy"), false);
    dialog->finish(top);
    QObject::connect(apply, &QPushButton::clicked, dialog, &QDialog::accept);
    QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);

    // The array of pointers is captured by copy, since the local one is gone by the time the user
    // answers.
    QObject::connect(dialog, &QDialog::finished, dialog, [this, dialog, boxes, shared](int result) {
        const auto value = [&](int row) {
            // The reverse of shortcutRow: modifier 5 and letter 21 give 5 × 26 + 21 = 151.
            return boxes[row][0]->currentIndex() * 26 + boxes[row][1]->currentIndex();
        };
        // The widgets belong to the sheet, so the choice is read before sheetClosed. It is built
        // on cancel too, but then goes unused.
        const ShortcutChoice choice{value(0), value(1),
                                    shared->isChecked() ? kSharedCopyShortcut : value(2)};
        // The sheet is gone before the outcome is shown.
        sheetClosed(dialog);
        if (result == QDialog::Accepted) applyShortcuts(*this, choice);
    });

    // Sets the save row's starting state; it needs the sheet open and the boxes already tagged.
    copyMode(shared->isChecked());
    dialog->present(boxes[0][0]);
}

// Disabled pop-ups keep their selection, so unticking the checkbox brings back the combination
// that was showing. Does nothing when no sheet is open.
void Tarnel::copyMode(bool shared) {
    QWidget* sheet = openedSheet();
    if (!sheet) return;
    for (QWidget* child : sheet->findChildren<QWidget*>())
        if (child->property(kTagProperty).toInt() == kSaveRowTag) child->setEnabled(!shared);
}
