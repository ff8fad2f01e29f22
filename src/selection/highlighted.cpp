// SPDX-License-Identifier: GPL-3.0-or-later
// Copying the text the user highlighted, as the application in front published it (the
// primary selection): it needs no accessibility, no menu and no keystroke, and is the only
// road for a terminal, where Ctrl+C would interrupt the running command.
#include "app/tarnel.h"
#include "capture/capture.h"
#include "capture/privacy.h"
#include "platform/pasteboard.h"
#include "platform/settings.h"
#include "selection/browser.h"

namespace {

// As much text as a history item may hold (128 Ki UTF-16 units, at most 3 bytes each).
constexpr qint64 kMaxHighlightedBytes = 3 * 131072;

}  // namespace

bool Tarnel::copyHighlighted(const RunningApplication& front) {
    Pasteboard* primary = sys.pasteboards.primary();
    if (!primary) return false;
    // Only text the application in front highlighted is its selection; another application's,
    // or none, leaves the copy to the application itself.
    const qint64 change = primary->changeCount();
    if (primary->ownerProcess() != front.processIdentifier || front.processIdentifier <= 0)
        return false;
    const QString type = QString::fromLatin1(NSPasteboardTypeString);
    if (!primary->types().contains(type)) return false;

    const auto report = [this](const QString& message) { feedback(message, true); };
    if (passwordFieldFocused()) {
        report(QStringLiteral("Bỏ qua ứng dụng riêng tư hoặc bị loại trừ"));
        return true;
    }
    if (hasPrivateContent(*primary)) {
        report(QStringLiteral("Đã bỏ qua nội dung riêng tư"));
        return true;
    }
    PasteboardError error = PasteboardError::None;
    const std::optional<QString> text = primary->string(type, kMaxHighlightedBytes, &error);
    if (error == PasteboardError::TooLarge) {
        report(QStringLiteral("Văn bản dài quá 128 nghìn ký tự"));
        return true;
    }
    if (!text || text->trimmed().isEmpty()) return false;
    // Read from the owner checked above, not from one that took over meanwhile.
    if (primary->changeCount() != change) return false;

    cancelCopy();
    Pasteboard& board = sys.pasteboards.general();
    if (!board.clearAndWrite({{type, text->toUtf8()}})) {
        report(QStringLiteral("Không thể sao chép mục này"));
        return true;
    }
    live.lastChange = board.changeCount();
    if (isExcludedApp(front.bundleIdentifier,
                      sys.settings.stringList(QString::fromLatin1(defaults::excluded)))) {
        // A browser the user excluded: copied, not saved.
        report(QStringLiteral("Chrome · chỉ sao chép, không lưu lịch sử"));
        return true;
    }
    saveCopied(board, applicationName(front), live.lastChange, false, true);
    return true;
}
