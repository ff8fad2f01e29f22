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
#include "panel/rows.h"
#include "panel/shelf.h"
#include "platform/key_names.h"
#include "shortcuts/shortcut.h"
#include "store/text.h"

// A reload is one pass: the store is queried with the search text and tab filter, and the table,
// tab colours, empty-state labels and selection are then brought in line with the new rows. The
// order matters, because the table checks its scroll range and selection against the finished
// list. The two free functions keep no state and work only from their arguments.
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
    // An id of 0 or below matches nothing, and a row with `change` set is passed over even when
    // its id is equal.
    for (qsizetype i = 0; i < rows.size(); ++i)
        if (id > 0 && rows[i].id == id && !rows[i].change) return i;
    return -1;
}

void Tarnel::reload() {
    if (!views.panel) return;
    listed.reloading = true;
    ++viewer.hoverToken;
    viewer.pendingHover.reset();
    viewer.hovered.reset();
    views.table->setHoveredRow(-1);

    // Taken as a copy before the rows are replaced, since the selection is an index that may mean
    // another item afterwards.
    const std::optional<ItemRow> before = selected();
    const QString text = views.search->text();
    listed.rows = store ? store->find(text, listed.filter, views.ocr && views.ocr->isChecked())
                        : QList<ItemRow>();

    // The clipboard's unsaved picture leads the list under "Tất cả" and "Ảnh" while the
    // search matches its title.
    if (live.liveImage && (listed.filter == kAllItems || listed.filter == kImageItem) &&
        containsWords(QStringLiteral("anh tren clipboard"), searchWords(text)))
        listed.rows.prepend(*live.liveImage);

    // Rebuilt after the live picture is prepended, so the pictures keep the order of the visible
    // list.
    listed.imageRows.clear();
    for (const ItemRow& row : listed.rows)
        if (isImageRow(row)) listed.imageRows.append(row);

    views.table->reloadData();

    // A tab's position in `views.tabs` is its filter value, the same numbering `tab` steps
    // through.
    for (QPushButton* button : views.tabs) {
        auto* flat = static_cast<FlatButton*>(button);
        const bool current = views.tabs.indexOf(button) == listed.filter;
        flat->setBackground(current ? hexColor(0x71E6E4, 0.14) : QColor(Qt::transparent));
        flat->setTint(current ? accentColor() : mutedColor());
    }

    views.empty->setHidden(!listed.rows.isEmpty());
    views.detail->setHidden(!listed.rows.isEmpty());
    const EmptyState texts =
        emptyState(listed.filter, !text.isEmpty(), tap.listener, registered.hotSelection,
                   registered.hotSave, registered.selectionKey, registered.saveKey);
    views.empty->setText(texts.headline);
    views.detail->setText(texts.detail);

    // The same item stays selected wherever it moved; otherwise the first row.
    bool leaveGallery = viewer.gallery && listed.rows.isEmpty();
    if (!listed.rows.isEmpty()) {
        // The match is by id: if id 7 stood at index 2 and one new item came in front, it is found
        // at 3.
        qsizetype index = -1;
        if (before)
            for (qsizetype i = 0; i < listed.rows.size() && index < 0; ++i)
                if (listed.rows[i].id == before->id) index = i;
        // The selected item is gone, or there was none: row 0 takes over, and an open gallery has
        // lost its picture, so it is closed below.
        if (index < 0) {
            index = 0;
            leaveGallery = viewer.gallery;
        }
        views.table->selectRow(int(index));
        views.table->scrollRowToVisible(int(index));
    }
    listed.reloading = false;
    if (leaveGallery) {
        exitGallery();
        notify(QStringLiteral("Ảnh vừa rời lịch sử"));
    }

    views.state->setText(QStringLiteral("%1 mục").arg(listed.rows.size()));
    // Called directly because `selectRow` reports only a changed index: row 0 may now hold a
    // different item, or the list may be empty.
    selectionChanged();
    refreshAges();
}
