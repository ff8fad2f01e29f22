// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QHash>
#include <functional>
#include <memory>

#include "platform/pasteboard.h"

// An in-memory pasteboard. Content is a list of items; every method call is recorded by
// name ("changeCount", "types", "items", "data public.png", "string ...", "fileURLs",
// "clearAndWrite", "clearAndWriteFileURLs", "ownsIt", "ownerProcess"). Our own writes are
// held by this process.
// Failures: failReads() makes every read answer as a timed-out owner would (nothing, with
// PasteboardError::Failed); refuseWrites() makes writes fail after clearing, as the platform
// may; beforeCall() runs a hook before each recorded call, so a test can change the content
// between two calls of the code under test.
class FakePasteboard : public Pasteboard {
  public:
    // Content put by another application (process `owner`, -1 for one the display cannot
    // tell): the count moves, ownsIt() becomes false.
    void setContent(const QList<PasteboardItem>& items, qint64 owner = -1);
    void setItem(const PasteboardItem& item, qint64 owner = -1) { setContent({item}, owner); }
    // Another application cleared the pasteboard.
    void clearContent() { setContent({}); }

    void failReads(bool fail) { failReads_ = fail; }
    void refuseWrites(bool refuse) { refuseWrites_ = refuse; }
    // A type that is offered but whose data never arrives (Missing).
    void withholdData(const QString& type) { withheld_.append(type); }
    void beforeCall(std::function<void(const QString& call)> hook) { hook_ = std::move(hook); }

    const QStringList& calls() const { return calls_; }
    void clearCalls() { calls_.clear(); }
    const QList<PasteboardItem>& content() const { return items_; }
    int writeCount() const { return writes_; }

    qint64 changeCount() override;
    QStringList types() override;
    QList<QStringList> items() override;
    std::optional<QByteArray> data(const QString& type, qint64 maxBytes,
                                   PasteboardError* error = nullptr) override;
    std::optional<QString> string(const QString& type, qint64 maxBytes,
                                  PasteboardError* error = nullptr) override;
    std::optional<QList<QUrl>> fileURLs(qint64 maxBytes, PasteboardError* error = nullptr) override;
    bool clearAndWrite(const PasteboardItem& item) override;
    bool clearAndWriteFileURLs(const QList<QUrl>& urls) override;
    bool ownsIt() override;
    qint64 ownerProcess() override;

  private:
    void record(const QString& call);
    std::optional<QByteArray> find(const QString& type, qint64 maxBytes, PasteboardError* error);

    QList<PasteboardItem> items_;
    qint64 count_ = 1;
    bool owned_ = false;
    qint64 owner_ = -1;
    bool failReads_ = false;
    bool refuseWrites_ = false;
    int writes_ = 0;
    QStringList withheld_;
    QStringList calls_;
    std::function<void(const QString&)> hook_;
};

// The general pasteboard, the primary selection and named ones, all in memory. named() refuses the
// names the real implementation refuses; a named pasteboard opened twice is the same content.
class FakePasteboards : public Pasteboards {
  public:
    FakePasteboard& fakeGeneral() { return general_; }
    FakePasteboard& fakePrimary() { return primary_; }
    // A desktop without a primary selection: primary() answers nullptr.
    void setPrimaryAvailable(bool available) { primaryAvailable_ = available; }
    // The named pasteboard's content, created empty on first use.
    FakePasteboard& fakeNamed(const QString& name);
    const QStringList& openedNames() const { return opened_; }

    Pasteboard& general() override { return general_; }
    Pasteboard* primary() override { return primaryAvailable_ ? &primary_ : nullptr; }
    std::unique_ptr<Pasteboard> named(const QString& name) override;

  private:
    FakePasteboard general_;
    FakePasteboard primary_;
    bool primaryAvailable_ = true;
    QHash<QString, std::shared_ptr<FakePasteboard>> named_;
    QStringList opened_;
};
