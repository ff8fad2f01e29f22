// SPDX-License-Identifier: GPL-3.0-or-later
#include "store/memory.h"

#include <malloc.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <string_view>
#include <vector>

#include <openssl/evp.h>

#include <QDateTime>
#include <QFile>
#include <QFileInfo>

#include "store/image.h"
#include "store/text.h"

namespace {

// Every connection's settings; none of them touches the file.
constexpr const char* kConnectionSql =
    "PRAGMA foreign_keys=ON;PRAGMA secure_delete=ON;PRAGMA temp_store=MEMORY;"
    "PRAGMA cache_size=-512;";
constexpr const char* kSchemaSql =
    "CREATE TABLE IF NOT EXISTS clip(id INTEGER PRIMARY KEY AUTOINCREMENT, k INTEGER, "
    "name TEXT, source TEXT, created REAL, pinned INTEGER NOT NULL DEFAULT 0, "
    "digest BLOB UNIQUE, search TEXT, format TEXT, size INTEGER, icon BLOB, data BLOB);"
    "CREATE TABLE IF NOT EXISTS ocr(id INTEGER PRIMARY KEY REFERENCES clip(id) "
    "ON DELETE CASCADE, words TEXT);"
    "CREATE INDEX IF NOT EXISTS recent ON clip(pinned DESC,created DESC);";
constexpr const char* kPurgeSql = "DELETE FROM clip WHERE pinned=0 AND created < unixepoch()-86400";
constexpr const char* kInsertSql =
    "INSERT INTO clip(k,name,source,created,digest,search,format,size,icon,data) "
    "VALUES(?,?,?,?,?,?,?,?,?,?) ON CONFLICT(digest) DO UPDATE SET "
    "created=excluded.created,source=excluded.source,search=excluded.search,"
    "icon=coalesce(clip.icon,excluded.icon)";
constexpr const char* kCountSql = "SELECT count(*) FROM clip";
constexpr const char* kTotalSql = "SELECT coalesce(sum(size),0) FROM clip";
constexpr const char* kEvictSql =
    "DELETE FROM clip WHERE id=(SELECT id FROM clip WHERE pinned=0 ORDER BY created,id LIMIT 1)";
constexpr const char* kSurvivedSql = "SELECT id FROM clip WHERE digest=?";
constexpr const char* kNextImageSql =
    "SELECT id FROM clip WHERE k=3 AND id NOT IN (SELECT id FROM ocr) ORDER BY created DESC "
    "LIMIT 1";
constexpr const char* kIndexSql =
    "INSERT OR REPLACE INTO ocr SELECT id,?2 FROM clip WHERE id=?1 AND k=3";
constexpr const char* kFindSql =
    "SELECT id,k,name,source,created,pinned,size FROM clip WHERE (?1=0 OR ?1=k OR (?1=5 AND "
    "pinned=1)) AND (?2='' OR has_words(search,?2) OR (?3 AND k=3 AND id IN (SELECT id FROM ocr "
    "WHERE has_words(words,?2)))) AND (pinned=1 OR created>=unixepoch()-86400) ORDER BY pinned "
    "DESC,created DESC,id DESC";
constexpr const char* kSetIconSql =
    "UPDATE clip SET icon=?2 WHERE id=?1 AND k=3 AND icon IS NULL";
constexpr const char* kDropUndecodableSql = "DELETE FROM clip WHERE id=? AND k=3 AND icon IS NULL";
constexpr const char* kLoadIconSql = "SELECT icon,format FROM clip WHERE id=?";
constexpr const char* kLoadDataSql = "SELECT data,format FROM clip WHERE id=?";

// How long a statement waits for another connection's lock (a backup tool, a user's sqlite3)
// before it fails: long enough for a short hold, short enough never to hold up the panel.
constexpr int kBusyTimeoutMs = 500;

constexpr qsizetype kTitleUnits = 200;
constexpr qsizetype kSearchUnits = 8192;

// One prepared statement, finalised when it goes out of scope.
class Statement {
  public:
    Statement(sqlite3* db, const char* sql) {
        if (sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr) != SQLITE_OK) {
            sqlite3_finalize(stmt);
            stmt = nullptr;
        }
    }
    ~Statement() { sqlite3_finalize(stmt); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    explicit operator bool() const { return stmt != nullptr; }
    sqlite3_stmt* get() const { return stmt; }
    int step() { return sqlite3_step(stmt); }

  private:
    sqlite3_stmt* stmt = nullptr;
};

// True when the last call on `db` failed on another connection's lock.
bool metLock(sqlite3* db) {
    return (sqlite3_extended_errcode(db) & 0xff) == SQLITE_BUSY;
}

// Runs one statement without results; its result code.
int run(sqlite3* db, const char* sql) {
    return sqlite3_exec(db, sql, nullptr, nullptr, nullptr);
}

// Steps a statement waiting kQuickWaitMs at most for another connection's lock; its result code.
int stepQuickly(sqlite3* db, Statement& stmt) {
    sqlite3_busy_timeout(db, kQuickWaitMs);
    const int rc = stmt.step();
    sqlite3_busy_timeout(db, kBusyTimeoutMs);
    return rc;
}

bool isNewline(QChar c) {
    const char16_t u = c.unicode();
    return (u >= 0x000A && u <= 0x000D) || u == 0x0085 || u == 0x2028 || u == 0x2029;
}

// The title shown in the list: cut to 200 units, one line.
QString listTitle(const QString& title) {
    QString line = clipText(title, kTitleUnits);
    for (QChar& c : line) {
        if (isNewline(c)) c = u' ';
    }
    return line;
}

// The store's clock: seconds since the Unix epoch, with fractions.
double clockNow() {
    return QDateTime::currentMSecsSinceEpoch() / 1000.0;
}

int bindBlob(sqlite3_stmt* stmt, int index, const QByteArray& bytes) {
    return sqlite3_bind_blob64(stmt, index, bytes.constData(), sqlite3_uint64(bytes.size()),
                               SQLITE_TRANSIENT);
}

// has_words(text, words): 1 when every space-separated word of `words` occurs in `text`, as
// containsWords does, compared byte for byte on the UTF-8 both are stored in (a substring of
// valid UTF-8 text is a substring of its characters). The list query calls it once per row
// with the same words, so they are split once per statement run and kept with it.
void hasWords(sqlite3_context* context, int, sqlite3_value** values) {
    using Words = std::vector<std::string>;
    auto* words = static_cast<Words*>(sqlite3_get_auxdata(context, 1));
    if (!words) {
        const auto* text = reinterpret_cast<const char*>(sqlite3_value_text(values[1]));
        const std::string_view all(text ? text : "", size_t(sqlite3_value_bytes(values[1])));
        words = new Words;
        for (size_t start = 0; start < all.size();) {
            size_t end = all.find(' ', start);
            if (end == std::string_view::npos) end = all.size();
            if (end > start) words->emplace_back(all.substr(start, end - start));
            start = end + 1;
        }
        sqlite3_set_auxdata(context, 1, words, [](void* p) { delete static_cast<Words*>(p); });
        // SQLite may have freed it at once (out of memory): read it back.
        words = static_cast<Words*>(sqlite3_get_auxdata(context, 1));
        if (!words) {
            sqlite3_result_error_nomem(context);
            return;
        }
    }
    const auto* text = reinterpret_cast<const char*>(sqlite3_value_text(values[0]));
    const std::string_view haystack(text ? text : "", size_t(sqlite3_value_bytes(values[0])));
    for (const std::string& word : *words) {
        if (haystack.find(word) == std::string_view::npos) {
            sqlite3_result_int(context, 0);
            return;
        }
    }
    sqlite3_result_int(context, 1);
}

// What every connection to the history needs before its first statement: the wait for another
// connection's lock, and the search's word matcher.
void prepareConnection(sqlite3* db) {
    sqlite3_busy_timeout(db, kBusyTimeoutMs);
    sqlite3_create_function_v2(db, "has_words", 2,
                               SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_INNOCUOUS, nullptr,
                               hasWords, nullptr, nullptr, nullptr);
}

}  // namespace

