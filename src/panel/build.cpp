// SPDX-License-Identifier: GPL-3.0-or-later
// Building the panel: the window, its drawn canvas and every control, in stacking order.
#include <QCheckBox>
#include <QLineEdit>
#include <QToolTip>

#include "app/tarnel.h"
#include "panel/controls.h"
#include "panel/drawing.h"
#include "panel/history_table.h"
#include "panel/keyboard.h"
#include "panel/search_field.h"
#include "panel/shelf.h"
#include "platform/clock.h"
#include "platform/key_names.h"
#include "platform/pasteboard.h"
#include "platform/settings.h"

namespace {

// Replaces the alpha instead of multiplying it: a colour that was already translucent ends up at
// exactly `alpha`, so 0.10 means 10 % opaque whatever came in. The argument itself stays
// unchanged.
QColor withAlpha(const QColor& color, qreal alpha) {
    QColor c = color;
    c.setAlphaF(float(alpha));
    return c;
}

// Pasted text is read up to this many bytes, as every text is.
constexpr qint64 kPasteLimit = 1 << 20;

// The field paints neither frame nor background, so the canvas beneath shows through. Its position
// is fixed in the parent's coordinates, and the clipboard callbacks are left for the caller to
// set.
SearchField* makeSearchField(QWidget* parent) {
    auto* field = new SearchField(parent);
    field->setGeometry(59, 67, 415, 25);
    field->setFrame(false);
    field->setAttribute(Qt::WA_MacShowFocusRect, false);
    field->setFont(uiFont(16, QFont::Normal));
    QPalette palette = field->palette();
    palette.setColor(QPalette::Base, Qt::transparent);
    palette.setColor(QPalette::Window, Qt::transparent);
    palette.setColor(QPalette::Text, Qt::white);
    palette.setColor(QPalette::PlaceholderText, mutedColor());
    palette.setColor(QPalette::Highlight, hexColor(0x334875));
    palette.setColor(QPalette::HighlightedText, Qt::white);
    field->setPalette(palette);
    field->setPlaceholderText(QStringLiteral("Tìm nội dung hoặc ứng dụng…"));
    return field;
}

}  // namespace

