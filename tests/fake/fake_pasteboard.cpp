// SPDX-License-Identifier: GPL-3.0-or-later
#include "fake/fake_pasteboard.h"

#include <QCoreApplication>

#include "platform/named_pasteboard.h"
#include "platform/pasteboard_text.h"

namespace {

// Serves reads from an in-memory list of items and replaces that list on writes, moving a change
// count so that readers can notice. Calls of the pasteboard interface first go through record(),
// which runs the test's hook before the content is looked at; data() and string() then share
// find(). Named boards live in shared pointers, and each opening gets a thin forwarder, so their
// content outlives any single opening. A caller that needs no error may pass null for it.
void setError(PasteboardError* error, PasteboardError value) {
    if (error) *error = value;
}

// Forwards to a shared named pasteboard, so that every opening sees the same content.
class SharedPasteboard : public Pasteboard {
  public:
    explicit SharedPasteboard(std::shared_ptr<FakePasteboard> board) : board_(std::move(board)) {}
    qint64 changeCount() override { return board_->changeCount(); }
    QStringList types() override { return board_->types(); }
    QList<QStringList> items() override { return board_->items(); }
    std::optional<QByteArray> data(const QString& type, qint64 maxBytes,
                                   PasteboardError* error) override {
        return board_->data(type, maxBytes, error);
    }
    std::optional<QString> string(const QString& type, qint64 maxBytes,
                                  PasteboardError* error) override {
        return board_->string(type, maxBytes, error);
    }
    std::optional<QList<QUrl>> fileURLs(qint64 maxBytes, PasteboardError* error) override {
        return board_->fileURLs(maxBytes, error);
    }
    bool clearAndWrite(const PasteboardItem& item) override { return board_->clearAndWrite(item); }
    bool clearAndWriteFileURLs(const QList<QUrl>& urls) override {
        return board_->clearAndWriteFileURLs(urls);
    }
    bool ownsIt() override { return board_->ownsIt(); }
    qint64 ownerProcess() override { return board_->ownerProcess(); }

  private:
    std::shared_ptr<FakePasteboard> board_;
};

}  // namespace

void FakePasteboard::setContent(const QList<PasteboardItem>& items, qint64 owner) {
    items_ = items;
    owned_ = false;
    // An emptied board has no owner process, whatever the caller passed.
    owner_ = items.isEmpty() ? -1 : owner;
    ++count_;
}

void FakePasteboard::record(const QString& call) {
    // A copy, so that the hook may replace or remove itself.
    if (auto hook = hook_) hook(call);
    // Appended after the hook, so calls() does not yet hold this call while the hook runs.
    calls_.append(call);
}

qint64 FakePasteboard::changeCount() {
    record(QStringLiteral("changeCount"));
    return count_;
}

QStringList FakePasteboard::types() {
    record(QStringLiteral("types"));
    QStringList out;
    if (failReads_) return out;
    for (const PasteboardItem& item : items_) {
        for (const auto& entry : item) {
            // A type offered by several items is listed once, at its first place, while items()
            // keeps it under each item.
            if (!out.contains(entry.first)) out.append(entry.first);
        }
    }
    return out;
}

QList<QStringList> FakePasteboard::items() {
    record(QStringLiteral("items"));
    QList<QStringList> out;
    if (failReads_) return out;
    for (const PasteboardItem& item : items_) {
        QStringList types;
        for (const auto& entry : item) types.append(entry.first);
        out.append(types);
    }
    return out;
}

std::optional<QByteArray> FakePasteboard::find(const QString& type, qint64 maxBytes,
                                               PasteboardError* error) {
    if (failReads_) {
        setError(error, PasteboardError::Failed);
        return std::nullopt;
    }
    for (const PasteboardItem& item : items_) {
        for (const auto& [name, bytes] : item) {
            if (name != type) continue;
            // Tested before the size, so a withheld type ends as Missing even when its data is
            // over the limit. The break leaves this item only, but the same test stops the search
            // in later ones.
            if (withheld_.contains(type)) break;
            // The limit is inclusive: with maxBytes 4, 4 bytes pass and 5 are TooLarge. The first
            // match decides, so a smaller entry in a later item is not tried.
            if (bytes.size() > maxBytes) {
                setError(error, PasteboardError::TooLarge);
                return std::nullopt;
            }
            setError(error, PasteboardError::None);
            return bytes;
        }
    }
    setError(error, PasteboardError::Missing);
    return std::nullopt;
}