// True when the database is empty or already holds the history table with every column the
// store uses. Any other database (another program's, or a file that is not a database at all)
// belongs to the user and must not be written to, not even by the schema script.
static bool hasHistoryShape(sqlite3* db) {
    Statement objects(db, "SELECT count(*) FROM sqlite_master");
    if (!objects || objects.step() != SQLITE_ROW) return false;
    if (sqlite3_column_int64(objects.get(), 0) == 0) return true;
    Statement columns(db,
                      "SELECT count(*) FROM pragma_table_info('clip') WHERE name IN ('id','k',"
                      "'name','source','created','pinned','digest','search','format','size',"
                      "'icon','data')");
    return columns && columns.step() == SQLITE_ROW && sqlite3_column_int64(columns.get(), 0) == 12;
}

std::unique_ptr<Memory> Memory::initAt(const QString& path) {
    const QByteArray file = path.toUtf8();
    const bool onDisk = path != QLatin1String(":memory:");
    // SQLite keeps its journal beside the history: in a folder it may not write (or on a
    // read-only file system) it could read the history but every save would fail. Such a
    // history is not opened, and left exactly as it is.
    if (onDisk && access(QFile::encodeName(QFileInfo(path).absolutePath()).constData(), W_OK) != 0)
        return nullptr;
    // An existing file gets its mode first: SQLite opens a file it may not
    // write read-only, without an error.
    if (onDisk) chmod(file.constData(), S_IRUSR | S_IWUSR);
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(file.constData(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE,
                        nullptr) != SQLITE_OK ||
        sqlite3_db_readonly(db, "main") != 0) {
        sqlite3_close(db);
        return nullptr;
    }
    if (onDisk) chmod(file.constData(), S_IRUSR | S_IWUSR);  // a file SQLite just made
    prepareConnection(db);
    // The script only reads the file until it knows the schema, so a file that
    // is not a database fails here without a byte written to it.
    if (!hasHistoryShape(db) || run(db, kConnectionSql) != SQLITE_OK ||
        run(db, kSchemaSql) != SQLITE_OK) {
        sqlite3_close(db);
        return nullptr;
    }
    std::unique_ptr<Memory> memory(new Memory(db));
    memory->purge();
    return memory;
}

