// SPDX-License-Identifier: GPL-3.0-or-later
// The list: rebuilding the rows from the store, the tabs' look, the empty state and the
// selection kept across reloads.
#include "panel/list.h"

#include <QCheckBox>
#include <QLineEdit>

#include "app/tarnel.h"
#include "panel/controls.h"
#include "panel/drawing.h"
#include "panel/history_table.h"
#include "panel/shelf.h"
#include "platform/key_names.h"
#include "shortcuts/shortcut.h"
#include "store/text.h"

EmptyState emptyState(qint64 filter, bool searching, bool listener, bool hotSelection, bool hotSave,
                      int selectionKey, int saveKey) {
    if (filter != kAllItems || searching)
        return {QStringLiteral("Không có mục phù hợp"),
                QStringLiteral("Thử từ khóa khác hoặc chọn Tất cả")};
    QString detail;
    if (listener)
        detail = keyNames(QStringLiteral("Nhấn ⌘C trong ứng dụng khác để lưu khi sao chép."));
    else if (hotSelection)
        detail = QStringLiteral("Bôi đen rồi nhấn %1 để chép và lưu. %2 lưu clipboard hiện tại.")
                     .arg(shortcutLabel(selectionKey),
                          hotSave ? shortcutLabel(saveKey) : QStringLiteral("Nút Lưu"));
    else
        detail = QStringLiteral("Chọn Lưu clipboard hoặc đặt phím tắt khác.");
    return {QStringLiteral("Giữ lại nội dung cần dùng"), detail};
}

qsizetype rowIndexOf(const QList<ItemRow>& rows, qint64 id) {
    for (qsizetype i = 0; i < rows.size(); ++i)
        if (id > 0 && rows[i].id == id && !rows[i].change) return i;
    return -1;
}

void Tarnel::reload() {
    if (!panel) return;
    reloading = true;
    ++viewer.hoverToken;
    viewer.pendingHover.reset();
    viewer.hovered.reset();
    table->setHoveredRow(-1);

    const std::optional<ItemRow> before = selected();
    const QString text = search->text();
    rows = store ? store->find(text, filter, ocr && ocr->isChecked()) : QList<ItemRow>();

    // The clipboard's unsaved picture leads the list under "Tất cả" and "Ảnh" while the
    // search matches its title.
    if (liveImage && (filter == kAllItems || filter == kImageItem) &&
        containsWords(QStringLiteral("anh tren clipboard"), searchWords(text)))
        rows.prepend(*liveImage);

    imageRows.clear();
    for (const ItemRow& row : rows)
        if (isImageRow(row)) imageRows.append(row);

    table->reloadData();

    for (QPushButton* button : tabs) {
        auto* flat = static_cast<FlatButton*>(button);
        const bool current = tabs.indexOf(button) == filter;
        flat->setBackground(current ? hexColor(0x71E6E4, 0.14) : QColor(Qt::transparent));
        flat->setTint(current ? accentColor() : mutedColor());
    }

    empty->setHidden(!rows.isEmpty());
    detail->setHidden(!rows.isEmpty());
    const EmptyState texts =
        emptyState(filter, !text.isEmpty(), listener, hotSelection, hotSave, selectionKey, saveKey);
    empty->setText(texts.headline);
    detail->setText(texts.detail);

    // The same item stays selected wherever it moved; otherwise the first row.
    bool leaveGallery = viewer.gallery && rows.isEmpty();
    if (!rows.isEmpty()) {
        qsizetype index = -1;
        if (before)
            for (qsizetype i = 0; i < rows.size() && index < 0; ++i)
                if (rows[i].id == before->id) index = i;
        if (index < 0) {
            index = 0;
            leaveGallery = viewer.gallery;
        }
        table->selectRow(int(index));
        table->scrollRowToVisible(int(index));
    }
    reloading = false;
    if (leaveGallery) {
        exitGallery();
        notify(QStringLiteral("Ảnh vừa rời lịch sử"));
    }

    state->setText(QStringLiteral("%1 mục").arg(rows.size()));
    selectionChanged();
    refreshAges();
}