std::optional<QByteArray> FakePasteboard::data(const QString& type, qint64 maxBytes,
                                               PasteboardError* error) {
    record(QStringLiteral("data ") + type);
    return find(type, maxBytes, error);
}

std::optional<QString> FakePasteboard::string(const QString& type, qint64 maxBytes,
                                              PasteboardError* error) {
    record(QStringLiteral("string ") + type);
    // find() finishes first and sets the error; pasteboardString() then gets the same pointer
    // along with the bytes or the empty result.
    return pasteboardString(type, find(type, maxBytes, error), error);
}

std::optional<QList<QUrl>> FakePasteboard::fileURLs(qint64 maxBytes, PasteboardError* error) {
    record(QStringLiteral("fileURLs"));
    if (failReads_) {
        setError(error, PasteboardError::Failed);
        return std::nullopt;
    }
    QList<QUrl> urls;
    qint64 total = 0;
    for (const PasteboardItem& item : items_) {
        for (const auto& [name, bytes] : item) {
            if (name != QLatin1String(NSPasteboardTypeFileURL)) continue;
            // The limit covers all items together: with maxBytes 100, two entries of 60 bytes
            // reach 120 and give TooLarge, though each alone would fit.
            total += bytes.size();
            if (total > maxBytes) {
                setError(error, PasteboardError::TooLarge);
                return std::nullopt;
            }
            auto parsed = parseFileList(bytes);
            if (!parsed) {
                setError(error, PasteboardError::Failed);
                return std::nullopt;
            }
            urls += *parsed;
            // Only the first file URL entry of an item counts; the next item is then examined.
            break;
        }
    }
    if (urls.isEmpty()) {
        setError(error, PasteboardError::Missing);
        return std::nullopt;
    }
    setError(error, PasteboardError::None);
    return urls;
}

bool FakePasteboard::clearAndWrite(const PasteboardItem& item) {
    record(QStringLiteral("clearAndWrite"));
    bool valid = !item.isEmpty();
    for (const auto& [type, bytes] : item) {
        if (type.isEmpty()) valid = false;
        if (type == QLatin1String(NSPasteboardTypeString) && !decodeUtf8(bytes)) valid = false;
    }
    // An invalid item is turned away before anything changes: content, owner and change count stay
    // as they were.
    if (!valid) return false;
    // The count moves before the refusal is looked at, because a refused write has still cleared
    // the board and readers must see that as a change.
    ++count_;
    if (refuseWrites_) {
        items_.clear();
        owned_ = false;
        owner_ = -1;
        return false;
    }
    items_ = {item};
    owned_ = true;
    owner_ = QCoreApplication::applicationPid();
    ++writes_;
    return true;
}

bool FakePasteboard::clearAndWriteFileURLs(const QList<QUrl>& urls) {
    record(QStringLiteral("clearAndWriteFileURLs"));
    if (urls.isEmpty()) return false;
    for (const QUrl& url : urls) {
        // A single URL that is not a local file rejects the whole list, with the board untouched.
        if (!url.isLocalFile()) return false;
    }
    ++count_;
    if (refuseWrites_) {
        items_.clear();
        owned_ = false;
        owner_ = -1;
        return false;
    }
    items_.clear();
    for (const QUrl& url : urls) {
        // Each URL becomes an item of its own, since fileURLs() takes one entry per item; it then
        // reads them back in the given order.
        items_.append({{QLatin1String(NSPasteboardTypeFileURL), url.toEncoded()}});
    }
    owned_ = true;
    owner_ = QCoreApplication::applicationPid();
    ++writes_;
    return true;
}

bool FakePasteboard::ownsIt() {
    record(QStringLiteral("ownsIt"));
    return owned_;
}

qint64 FakePasteboard::ownerProcess() {
    record(QStringLiteral("ownerProcess"));
    return owner_;
}

FakePasteboard& FakePasteboards::fakeNamed(const QString& name) {
    // The slot is a reference into the hash, but the board sits behind a shared pointer, so the
    // reference returned below stays valid when more names are added.
    auto& slot = named_[name];
    if (!slot) slot = std::make_shared<FakePasteboard>();
    return *slot;
}

std::unique_ptr<Pasteboard> FakePasteboards::named(const QString& name) {
    // Noted before the name is checked, so openedNames() also holds the refused ones.
    opened_.append(name);
    if (!isValidPasteboardName(name)) return nullptr;
    // Called for its effect: it creates the board on first use, so that the lookup below yields a
    // board and not a null pointer.
    fakeNamed(name);
    return std::make_unique<SharedPasteboard>(named_.value(name));
}