std::unique_ptr<Memory> Memory::another() const {
    const char* file = sqlite3_db_filename(db, "main");
    if (!file || !*file) return nullptr;
    sqlite3* second = nullptr;
    if (sqlite3_open_v2(file, &second, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
        sqlite3_close(second);
        return nullptr;
    }
    prepareConnection(second);
    run(second, kConnectionSql);
    return std::unique_ptr<Memory>(new Memory(second));
}

QByteArray Memory::digest(const QByteArray& data) {
    // The system's crypto library, on the processor's SHA instructions where it has them:
    // about 1 ms for a 2 MB picture, against 8 ms for GLib's and more for Qt 6.4's. The bytes
    // are SHA-256's whoever computes them, so rows stored before still match.
    QByteArray digest(32, Qt::Uninitialized);
    unsigned int length = 0;
    if (EVP_Digest(data.constData(), size_t(data.size()),
                   reinterpret_cast<unsigned char*>(digest.data()), &length, EVP_sha256(),
                   nullptr) != 1 ||
        length != 32)
        return {};
    return digest;
}

Memory::~Memory() {
    sqlite3_finalize(listing);
    sqlite3_close(db);
}

bool Memory::exec(const char* sql) {
    return sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
}

bool Memory::purge() {
    return exec(kPurgeSql);
}

qint64 Memory::number(const char* sql) {
    Statement stmt(db, sql);
    if (!stmt || stmt.step() != SQLITE_ROW) return -1;
    return sqlite3_column_int64(stmt.get(), 0);
}

bool Memory::change(const char* sql, qint64 item) {
    Statement stmt(db, sql);
    if (!stmt) return false;
    sqlite3_bind_int64(stmt.get(), 1, item);
    if (sqlite3_bind_parameter_count(stmt.get()) >= 2)
        sqlite3_bind_double(stmt.get(), 2, clockNow());
    return stmt.step() == SQLITE_DONE;
}

bool Memory::save(const QByteArray& data, int kind, const QString& title, const QString& format,
                  const QString& source) {
    const qint64 limit = kind == kImageItem ? kMaxImageBytes : kMaxOtherBytes;
    if (data.isEmpty() || data.size() > limit || title.isEmpty()) return false;
    QByteArray icon;
    if (kind == kImageItem) {
        icon = iconPNG(data);
        if (icon.isEmpty()) return false;
    }
    return write(data, kind, title, format, source, icon, kBusyTimeoutMs) == Commit::Stored;
}

Commit Memory::commit(const QByteArray& data, int kind, const QString& title,
                      const QString& format, const QString& source, int waitMs) {
    const qint64 limit = kind == kImageItem ? kMaxImageBytes : kMaxOtherBytes;
    if (data.isEmpty() || data.size() > limit || title.isEmpty()) return Commit::Refused;
    if (kind == kImageItem && !imageHeaderFits(data)) return Commit::Refused;
    return write(data, kind, title, format, source, QByteArray(), waitMs);
}

Commit Memory::write(const QByteArray& data, int kind, const QString& title,
                     const QString& format, const QString& source, const QByteArray& icon,
                     int waitMs) {
    savedItem = 0;
    const QByteArray hash = digest(data);
    if (hash.isEmpty()) return Commit::Refused;
    sqlite3_busy_timeout(db, waitMs);
    bool busy = false;
    bool fits = false;
    if (run(db, "BEGIN IMMEDIATE") != SQLITE_OK) {
        busy = metLock(db);
    } else {
        bool stored = false;
        {
            Statement insert(db, kInsertSql);
            if (insert) {
                sqlite3_stmt* s = insert.get();
                const double now = clockNow();
                const QString searched = source + u' ' + clipText(title, kSearchUnits);
                sqlite3_bind_int(s, 1, kind);
                bindText(s, 2, listTitle(title));
                bindText(s, 3, source);
                sqlite3_bind_double(s, 4, now);
                bindBlob(s, 5, hash);
                bindText(s, 6, searchKey(searched));
                bindText(s, 7, format);
                sqlite3_bind_int64(s, 8, data.size());
                if (!icon.isEmpty()) bindBlob(s, 9, icon);
                bindBlob(s, 10, data);
                stored = insert.step() == SQLITE_DONE;
                // A large item can spill the page cache, which needs the file to itself.
                busy = !stored && metLock(db);
            }
        }
        fits = stored && purge();
        while (fits) {
            const qint64 count = number(kCountSql);
            const qint64 total = number(kTotalSql);
            if (count < 0 || total < 0) {
                fits = false;
            } else if (count <= kMaxItems && total <= kMaxTotalBytes) {
                break;
            } else {
                // Nothing deleted means only pinned items are left: it cannot fit.
                fits = exec(kEvictSql) && sqlite3_changes(db) > 0;
            }
        }
        qint64 item = 0;
        if (fits) {
            Statement survived(db, kSurvivedSql);
            fits = survived && bindBlob(survived.get(), 1, hash) == SQLITE_OK &&
                   survived.step() == SQLITE_ROW;
            if (fits) item = sqlite3_column_int64(survived.get(), 0);
        }
        if (fits) {
            // The commit waits for readers of the file to finish: it can meet a lock too.
            fits = run(db, "COMMIT") == SQLITE_OK;
            if (fits) savedItem = item;
        }
        if (!fits) {
            busy = busy || metLock(db);
            run(db, "ROLLBACK");
        }
    }
    sqlite3_busy_timeout(db, kBusyTimeoutMs);
    if (fits) return Commit::Stored;
    return busy ? Commit::Busy : Commit::Refused;
}

bool Memory::setIcon(qint64 item, const QByteArray& png) {
    Statement stmt(db, kSetIconSql);
    if (!stmt || png.isEmpty()) return false;
    sqlite3_bind_int64(stmt.get(), 1, item);
    bindBlob(stmt.get(), 2, png);
    return stepQuickly(db, stmt) == SQLITE_DONE;
}

bool Memory::dropUndecodable(qint64 item) {
    Statement stmt(db, kDropUndecodableSql);
    if (!stmt) return false;
    sqlite3_bind_int64(stmt.get(), 1, item);
    return stepQuickly(db, stmt) == SQLITE_DONE && sqlite3_changes(db) > 0;
}

qint64 Memory::nextImage() {
    return number(kNextImageSql);
}

bool Memory::indexImage(qint64 item, const QString& text) {
    Statement stmt(db, kIndexSql);
    if (!stmt) return false;
    sqlite3_bind_int64(stmt.get(), 1, item);
    bindText(stmt.get(), 2, searchKey(clipText(text, kSearchUnits)));
    return stmt.step() == SQLITE_DONE;
}

QList<ItemRow> Memory::find(const QString& query, qint64 filter) {
    return find(query, filter, false);
}

QList<ItemRow> Memory::find(const QString& query, qint64 filter, bool ocr) {
    QList<ItemRow> rows;
    // The list is asked for on every keystroke in the search field, so its statement stays
    // prepared; it is reset after each use and holds no lock in between.
    if (!listing && sqlite3_prepare_v3(db, kFindSql, -1, SQLITE_PREPARE_PERSISTENT, &listing,
                                       nullptr) != SQLITE_OK) {
        sqlite3_finalize(listing);
        listing = nullptr;
        return rows;
    }
    sqlite3_stmt* s = listing;
    sqlite3_bind_int64(s, 1, filter);
    bindText(s, 2, searchWords(query));
    sqlite3_bind_int(s, 3, ocr ? 1 : 0);
    rows.reserve(kMaxItems);
    while (sqlite3_step(s) == SQLITE_ROW) {
        ItemRow& row = rows.emplace_back();
        row.id = sqlite3_column_int64(s, 0);
        row.kind = sqlite3_column_int(s, 1);
        row.title = columnString(s, 2);
        row.source = columnString(s, 3);
        row.time = sqlite3_column_double(s, 4);
        row.pin = sqlite3_column_int(s, 5);
        row.size = sqlite3_column_int64(s, 6);
    }
    sqlite3_reset(s);
    sqlite3_clear_bindings(s);
    return rows;
}

std::optional<QByteArray> Memory::load(qint64 item, bool thumbnail, QString* format) {
    Statement stmt(db, thumbnail ? kLoadIconSql : kLoadDataSql);
    if (!stmt) return std::nullopt;
    sqlite3_bind_int64(stmt.get(), 1, item);
    if (stmt.step() != SQLITE_ROW) return std::nullopt;
    const void* blob = sqlite3_column_blob(stmt.get(), 0);
    const int length = sqlite3_column_bytes(stmt.get(), 0);
    if (format) *format = columnString(stmt.get(), 1);
    if (!blob || length <= 0) return QByteArray();
    return QByteArray(static_cast<const char*>(blob), length);
}

void Memory::releaseCache() {
    sqlite3_db_release_memory(db);
    // The caller has gone idle: the heap freed by the work just done (pictures decoded, pages
    // read) goes back to the system instead of staying with the process all day.
    malloc_trim(0);
}