// Creates the shelf, then the canvas in it, then the controls as children of the canvas; among
// overlapping siblings, the one created later lies on top. Texts and enabled states set here are
// only starting values: refreshStatus() and selectionChanged() replace many of them. Once
// views.panel is set, selectionChanged() no longer returns early and uses the copy, remove, pin
// and hint controls unchecked, so nothing in here may trigger it before the last of them exists.
void Tarnel::build() {
    // Tooltips are the toolkit's own windows: drawn in the panel's colours, not the desktop's
    // light yellow over the dark panel.
    QToolTip::setPalette(panelPalette());
    auto* shelf = new Shelf;
    views.panel = shelf;
    shelf->resignedKey = [this] { windowDidResignKey(); };
    // The answer tells whether the panel closed: while a sheet is up the request is refused and
    // the panel stays.
    shelf->closeRequested = [this] {
        if (views.sheet) return false;
        close();
        return true;
    };

    views.canvas = new Canvas(shelf);

    views.state = makeLabel(views.canvas, QString(), mutedColor(), QRect(129, 20, 80, 20), 12);

    FlatButton* button = flatButton(views.canvas, keyNames(QStringLiteral("Bật ⌘C")),
                                    QRect(191, 14, 96, 29), [this] { requestCopyPermission(); });
    button->setBackground(hexColor(0xFFBE70, 0.18));
    button->setToolTip(keyNames(
        QStringLiteral("Tarnel nhận phím ⌘C dùng chung trong phiên X11 (Xorg) · bấm để thử lại")));
    // refreshStatus() drops every clicked connection of this button and makes a new one to suit
    // the missing permission, or hides the button, so the handler given above lasts only until
    // then.
    views.permissionButton = button;

    button = flatButton(views.canvas, QStringLiteral("Phím tắt…"), QRect(293, 14, 150, 29),
                        [this] { shortcuts(); });
    button->setBackground(withAlpha(mutedColor(), 0.10));
    views.keys = button;

    button = flatButton(views.canvas, QStringLiteral("＋ Lưu clipboard"), QRect(451, 14, 130, 29),
                        [this] { saveNow(); });
    button->setTint(accentColor());
    button->setBackground(withAlpha(accentColor(), 0.12));
    button->setToolTip(QStringLiteral("Lưu clipboard hiện tại"));
    // refreshStatus() casts this button, the keys button and the permission button to FlatButton
    // without a check before laying out the header, so all three must remain of that type.
    views.save = button;

    // The menu opens under the gear button itself.
    button = flatButton(views.canvas, QString(), QRect(588, 14, 30, 29), [] {});
    // Connected separately because the handler needs the finished button as the menu's anchor. It
    // captures the pointer by value: `button` is reassigned to other controls further down.
    QObject::connect(button, &QPushButton::clicked, button, [this, button] { menu(button); });
    button->setSymbol(QStringLiteral("gearshape"), mutedColor(), 16);
    button->setToolTip(QStringLiteral("Tùy chọn"));
    button->setAccessibleName(QStringLiteral("Tùy chọn"));

    SearchField* field = makeSearchField(views.canvas);
    field->clipboardText = [this] {
        return sys.pasteboards.general().string(QString::fromLatin1(NSPasteboardTypeString),
                                                kPasteLimit);
    };
    // The primary selection may not exist, which gives nullopt, unlike the general clipboard
    // above.
    field->highlightedText = [this]() -> std::optional<QString> {
        Pasteboard* primary = sys.pasteboards.primary();
        if (!primary) return std::nullopt;
        return primary->string(QString::fromLatin1(NSPasteboardTypeString), kPasteLimit);
    };
    // Looks only at the offered types, so asking does not fetch the text itself.
    field->clipboardHasText = [this] {
        return sys.pasteboards.general().types().contains(
            QString::fromLatin1(NSPasteboardTypeString));
    };
    views.search = field;
    // textEdited reports the user's edits only; text set by the program does not start a search
    // through this connection.
    QObject::connect(views.search, &QLineEdit::textEdited, views.search,
                     [this] { searchChanged(); });
    new PreeditWatch(views.search);

    auto* box = new QCheckBox(QStringLiteral("OCR"), views.canvas);
    box->setGeometry(482, 66, 82, 24);
    box->setFont(uiFont(13, QFont::Normal));
    box->setFocusPolicy(Qt::NoFocus);
    QPalette palette = box->palette();
    palette.setColor(QPalette::WindowText, Qt::white);
    box->setPalette(palette);
    box->setChecked(sys.settings.boolean(QString::fromLatin1(defaults::ocr), false));
    box->setToolTip(QStringLiteral(
        "Tìm chữ trong ảnh đã lưu bằng Tesseract trên máy. Bỏ chọn để xóa chỉ mục OCR."));
    // clicked is not emitted by setChecked(), so restoring the saved setting above never runs
    // toggleOCR().
    QObject::connect(box, &QCheckBox::clicked, box, [this, box] { toggleOCR(box->isChecked()); });
    views.ocr = box;

    button = flatButton(views.canvas, QStringLiteral("esc"), QRect(569, 66, 43, 24),
                        [this] { close(); });
    button->setBackground(QColor(255, 255, 255, qRound(0.07 * 255)));

    static const char* const kTabTitles[] = {"Tất cả", "Văn bản", "Liên kết",
                                             "Ảnh",    "Tệp",     "Đã ghim"};
    const QString tabTip = keyNames(QStringLiteral("Tab sang nhóm tiếp theo · ⇧Tab quay lại"));
    views.tabs.clear();
    for (int i = 0; i < 6; ++i) {
        // Each tab is 98 wide with a gap of 3: the first starts at 18, the last at 18 + 101 * 5 =
        // 523 and ends at 621. The index is captured by value, so each button keeps its own.
        button = flatButton(views.canvas, QString::fromUtf8(kTabTitles[i]),
                            QRect(18 + 101 * i, 111, 98, 29), [this, i] { tab(i); });
        button->setToolTip(tabTip);
        views.tabs.append(button);
    }

    auto* list = new HistoryTable(views.canvas);
    list->setGeometry(16, 157, 608, 282);
    // The table gets the address of the same list that selected() indexes with the table's row
    // number; the two must not diverge.
    list->setRows(&listed.rows);
    // Changes during a reload are ignored. The hover call comes first because selectionChanged()
    // prefers viewer.hovered to the selected row when it picks the photo.
    list->selectionDidChange = [this] {
        if (listed.reloading) return;
        hoverRow(-1);
        selectionChanged();
    };
    list->doubleClick = [this](int) { doubleClick(); };
    list->hoverRow = [this](int row) { hoverRow(row); };
    list->openRow = [this](int row) { openRow(row); };
    list->tiny = [this](const ItemRow& row) { return tiny(row); };
    list->now = [this] { return sys.clock.now(); };
    // Keys typed while the list has the focus reach the input method too; what it composes
    // goes on in the search field, where typing from the list lands.
    list->inputMethodTarget = [this]() -> QWidget* {
        if (views.search && !views.search->hasFocus()) views.search->setFocus(Qt::OtherFocusReason);
        return views.search;
    };
    views.table = list;

    // This label and the next lie inside the table's area (y 157 to 439) and are created after it,
    // so they appear over the list.
    Label* label = makeLabel(views.canvas, QString(), Qt::white, QRect(25, 262, 590, 31), 20);
    label->setAlignment(Qt::AlignCenter);
    views.empty = label;
    label = makeLabel(views.canvas, QString(), mutedColor(), QRect(20, 299, 600, 26), 13);
    label->setAlignment(Qt::AlignCenter);
    views.detail = label;
    views.hint = makeLabel(views.canvas, QString(), mutedColor(), QRect(23, 464, 360, 21), 12);

    views.remove = flatButton(views.canvas, QStringLiteral("Xóa"), QRect(397, 456, 43, 32),
                              [this] { deleteItem(); });
    views.remove->setToolTip(QStringLiteral("Xóa mục đã chọn (Delete hoặc Ctrl+Backspace)"));
    views.pin = flatButton(views.canvas, QStringLiteral("Ghim"), QRect(443, 456, 64, 32),
                           [this] { star(); });
    // Starts without text: selectionChanged() labels it as paste or copy depending on the paste
    // target. Even then choose() pastes only if the paste setting is on; otherwise the item is
    // just copied.
    button = flatButton(views.canvas, QString(), QRect(512, 456, 106, 32), [this] { choose(); });
    button->setBackground(hexColor(0x334875));
    button->setTint(Qt::white);
    views.copy = button;
}
