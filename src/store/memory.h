// SPDX-License-Identifier: GPL-3.0-or-later
// The history of clipboard items: one SQLite database holding every saved
// item with its data, an 80-pixel icon for images, a folded search text and
// the text recognised in images.
//
// Rules kept here: unpinned items live 86400 seconds after their last save
// (hidden at once, deleted by purge); at most 120 items and 33554432 bytes of
// item data in all, pinned items included; the same bytes are stored once
// (SHA-256 digest). A save is one transaction: it evicts the oldest unpinned
// items to make room and leaves the database unchanged when it fails.
//
// Not thread-safe: one instance per thread (another() opens a second connection to the same
// file for a thread of its own). Failures are values (false, -1, nullopt, an empty list);
// nothing is thrown or logged. A statement that meets another connection's lock waits up to
// half a second for it before failing; commit() and the icon's writes wait as long as told.
#pragma once

#include <memory>
#include <optional>

#include <sqlite3.h>
#include <QByteArray>
#include <QList>
#include <QString>

// Item kinds, stored in column `k`.
enum ItemKind : int { kTextItem = 1, kLinkItem = 2, kImageItem = 3, kFilesItem = 4 };

// List filters of Memory::find: 0 all kinds, 1 to 4 one kind, 5 pinned items.
inline constexpr qint64 kAllItems = 0;
inline constexpr qint64 kPinnedItems = 5;

// Limits enforced by Memory::save.
inline constexpr qint64 kMaxImageBytes = 16777216;
inline constexpr qint64 kMaxOtherBytes = 8388608;
inline constexpr qint64 kMaxItems = 120;
inline constexpr qint64 kMaxTotalBytes = 33554432;

// Statements the callers run through Memory::change (parameter 1: the id;
// parameter 2, where there is one: the store's clock) or Memory::exec.
inline constexpr const char* kTogglePinSql =
    "UPDATE clip SET pinned=1-pinned,created=?2 WHERE id=?1";
inline constexpr const char* kDeleteItemSql = "DELETE FROM clip WHERE id=?";
inline constexpr const char* kClearHistorySql = "DELETE FROM clip WHERE pinned=0";
inline constexpr const char* kForgetWordsSql = "DELETE FROM ocr";

// How long the main thread waits for another connection's lock before it hands a save over
// (commit()) or leaves an icon for later (setIcon()).
inline constexpr int kQuickWaitMs = 50;

// How a commit went: stored (or renewed), refused (a rule or an error; nothing written), or
// not tried to its end because another connection held the history (nothing written).
enum class Commit { Stored, Refused, Busy };

// One listed item. The store fills every field but `change`, and never uses
// id 0. The panel's row for the clipboard's unsaved picture has id 0, no size
// (left 0) and `change` set to the clipboard's change count; `change` being
// set is what marks that row.
struct ItemRow {
    qint64 id = 0;
    int kind = 0;
    QString title;
    QString source;
    double time = 0;  // seconds since the Unix epoch
    int pin = 0;      // 1 when pinned
    qint64 size = 0;  // bytes of item data
    std::optional<qint64> change;
};

class Memory {
  public:
    // Opens (creating when missing) the database at `path`, ":memory:" for an
    // in-memory one: sets the file to mode 0600 (before opening it, so a file
    // left read-only is writable again), runs the schema script and purges.
    // nullptr when the file cannot be opened for writing or is not a sound
    // database; such a file is left as it was.
    static std::unique_ptr<Memory> initAt(const QString& path);
    // Another connection to the same history file, for a thread of its own: no schema script
    // and no purge (this one ran them). nullptr for an in-memory history or when the file
    // cannot be opened.
    std::unique_ptr<Memory> another() const;
    ~Memory();
    Memory(const Memory&) = delete;
    Memory& operator=(const Memory&) = delete;

    // Runs SQL text (possibly several statements); true when all ran.
    bool exec(const char* sql);
    // Deletes expired unpinned items (and their recognised text).
    bool purge();
    // First column of the first row of a one-integer query; -1 when the query
    // cannot be prepared or yields no row.
    qint64 number(const char* sql);
    // Runs a statement with the item id bound to parameter 1 and, when the
    // statement has a parameter 2, the time a save would write now (seconds
    // since the Unix epoch, with fractions) bound to it; true when it
    // completed.
    bool change(const char* sql, qint64 item);
    // Stores an item: data of 1 to 16 MiB for images (which must decode to an
    // icon), 1 to 8 MiB otherwise, and a non-empty title. The same data saved
    // again keeps its row (id, kind, title, pin, icon, recognised text) and
    // renews its time, source and search text. True when committed.
    bool save(const QByteArray& data, int kind, const QString& title, const QString& format,
              const QString& source);
    // Stores an item as save() does, except that a picture is only checked by its header (a
    // format the decoder reads, a size within its pixel limit) and is stored without its
    // icon, which setIcon() writes once made. Waits at most `waitMs` for another connection's
    // lock, and is Busy then.
    Commit commit(const QByteArray& data, int kind, const QString& title, const QString& format,
                  const QString& source, int waitMs);
    // Writes the icon of picture `item` when it has none yet, waiting kQuickWaitMs at most for
    // a lock. True when written, and when there is nothing to write (the item is gone or has
    // its icon); false when the history could not be written now.
    bool setIcon(qint64 item, const QByteArray& png);
    // Deletes picture `item` when it still has no icon: its bytes turned out not to decode.
    // True when a row was deleted.
    bool dropUndecodable(qint64 item);
    // The digest an item's bytes are stored under: their SHA-256.
    static QByteArray digest(const QByteArray& data);
    // The id of the item the last successful save stored or renewed; 0 after a failed one.
    qint64 lastSaved() const { return savedItem; }
    // Id of the newest image without recognised text yet, or -1.
    qint64 nextImage();
    // Stores the recognised text of an image (cut and folded); true when the
    // statement completed, also when the id is no longer an image.
    bool indexImage(qint64 item, const QString& text);
    // The list, pinned first, then newest, then higher id: items matching the
    // filter whose search text contains every word of the folded query, in
    // any order (and, with `ocr`, images whose recognised text contains every
    // word), expired ones left out. A query of spaces lists everything.
    QList<ItemRow> find(const QString& query, qint64 filter);
    QList<ItemRow> find(const QString& query, qint64 filter, bool ocr);
    // The item's icon (`thumbnail`) or data, and its format into `format`.
    // nullopt when there is no such item; empty bytes when the blob is NULL
    // (the icon of anything but an image).
    std::optional<QByteArray> load(qint64 item, bool thumbnail, QString* format = nullptr);
    // Gives back the connection's cache memory.
    void releaseCache();

  private:
    explicit Memory(sqlite3* db) : db(db) {}
    // The one transaction of save() and commit(); `icon` is empty for a picture whose icon
    // comes later.
    Commit write(const QByteArray& data, int kind, const QString& title, const QString& format,
                 const QString& source, const QByteArray& icon, int waitMs);
    sqlite3* db;
    sqlite3_stmt* listing = nullptr;  // the list query of find, prepared once
    qint64 savedItem = 0;             // lastSaved()
};
