// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QList>
#include <QString>
#include <deque>
#include <memory>
#include <optional>

#include "platform/pasteboard.h"
#include "platform/x11/selection_reader.h"

class QSocketNotifier;
struct xcb_connection_t;

// A pasteboard on X11: the CLIPBOARD selection (the general pasteboard), or PRIMARY, the text
// the user highlights, which every X application publishes; both are read, counted and written
// the same way, by the same code.
// - The change count moves on every XFixes owner notification for the selection (a new owner, an
//   owner setting it again, the owner's window or client going away) and once for each write
//   of ours, counted when we write; changeCount() first takes in what the server has sent.
// - Foreign content is read on a private connection with deadlines (see SelectionReader);
//   a failed TARGETS answer, and an owner that let a data deadline pass, are remembered until
//   the count moves, so a silent owner costs one deadline per change, however many types the
//   caller tries. A limit on bytes applies to what the caller gets, after any conversion.
// - Owner notifications sent by other clients (SendEvent) are ignored.
// - Our own content (written through QClipboard, which serves it) is answered locally, and so
//   is content another part of this process gave Qt's clipboard directly.
// Needs a QGuiApplication on the xcb platform. Main thread only.
class X11Pasteboard : public Pasteboard {
  public:
    enum class Selection { Clipboard, Primary };
    explicit X11Pasteboard(SelectionReader::Deadlines deadlines = {},
                           Selection selection = Selection::Clipboard);
    ~X11Pasteboard() override;

    // False when the X server or its XFixes extension could not be reached; the count then
    // never moves and every read fails. A watch connection that breaks later (another client
    // may kill it) is replaced at once, the break counting as one change; only when no new
    // one can be made does the pasteboard become invalid.
    bool isValid() const { return watch_ != nullptr; }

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
    // The process of the owner window's client, told by the server (X-Resource).
    qint64 ownerProcess() override;

    // The count of the latest change whose selection time (X server time) is not later than
    // serverTime; std::nullopt when no remembered change is that old.
    std::optional<qint64> changeCountAt(quint32 serverTime);
    // The selection time of the current content (of our own write, right after it);
    // std::nullopt when the change that made it is not known.
    std::optional<quint32> selectionTime();

  private:
    bool connectWatch();
    void dropWatch();
    // True with a working watch connection, reconnecting first when the old one broke.
    bool watchAlive();
    void takeEvents(bool roundTrip);
    void refreshQtTime();
    bool write(class QMimeData* mime, const PasteboardItem& own);
    // The targets offered by the foreign owner for the current count (cached).
    const std::optional<QStringList>& foreignTargets();
    std::optional<QByteArray> foreignData(const QString& type, qint64 maxBytes,
                                          PasteboardError* error);
    // A foreign read of the current content; nothing once the owner has been silent.
    std::optional<QByteArray> readForeign(const QString& target, qint64 maxBytes,
                                          PasteboardError* error);

    Selection which_;
    xcb_connection_t* watch_ = nullptr;
    quint32 watchWindow_ = 0;
    quint32 selection_ = 0;
    quint8 xfixesEvent_ = 0;
    std::unique_ptr<QSocketNotifier> notifier_;

    qint64 count_ = 1;
    quint32 ownWindow_ = 0;          // Qt's selection owner window, learnt at our first write
    std::deque<qint64> ownPending_;  // counts of our writes whose notification is still to come
    std::optional<PasteboardItem> own_;
    std::deque<std::pair<quint32, qint64>> times_;  // selection time -> count, newest last

    qint64 targetsCount_ = -1;
    std::optional<QStringList> targets_;
    std::optional<QStringList> types_;
    bool silent_ = false;  // the owner of count targetsCount_ let a deadline pass
    SelectionReader reader_;
};

// The general pasteboard on X11, the primary selection, and named pasteboards in the runtime
// directory.
class X11Pasteboards : public Pasteboards {
  public:
    explicit X11Pasteboards(QString runtimeDirectory, SelectionReader::Deadlines deadlines = {});
    Pasteboard& general() override { return general_; }
    Pasteboard* primary() override { return &primary_; }
    X11Pasteboard& clipboard() { return general_; }
    std::unique_ptr<Pasteboard> named(const QString& name) override;

  private:
    QString runtime_;
    X11Pasteboard general_;
    X11Pasteboard primary_;
};
