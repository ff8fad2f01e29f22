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
#include "panel/history_table.h"
#include "panel/shelf.h"
#include "platform/key_names.h"
#include "platform/pasteboard.h"
#include "platform/settings.h"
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
    return board.clearAndWrite({{format, bytes}});
}

std::optional<ItemRow> Tarnel::selected() {
    if (!table) return std::nullopt;
    const int row = table->selectedRow();
    if (row < 0 || row >= rows.size()) return std::nullopt;
    return rows[row];
}

namespace {

// The live row is the one carrying a change count.
bool isLiveRow(const std::optional<ItemRow>& row) {
    return row && row->change.has_value();
}

}  // namespace

void Tarnel::selectionChanged() {
    if (reloading || !panel) return;
    const std::optional<ItemRow> s = selected();
    copy->setEnabled(bool(s));
    remove->setEnabled(s && !isLiveRow(s));
    pin->setEnabled(s && !isLiveRow(s));
    copy->setText(focus ? QStringLiteral("Dán  ↵") : QStringLiteral("Sao chép  ↵"));
    pin->setText(s && s->pin ? QStringLiteral("Bỏ ghim") : QStringLiteral("Ghim"));
    pin->setToolTip(keyNames(QStringLiteral("Ghim hoặc bỏ ghim (⌘P)")));
    // `reset` stays set while the notice's own timer refreshes the status, so the notice's
    // text survives that refresh; it is cleared once the notice is over.
    if (!reset) {
        QString keysHint;
        if (s && isImageRow(*s))
            keysHint = QStringLiteral("Tab Đổi nhóm    ↑↓ Chọn    ⌘Y Xem lớn");
        else if (focus)
            keysHint = QStringLiteral("Tab Đổi nhóm    ↑↓ Chọn    ⌘C Sao chép");
        else
            keysHint = QStringLiteral("Tab Đổi nhóm    ↑↓ Chọn    ⌘V Dán sau khi sao chép");
        hint->setText(keyNames(keysHint));
    }
    showPhoto(hovered ? hovered : s);
}

void Tarnel::refreshStatus() {
    if (!panel) return;
    if (waitingForCopyPermission()) {
        permissionButton->show();
        permissionButton->setText(keyNames(QStringLiteral("Bật ⌘C")));
        permissionButton->setToolTip(keyNames(QStringLiteral("Bật Giám sát đầu vào cho ⌘C")));
    } else {
        // The accessibility permission offer comes with the selection copy; until then the
        // button only asks for the shared Ctrl+C.
        permissionButton->hide();
    }
    keys->setText(hotShow ? QStringLiteral("Phím tắt    ") + shortcutLabel(showKey)
                          : QStringLiteral("Phím tắt…"));
    save->setText(hotSave ? QStringLiteral("＋ Lưu    ") + shortcutLabel(saveKey)
                          : QStringLiteral("＋ Lưu clipboard"));
    QPalette palette = hint->palette();
    palette.setColor(QPalette::WindowText, mutedColor());
    hint->setPalette(palette);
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
            resetViewer();
            liveImage.reset();
            liveThumb = QImage();
            reload();
            notify(QStringLiteral("Clipboard đã thay đổi"));
            return;
        }
    } else {
        QString format;
        const std::optional<QByteArray> bytes =
            store ? store->load(s->id, false, &format) : std::nullopt;
        if (!bytes || !writeItem(board, s->kind, *bytes, format)) {
            resetViewer();
            notify(QStringLiteral("Không thể sao chép mục này"));
            return;
        }
    }

    lastChange = board.changeCount();
    const qint64 written = lastChange;
    const std::optional<RunningApplication> pasteTarget = target;
    const std::shared_ptr<AccessibleElement> pasteFocus = focus;
    cancelCopy();
    close();

    if (!paste || !sys.settings.boolean(QString::fromLatin1(defaults::paste), false)) return;
    // The paste into the remembered field comes with the accessibility layer; until then
    // `focus` is never set and the user is told to paste by hand.
    Pasteboard* pasteboard = &board;
    auto fallback = [this, pasteboard, written] {
        if (pasteboard->changeCount() == written)
            feedback(keyNames(QStringLiteral("Đã sao chép · nhấn ⌘V trong ô cần dán")), true);
    };
    (void)pasteTarget;
    (void)pasteFocus;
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
        notify(QStringLiteral("Bỏ ghim trước khi xoá"));
        return;
    }
    if (!store || !store->change(kDeleteItemSql, s->id)) return;
    reload();
}
