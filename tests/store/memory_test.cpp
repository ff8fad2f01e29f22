// SPDX-License-Identifier: GPL-3.0-or-later
#include "store/memory.h"

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <future>
#include <thread>

#include <gtest/gtest.h>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include "store/image.h"
#include "vips_fixtures.h"

// GLib's checksum is the one histories were written with; its header names a struct member
// "signals", which Qt defines as a keyword.
#undef signals
#include <glib.h>

// Readable failure messages for text and lists of text.
void PrintTo(const QString& text, std::ostream* os) {
    *os << '"' << text.toStdString() << '"';
}

namespace {

const QString kText = QStringLiteral("text/plain");
const QString kPng = QStringLiteral("image/png");

QByteArray bytesOf(const QString& text) {
    return text.toUtf8();
}

// Root writes any file whatever its mode, so when the tests run as root the
// read-only cases run in a child process that has become the "nobody" user.
// The user that runs `body`: that one, or the current user otherwise.
constexpr uid_t kNobody = 65534;
// Files handed over with chown must go to this user, or the code run by runAsTestUser() could not
// change them.
uid_t testUser() {
    return geteuid() == 0 ? kNobody : geteuid();
}
// The body's result reaches the parent as an exit status alone. GoogleTest expectations that fail
// in the child would be lost, so the body has to return false on failure.
bool runAsTestUser(const std::function<bool()>& body) {
    if (geteuid() != 0) return body();
    const pid_t child = fork();
    // The group goes first, because a process that has given up root may no longer change it.
    // _exit leaves without running the exit handlers and buffers inherited from the test program.
    if (child == 0) _exit(setgid(kNobody) == 0 && setuid(kNobody) == 0 && body() ? 0 : 1);
    int status = 0;
    // A failed fork or a child ended by a signal counts as false.
    return child > 0 && waitpid(child, &status, 0) == child && WIFEXITED(status) &&
           WEXITSTATUS(status) == 0;
}

// Ids of the listed rows, in order.
QList<qint64> ids(const QList<ItemRow>& rows) {
    QList<qint64> out;
    for (const ItemRow& row : rows) out.append(row.id);
    return out;
}

// Opens a history file in a temporary folder for each test. Tests act through the store's own
// methods, use exec() to backdate rows so that age matters without waiting, and check the outcome
// with number() or with dump(), which reads the file through a connection of its own.
class MemoryTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        memory = Memory::initAt(path());
        ASSERT_NE(memory, nullptr);
        // Durability is not under test; skipping the disk flushes keeps it quick.
        ASSERT_TRUE(memory->exec("PRAGMA synchronous=OFF"));
    }
    QString path() const { return dir.filePath(QStringLiteral("memory.sqlite")); }

    // Saves a text item titled by its own text; returns its id.
    qint64 saveText(const QString& text, const QString& source = QStringLiteral("Kate")) {
        // Uses EXPECT, so a failed save is reported and the test goes on with the id of some
        // earlier item.
        EXPECT_TRUE(memory->save(bytesOf(text), kTextItem, text, kText, source))
            << text.toStdString();
        // The highest id is the new item just as long as its bytes are new: saving known bytes
        // renews the old row and adds none.
        return memory->number("SELECT max(id) FROM clip");
    }
    qint64 saveImage(int width, const QString& title) {
        // The width is what tells the pictures apart. Two of equal width could have equal bytes
        // and would then become one item.
        const QByteArray png = encodedImage(width, 20, Encoding::Png, 0, true);
        EXPECT_TRUE(memory->save(png, kImageItem, title, kPng, QStringLiteral("GIMP")));
        return memory->number("SELECT max(id) FROM clip");
    }

    // Everything the database holds, read through a second connection.
    // Ids of every stored item, in id order.
    QList<qint64> storedIds() const {
        // Takes the second field of the item rows; the rows of recognised words start with "ocr"
        // and are skipped. The order by id comes from dump().
        QList<qint64> out;
        for (const QString& row : dump()) {
            if (row.startsWith(QStringLiteral("clip|")))
                out.append(row.section(u'|', 1, 1).toLongLong());
        }
        return out;
    }

    QStringList dump() const {
        QStringList rows;
        sqlite3* db = nullptr;
        // A separate read-only connection sees committed data only, so changes left in an open
        // transaction of the store do not appear here.
        if (sqlite3_open_v2(path().toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr) ==
            SQLITE_OK) {
            sqlite3_stmt* stmt = nullptr;
            // Both halves of the union need 13 columns, so the rows of ocr are padded with zeros.
            // The data goes in as its length and digest, which keeps the comparison small and
            // still shows a change.
            const char* sql =
                "SELECT 'clip',id,k,name,source,created,pinned,hex(digest),search,format,size,"
                "hex(icon),length(data) FROM clip UNION ALL SELECT 'ocr',id,words,0,0,0,0,0,0,0,0,"
                "0,0 FROM ocr ORDER BY 1,2";
            if (sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr) == SQLITE_OK) {
                while (sqlite3_step(stmt) == SQLITE_ROW) {
                    QStringList fields;
                    for (int i = 0; i < sqlite3_column_count(stmt); ++i) {
                        // A NULL column gives a null pointer, which fromUtf8 turns into an empty
                        // text.
                        fields << QString::fromUtf8(
                            reinterpret_cast<const char*>(sqlite3_column_text(stmt, i)));
                    }
                    rows << fields.join(u'|');
                }
            }
            // The statement must be finalized before the connection closes, since sqlite3_close
            // refuses while one is left. Finalizing a null statement does nothing.
            sqlite3_finalize(stmt);
        }
        // Outside the condition because SQLite usually hands out a handle even when opening fails,
        // and that one must be closed too.
        sqlite3_close(db);
        return rows;
    }

    // Declared before the store, so the connection closes before the folder is removed.
    QTemporaryDir dir;
    std::unique_ptr<Memory> memory;
};

TEST_F(MemoryTest, OpensPrivateFileAndKeepsItemsAcrossReopen) {
    struct stat info {};
    ASSERT_EQ(stat(path().toUtf8().constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    const qint64 id = saveText(QStringLiteral("kept"));
    // Closes the store, so that the next initAt() really opens an existing file.
    memory.reset();

    // An existing file that others could read is made private again.
    ASSERT_EQ(chmod(path().toUtf8().constData(), 0644), 0);
    memory = Memory::initAt(path());
    ASSERT_NE(memory, nullptr);
    ASSERT_EQ(stat(path().toUtf8().constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    EXPECT_EQ(ids(memory->find(QString(), kAllItems)), QList<qint64>{id});

    EXPECT_NE(Memory::initAt(QStringLiteral(":memory:")), nullptr);
    // The parent folder does not exist. It is not created, and the result is null.
    EXPECT_EQ(Memory::initAt(dir.filePath(QStringLiteral("missing/memory.sqlite"))), nullptr);
}

TEST_F(MemoryTest, FindsCopiesByTheSha256OfTheirBytes) {
    // Histories written before keep matching: the digest is the standard SHA-256, for a known
    // vector and for a picture-sized blob.
    ASSERT_TRUE(memory->save("abc", kTextItem, QStringLiteral("abc"), kText, QString()));
    EXPECT_TRUE(dump().join(u'\n').contains(
        QStringLiteral("BA7816BF8F01CFEA414140DE5DAE2223B00361A396177A9CB410FF61F20015AD")));
    // A fixed formula fills the bytes, so a failure can be repeated.
    QByteArray big(3'000'001, Qt::Uninitialized);
    for (qsizetype i = 0; i < big.size(); ++i) big[i] = char((i * 7919) >> 3);
    ASSERT_TRUE(memory->save(big, kTextItem, QStringLiteral("big"), kText, QString()));
    // Computed by Qt, independently of the store, and put in upper case because SQLite's hex()
    // writes it so.
    const QString hex = QString::fromLatin1(
        QCryptographicHash::hash(big, QCryptographicHash::Sha256).toHex().toUpper());
    EXPECT_TRUE(dump().join(u'\n').contains(hex));
    // The same bytes again are the same item.
    ASSERT_TRUE(memory->save(big, kTextItem, QStringLiteral("big"), kText, QString()));
    // "abc" and the large item; the second save of the same bytes added no row.
    EXPECT_EQ(memory->number("SELECT count(*) FROM clip"), 2);
}

// The digest is computed by the system's crypto library now; rows stored with GLib's SHA-256
// must keep matching, so both give the same bytes at every block edge, for the standard vector
// and for a screenshot-sized picture, and a stored row carries them.
TEST_F(MemoryTest, TheDigestIsGLibsSha256ByteForByte) {
    // The length is passed in as the size of the buffer and comes back as the bytes written.
    // Reading the digest closes the checksum, so each input gets a new one.
    const auto glib = [](const QByteArray& data) {
        GChecksum* sum = g_checksum_new(G_CHECKSUM_SHA256);
        g_checksum_update(sum, reinterpret_cast<const guchar*>(data.constData()), data.size());
        QByteArray digest(32, Qt::Uninitialized);
        gsize length = 32;
        g_checksum_get_digest(sum, reinterpret_cast<guint8*>(digest.data()), &length);
        g_checksum_free(sum);
        return digest;
    };
    EXPECT_EQ(Memory::digest("abc").toHex(),
              "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    EXPECT_EQ(Memory::digest("abc"), glib("abc"));
    QList<QByteArray> inputs;
    // SHA-256 works in blocks of 64 bytes and appends at least 9 bytes of padding. A 55-byte input
    // therefore still fits one block and 56 bytes need a second; 119 and 120 are the same edge one
    // block later.
    for (const int length : {0, 1, 55, 56, 57, 63, 64, 65, 119, 120, 127, 128, 129, 1000, 65537}) {
        QByteArray bytes(length, Qt::Uninitialized);
        // The length is part of the formula, so a shorter input is not simply the beginning of a
        // longer one.
        for (int i = 0; i < length; ++i) bytes[i] = char((i * 131 + length) & 0xff);
        inputs.append(bytes);
    }
    const QByteArray png = encodedImage(1920, 1080, Encoding::Png, 0, true);
    ASSERT_GT(png.size(), 1'000'000);
    inputs.append(png);
    for (const QByteArray& bytes : inputs)
        EXPECT_EQ(Memory::digest(bytes).toHex(), glib(bytes).toHex()) << bytes.size() << " bytes";

    // The row of the picture, saved as a capture saves it, is found under GLib's digest.
    ASSERT_EQ(memory->commit(png, kImageItem, QStringLiteral("Ảnh PNG"), kPng,
                             QStringLiteral("GIMP"), kQuickWaitMs),
              Commit::Stored);
    // X'...' is SQLite's blob literal, so the stored digest is compared as bytes and not as text.
    const QByteArray sql = "SELECT count(*) FROM clip WHERE digest=X'" + glib(png).toHex() + "'";
    EXPECT_EQ(memory->number(sql.constData()), 1);
}

// A capture commits a picture on its header alone; the icon is written later, once, and a
// picture found undecodable by then is taken out again.
TEST_F(MemoryTest, APictureIsCommittedWithoutItsIconWhichIsWrittenOnce) {
    const QByteArray png = encodedImage(300, 200, Encoding::Png, 0, true);
    ASSERT_EQ(memory->commit(png, kImageItem, QStringLiteral("Ảnh"), kPng, QString(), 50),
              Commit::Stored);
    const qint64 id = memory->lastSaved();
    // An empty array and not nullopt: the row exists and just has no icon yet.
    EXPECT_EQ(memory->load(id, true), QByteArray()) << "no icon yet";
    // No such row, so nothing was removed and the answer is false.
    EXPECT_FALSE(memory->dropUndecodable(999));

    const QByteArray icon = iconPNG(png);
    ASSERT_FALSE(icon.isEmpty());
    EXPECT_TRUE(memory->setIcon(id, icon));
    EXPECT_EQ(memory->load(id, true), icon);
    // Succeeds but changes nothing, as the next check shows. A true result therefore does not mean
    // that this icon was stored.
    EXPECT_TRUE(memory->setIcon(id, iconPNG(encodedImage(20, 20, Encoding::Png))));
    EXPECT_EQ(memory->load(id, true), icon) << "the first icon stays";
    EXPECT_FALSE(memory->dropUndecodable(id)) << "a picture with its icon is sound";
    // Saved again, the picture keeps its row and its icon.
    ASSERT_EQ(memory->commit(png, kImageItem, QStringLiteral("Ảnh"), kPng, QString(), 50),
              Commit::Stored);
    // A commit of known bytes reports the id of the row it renewed, so the caller can go on to ask
    // for its icon.
    EXPECT_EQ(memory->lastSaved(), id);
    EXPECT_EQ(memory->load(id, true), icon);

    // The first half still contains the complete header, which is all a commit looks at.
    const QByteArray damaged = png.left(png.size() / 2);
    ASSERT_EQ(memory->commit(damaged, kImageItem, QStringLiteral("Ảnh"), kPng, QString(), 50),
              Commit::Stored);
    const qint64 broken = memory->lastSaved();
    // Possible because this row has no icon; the sound picture above, which has one, was left
    // alone.
    EXPECT_TRUE(memory->dropUndecodable(broken));
    EXPECT_EQ(memory->load(broken, false), std::nullopt);
    // A single byte has no picture header, so this is refused at once, where the damaged picture
    // was stored first and dropped later.
    EXPECT_EQ(memory->commit("x", kImageItem, QStringLiteral("Ảnh"), kPng, QString(), 50),
              Commit::Refused);
    EXPECT_EQ(memory->number("SELECT count(*) FROM clip"), 1);
}

// A commit that meets another connection's lock gives up after its own short wait with nothing
// written; a second connection of the store's own sees the same history.
TEST_F(MemoryTest, ACommitMeetingALockIsBusyAndWritesNothing) {
    // A second connection to ":memory:" would open a separate, empty database, so there is none to
    // give.
    EXPECT_EQ(Memory::initAt(QStringLiteral(":memory:"))->another(), nullptr);
    const std::unique_ptr<Memory> second = memory->another();
    ASSERT_TRUE(second);
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(path().toUtf8().constData(), &other), SQLITE_OK);
    // IMMEDIATE keeps out other writers; EXCLUSIVE, outside WAL mode, keeps out readers as well.
    // The commit may thus meet the lock at different steps and must answer Busy in both cases.
    for (const char* hold : {"BEGIN IMMEDIATE", "BEGIN EXCLUSIVE"}) {
        ASSERT_EQ(sqlite3_exec(other, hold, nullptr, nullptr, nullptr), SQLITE_OK) << hold;
        EXPECT_EQ(memory->commit("held", kTextItem, QStringLiteral("held"), kText, QString(), 20),
                  Commit::Busy)
            << hold;
        // No id is reported for a commit that wrote nothing.
        EXPECT_EQ(memory->lastSaved(), 0);
        // Lets go of the lock, since the next round's BEGIN would fail inside an open transaction.
        ASSERT_EQ(sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr), SQLITE_OK);
    }
    sqlite3_close(other);
    EXPECT_EQ(memory->number("SELECT count(*) FROM clip"), 0);
    EXPECT_EQ(second->commit("held", kTextItem, QStringLiteral("held"), kText, QString(), 20),
              Commit::Stored);
    // Written through the second connection and read through the first.
    EXPECT_EQ(memory->number("SELECT count(*) FROM clip WHERE name='held'"), 1);
}

TEST_F(MemoryTest, AReadOnlyHistoryIsMadeWritableOrNotOpened) {
    saveText(QStringLiteral("kept"));
    memory.reset();
    const QByteArray folder = dir.path().toUtf8();
    const QByteArray file = path().toUtf8();
    // The folder must belong to the test user as well, because SQLite creates its journal file
    // beside the database.
    ASSERT_EQ(chown(folder.constData(), testUser(), testUser()), 0);
    ASSERT_EQ(chown(file.constData(), testUser(), testUser()), 0);

    // The user's own file left read-only: writable again, and saves work.
    EXPECT_TRUE(runAsTestUser([&] {
        struct stat info {};
        // Runs as the file's owner, who may change the mode back; initAt() relies on that to make
        // the file writable.
        if (chmod(file.constData(), 0400) != 0) return false;
        const std::unique_ptr<Memory> store = Memory::initAt(path());
        // Two items: "kept" from before and the one just saved. The mode must end as 0600, private
        // as well as writable.
        return store && store->save("new", kTextItem, QStringLiteral("new"), kText, QString()) &&
               store->number("SELECT count(*) FROM clip") == 2 &&
               stat(file.constData(), &info) == 0 && (info.st_mode & 0777) == 0600;
    }));

    // A file the user may read but neither write nor change the mode of.
    if (geteuid() == 0) {
        // Giving the file to root takes root, hence the condition. The test user can then read it,
        // but the change of mode fails and no store is opened.
        ASSERT_EQ(chown(file.constData(), 0, 0), 0);
        ASSERT_EQ(chmod(file.constData(), 0644), 0);
        EXPECT_TRUE(runAsTestUser([&] { return Memory::initAt(path()) == nullptr; }));
    }
}

// Another program (a backup tool, the user's sqlite3) holding the file's write lock for a
// moment does not make a save fail.
TEST_F(MemoryTest, ASaveWaitsForAShortLockOfAnotherConnection) {
    // Holds the save back until the other connection has its lock. Otherwise the save could finish
    // first and the wait would go untested.
    std::promise<bool> locked;
    std::thread holder([&] {
        sqlite3* other = nullptr;
        sqlite3_open(path().toUtf8().constData(), &other);
        const bool holding =
            sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) == SQLITE_OK;
        // Set on failure too, or the main thread would wait for it without end.
        locked.set_value(holding);
        if (holding) {
            // The save starts while this lock is held and must wait it out. A commit() with a
            // short wait would answer Busy instead.
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr);
        }
        sqlite3_close(other);
    });
    EXPECT_TRUE(locked.get_future().get());
    EXPECT_TRUE(memory->save("busy", kTextItem, QStringLiteral("busy"), kText, QString()));
    // Needed before the test returns, as destroying a thread that was not joined ends the program.
    holder.join();
    EXPECT_EQ(memory->number("SELECT count(*) FROM clip WHERE name='busy'"), 1);
}

TEST_F(MemoryTest, RefusesAForeignOrCorruptFileWithoutTouchingIt) {
    saveText(QStringLiteral("something"));
    memory.reset();
    // A real database supplies the bytes for the damaged variants below, so that these differ from
    // a good file just where they were changed.
    QFile real(path());
    ASSERT_TRUE(real.open(QIODevice::ReadOnly));
    const QByteArray database = real.readAll();
    real.close();
    ASSERT_GT(database.size(), 4096);

    QByteArray garbledSchema = database;  // valid header, unreadable schema page
    // The first 100 bytes are SQLite's file header and stay intact. The rest of the first page,
    // which holds the schema, is overwritten.
    for (qsizetype i = 100; i < 4096; ++i) garbledSchema[i] = char(0xA5);
    struct Case {
        const char* name;
        QByteArray bytes;
    };
    // The rows fail at different depths: no SQLite signature, a signature with no usable header
    // behind it, a good header with a broken schema, and a file shorter than the header.
    const Case cases[] = {
        {"text file", QByteArray("Ghi chú: not a database at all\n").repeated(50)},
        {"header then garbage", QByteArray("SQLite format 3", 16) + QByteArray(8000, '\x07')},
        {"garbled schema page", garbledSchema},
        {"truncated database", database.left(50)},
    };
    for (const Case& c : cases) {
        const QString file = dir.filePath(QStringLiteral("bad.sqlite"));
        QFile out(file);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        out.write(c.bytes);
        out.close();
        EXPECT_EQ(Memory::initAt(file), nullptr) << c.name;
        QFile in(file);
        ASSERT_TRUE(in.open(QIODevice::ReadOnly)) << c.name;
        // The bytes must be unchanged after the refusal, and no journal may be left beside the
        // file: it may belong to another program.
        EXPECT_EQ(in.readAll(), c.bytes) << c.name;
        EXPECT_FALSE(QFile::exists(file + QStringLiteral("-journal"))) << c.name;
    }
}

TEST_F(MemoryTest, PurgesExpiredUnpinnedItemsWhenOpened) {
    const qint64 old = saveText(QStringLiteral("old"));
    const qint64 pinned = saveText(QStringLiteral("old but pinned"));
    const qint64 fresh = saveText(QStringLiteral("fresh"));
    ASSERT_TRUE(memory->change(kTogglePinSql, pinned));
    // 90000 seconds is past the one-day limit of 86400. The ids are written into the statement,
    // which the two ASSERTs below confirm.
    ASSERT_TRUE(memory->exec("UPDATE clip SET created=unixepoch()-90000 WHERE id IN (1,2)"));
    ASSERT_EQ(old, 1);
    ASSERT_EQ(pinned, 2);
    // The new store opens before the assignment closes the old one. Opening does the purge: the
    // count that follows reads the table directly, without find(), which would hide expired rows
    // anyway.
    memory = Memory::initAt(path());
    ASSERT_NE(memory, nullptr);
    EXPECT_EQ(memory->number("SELECT count(*) FROM clip"), 2);
    EXPECT_EQ(memory->number("SELECT count(*) FROM clip WHERE id=1"), 0);
    // The pinned item comes first although it is the oldest.
    EXPECT_EQ(ids(memory->find(QString(), kAllItems)), (QList<qint64>{pinned, fresh}));
}

TEST_F(MemoryTest, EnforcesDataLimitsAtTheirBoundaries) {
    QByteArray jpeg = encodedImage(64, 48, Encoding::Jpeg, 0, true);
    ASSERT_FALSE(jpeg.isEmpty());
    // Lets a real picture reach an exact byte count while it still decodes.
    auto padded = [&jpeg](qint64 size) {  // bytes after the end marker are ignored
        return jpeg + QByteArray(size - jpeg.size(), '\0');
    };
    struct Case {
        const char* name;
        QByteArray data;
        int kind;
        QString title;
        bool stored;
    };
    // Both limits include their last byte: 8388608 is 8 MiB for text and files, 16777216 is 16 MiB
    // for pictures. The accepted rows add up to 25,165,825 bytes, below the total of 33,554,432,
    // so no row evicts an earlier one and the count grows by exactly one.
    const Case cases[] = {
        {"text at 8 MiB", QByteArray(8388608, 'a'), kTextItem, QStringLiteral("a"), true},
        {"text over 8 MiB", QByteArray(8388609, 'b'), kTextItem, QStringLiteral("b"), false},
        {"files over 8 MiB", QByteArray(8388609, 'c'), kFilesItem, QStringLiteral("c"), false},
        {"one byte", QByteArray("d"), kLinkItem, QStringLiteral("d"), true},
        {"no data", QByteArray(), kTextItem, QStringLiteral("e"), false},
        {"no title", QByteArray("f"), kTextItem, QString(), false},
        {"image at 16 MiB", padded(16777216), kImageItem, QStringLiteral("g"), true},
        {"image over 16 MiB", padded(16777217), kImageItem, QStringLiteral("h"), false},
        {"image that does not decode", QByteArray(100, 'i'), kImageItem, QStringLiteral("i"),
         false},
        {"image over 40 million pixels", declaredPng(10000, 4001), kImageItem, QStringLiteral("j"),
         false},
    };
    for (const Case& c : cases) {
        const qint64 before = memory->number("SELECT count(*) FROM clip");
        // Unlike commit(), save() does not take a picture whose icon cannot be made.
        EXPECT_EQ(memory->save(c.data, c.kind, c.title, kText, QStringLiteral("src")), c.stored)
            << c.name;
        EXPECT_EQ(memory->number("SELECT count(*) FROM clip"), before + (c.stored ? 1 : 0))
            << c.name;
    }
    // Limits count the data that is kept: the text item alone is 8 MiB.
    EXPECT_EQ(memory->number("SELECT size FROM clip WHERE name='a'"), 8388608);
}

TEST_F(MemoryTest, ListTitleIsOneLineOfTwoHundredUnitsWhileSearchSeesMore) {
    // The carriage return, the line feed and U+2028 each become one blank, so the list shows two
    // blanks after "một". The last word lies beyond 200 units and can be found through the search
    // text alone.
    const QString title =
        QStringLiteral("dòng một\r\ndòng hai\u2028") + QString(300, u'x') + QStringLiteral(" cuối");
    ASSERT_TRUE(memory->save(bytesOf(title), kTextItem, title, kText, QStringLiteral("Kate")));
    const QList<ItemRow> rows = memory->find(QStringLiteral("cuoi"), kAllItems);
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0].title.size(), 200);
    EXPECT_TRUE(rows[0].title.startsWith(QStringLiteral("dòng một  dòng hai x")));
    EXPECT_EQ(rows[0].source, QStringLiteral("Kate"));
    // The size counts the bytes of the data, not of the shortened title.
    EXPECT_EQ(rows[0].size, bytesOf(title).size());
    EXPECT_FALSE(rows[0].change.has_value());

    // The search text stops at 8192 units of the title.
    const QString longTitle = QString(8192, u'y') + QStringLiteral("hidden");
    ASSERT_TRUE(memory->save(bytesOf(longTitle), kTextItem, longTitle, kText, QString()));
    // The word starts at unit 8192, just past the end of the search text, while the run of "y"
    // before it is found.
    EXPECT_TRUE(memory->find(QStringLiteral("hidden"), kAllItems).isEmpty());
    EXPECT_EQ(memory->find(QStringLiteral("yyyy"), kAllItems).size(), 1);
}

TEST_F(MemoryTest, TextBeginningWithAZeroIsStoredWholeAndFound) {
    // Text handed to SQLite as a C string would end at this first character and store an empty
    // title.
    const QString text = QString(QChar(0)) + QStringLiteral("Ghi chú họp sáng");
    ASSERT_TRUE(memory->save(bytesOf(text), kTextItem, text, kText, QStringLiteral("Kate")));
    const QList<ItemRow> rows = memory->find(QStringLiteral("ghi chu hop"), kAllItems);
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0].title, text);
    // SQLite's length() of a text stops at the first zero character; as a blob the bytes are
    // counted in full.
    EXPECT_EQ(memory->number("SELECT length(CAST(name AS BLOB)) FROM clip"), bytesOf(text).size());
}

// The pin toggle and the save share one clock, fractions included, so an item
// unpinned after a save is never listed, or evicted, as older than it.
TEST_F(MemoryTest, PinToggleWritesTheSaveClock) {
    const qint64 toggled = saveText(QStringLiteral("toggled"));
    for (int i = 0; i < 3; ++i) {
        const qint64 saved = saveText(QStringLiteral("saved %1").arg(i));
        // Two toggles pin and unpin the item, and the second leaves it with a new time.
        ASSERT_TRUE(memory->change(kTogglePinSql, toggled));
        ASSERT_TRUE(memory->change(kTogglePinSql, toggled));
        // Compares the stored times with their fractions. If a toggle wrote whole seconds, an item
        // unpinned at 1000.9 would get 1000 and rank below a save made at 1000.5.
        const QString newer = QStringLiteral(
            "SELECT (SELECT created FROM clip WHERE id=%1) >= (SELECT created FROM clip WHERE "
            "id=%2)");
        EXPECT_EQ(memory->number(newer.arg(toggled).arg(saved).toUtf8().constData()), 1) << i;
    }
    EXPECT_EQ(memory->number("SELECT pinned FROM clip WHERE name='toggled'"), 0);
}

TEST_F(MemoryTest, SavingTheSameBytesRenewsTimeSourceAndSearchOnly) {
    const QByteArray png = encodedImage(120, 40, Encoding::Png, 0, true);
    ASSERT_TRUE(
        memory->save(png, kImageItem, QStringLiteral("Ảnh gốc"), kPng, QStringLiteral("GIMP")));
    const qint64 id = memory->number("SELECT id FROM clip");
    // The pin, the recognised words and the old time give the row something to lose, so that the
    // second save shows what it keeps.
    ASSERT_TRUE(memory->change(kTogglePinSql, id));
    ASSERT_TRUE(memory->indexImage(id, QStringLiteral("Hóa đơn")));
    ASSERT_TRUE(memory->exec("UPDATE clip SET created=1000"));
    saveText(QStringLiteral("another"));

    ASSERT_TRUE(
        memory->save(png, kTextItem, QStringLiteral("Tên khác"), kText, QStringLiteral("Firefox")));
    EXPECT_EQ(memory->number("SELECT count(*) FROM clip"), 2);
    // Found by the new source. Kind, title and pin are still those of the first save, although the
    // second passed another kind, title and format.
    const QList<ItemRow> rows = memory->find(QStringLiteral("firefox"), kAllItems);
    ASSERT_EQ(rows.size(), 1);
    const ItemRow& row = rows[0];
    EXPECT_EQ(row.id, id);
    EXPECT_EQ(row.kind, kImageItem);
    EXPECT_EQ(row.title, QStringLiteral("Ảnh gốc"));
    EXPECT_EQ(row.pin, 1);
    EXPECT_EQ(row.source, QStringLiteral("Firefox"));
    EXPECT_GT(row.time, 1000.0);
    // The search text was replaced, not extended: the old source is no longer found.
    EXPECT_TRUE(memory->find(QStringLiteral("gimp"), kAllItems).isEmpty());
    // The search text is the new save's: source and title as just copied.
    EXPECT_EQ(ids(memory->find(QStringLiteral("ten khac"), kAllItems)), QList<qint64>{id});
    // Recognised words are kept apart from the search text, so the second save leaves them in
    // place.
    EXPECT_EQ(ids(memory->find(QStringLiteral("hoa don"), kAllItems, true)), QList<qint64>{id});
    QString format;
    EXPECT_FALSE(memory->load(id, true, &format)->isEmpty());
    EXPECT_EQ(format, kPng);
}

TEST_F(MemoryTest, EvictsOldestUnpinnedFirstWithTiesByLowerId) {
    for (int i = 1; i <= 120; ++i) saveText(QStringLiteral("item %1").arg(i));
    // Puts all 120 items, the most the history holds, at the same time, so that the id decides who
    // goes first.
    ASSERT_TRUE(memory->exec("UPDATE clip SET created=unixepoch()-100"));
    ASSERT_TRUE(memory->change(kTogglePinSql, 1));  // pinned: never evicted

    const qint64 first = saveText(QStringLiteral("item 121"));
    EXPECT_EQ(memory->number("SELECT count(*) FROM clip"), 120);
    EXPECT_EQ(memory->number("SELECT count(*) FROM clip WHERE id IN (1,3)"), 2);
    // Item 1 is pinned, so among equal times item 2 has the lowest id and makes room for the
    // 121st.
    EXPECT_EQ(memory->number("SELECT count(*) FROM clip WHERE id=2"), 0);

    // An older item goes before every tie.
    ASSERT_TRUE(memory->exec("UPDATE clip SET created=unixepoch()-200 WHERE id=50"));
    const qint64 second = saveText(QStringLiteral("item 122"));
    // Item 50 is now older than the rest and goes before item 3, which has the lower id.
    EXPECT_EQ(memory->number("SELECT count(*) FROM clip WHERE id=50"), 0);
    EXPECT_EQ(memory->number("SELECT count(*) FROM clip WHERE id=3"), 1);
    EXPECT_EQ(memory->number("SELECT count(*) FROM clip"), 120);
    const QList<ItemRow> rows = memory->find(QString(), kAllItems);
    ASSERT_EQ(rows.size(), 120);
    // The list order: the pinned item, then the newest save, then the one before it.
    EXPECT_EQ(rows[0].id, 1);
    EXPECT_EQ(rows[1].id, second);
    EXPECT_EQ(rows[2].id, first);
}

TEST_F(MemoryTest, EvictsBySizeUntilTheTotalFits) {
    for (int i = 0; i < 8; ++i) {
        ASSERT_TRUE(memory->save(QByteArray(4194304, char('a' + i)), kTextItem,
                                 QString(QChar('a' + i)), kText, QString()));
    }
    // 8 * 4194304 = 33554432, so a total equal to the budget is still allowed.
    EXPECT_EQ(memory->number("SELECT sum(size) FROM clip"), 33554432);  // exactly the budget
    EXPECT_EQ(storedIds(), (QList<qint64>{1, 2, 3, 4, 5, 6, 7, 8}));
    ASSERT_TRUE(memory->exec("UPDATE clip SET created=unixepoch()-100"));

    // Two bytes over the budget cost the oldest item, which is a whole 4 MiB.
    ASSERT_TRUE(memory->save(QByteArray(2, 'x'), kTextItem, QStringLiteral("x"), kText, QString()));
    EXPECT_EQ(storedIds(), (QList<qint64>{2, 3, 4, 5, 6, 7, 8, 9}));
    EXPECT_EQ(memory->number("SELECT sum(size) FROM clip"), 7 * 4194304 + 2);

    // One large save evicts as many items as it needs.
    ASSERT_TRUE(
        memory->save(QByteArray(8388608, 'y'), kTextItem, QStringLiteral("y"), kText, QString()));
    // Before this save the total is 29,360,130 bytes and with it 37,748,738. Dropping item 2
    // leaves 33,554,434, still two bytes over the budget, so item 3 goes too.
    EXPECT_EQ(storedIds(), (QList<qint64>{4, 5, 6, 7, 8, 9, 10}));
    EXPECT_EQ(memory->number("SELECT sum(size) FROM clip"), 5 * 4194304 + 2 + 8388608);
}

TEST_F(MemoryTest, SaveThatCannotFitLeavesTheDatabaseUnchanged) {
    // By count: 120 pinned items.
    for (int i = 1; i <= 120; ++i) {
        ASSERT_TRUE(memory->change(kTogglePinSql, saveText(QStringLiteral("pinned %1").arg(i))));
    }
    // The complete contents are kept for comparison, so a changed time or a lost item shows as
    // well as a changed count.
    QStringList before = dump();
    EXPECT_FALSE(memory->save(bytesOf(QStringLiteral("one more")), kTextItem,
                              QStringLiteral("one more"), kText, QString()));
    EXPECT_EQ(dump(), before);
    EXPECT_EQ(memory->number("SELECT count(*) FROM clip"), 120);  // rolled back, not left open
    ASSERT_TRUE(memory->exec("DELETE FROM clip"));

    // By size: three pinned 8 MiB items and an older unpinned one. The new
    // item first evicts the unpinned one, then itself: all of it is undone.
    for (const char* c : {"a", "b", "c", "pinned and small"}) {
        // Titles of one letter get 8 MiB, the last one 16 bytes. Three pinned items and the new
        // one fill the budget exactly, and these 16 pinned bytes are what keeps it from fitting
        // even after the unpinned item is gone.
        const qint64 size = qstrlen(c) == 1 ? 8388608 : 16;
        ASSERT_TRUE(memory->save(QByteArray(size, c[0]), kTextItem, QString::fromLatin1(c), kText,
                                 QString()));
        ASSERT_TRUE(memory->change(kTogglePinSql, memory->number("SELECT max(id) FROM clip")));
    }
    saveText(QStringLiteral("small and unpinned"));
    // Makes the unpinned item older than the new one, so it is evicted first and its return shows
    // the rollback.
    ASSERT_TRUE(memory->exec("UPDATE clip SET created=unixepoch()-100 WHERE pinned=0"));
    before = dump();
    EXPECT_FALSE(
        memory->save(QByteArray(8388608, 'z'), kTextItem, QStringLiteral("z"), kText, QString()));
    // The item evicted on the way must be back, with its old time.
    EXPECT_EQ(dump(), before);
    // An item that fits is still stored afterwards.
    EXPECT_TRUE(
        memory->save(QByteArray(100, 'y'), kTextItem, QStringLiteral("y"), kText, QString()));
}

TEST_F(MemoryTest, HidesExpiredUnpinnedItemsBeforeAnyPurge) {
    const qint64 expired = saveText(QStringLiteral("expired"));
    const qint64 recent = saveText(QStringLiteral("recent"));
    const qint64 pinned = saveText(QStringLiteral("pinned"));
    ASSERT_TRUE(memory->change(kTogglePinSql, pinned));
    // One second past the limit of 86400. The pinned item gets the same age, to show that age does
    // not count for it.
    ASSERT_TRUE(memory->exec(
        "UPDATE clip SET created=unixepoch()-86401 WHERE name IN ('expired','pinned')"));
    ASSERT_TRUE(memory->exec("UPDATE clip SET created=unixepoch()-86000 WHERE name='recent'"));
    EXPECT_EQ(ids(memory->find(QString(), kAllItems)), (QList<qint64>{pinned, recent}));
    EXPECT_TRUE(memory->find(QStringLiteral("expired"), kAllItems).isEmpty());
    // find() leaves the expired item out but does not delete it; the row goes at purge().
    EXPECT_EQ(memory->number("SELECT count(*) FROM clip"), 3);
    EXPECT_TRUE(memory->purge());
    EXPECT_EQ(memory->number("SELECT count(*) FROM clip"), 2);
    EXPECT_EQ(memory->load(expired, false), std::nullopt);
    EXPECT_TRUE(memory->load(recent, false).has_value());
}

TEST_F(MemoryTest, FiltersByKindAndPinInListOrder) {
    const qint64 text = saveText(QStringLiteral("plain text"));
    ASSERT_TRUE(memory->save("https://example.org", kLinkItem,
                             QStringLiteral("https://example.org"), kText, QString()));
    const qint64 link = memory->number("SELECT max(id) FROM clip");
    const qint64 image = saveImage(40, QStringLiteral("Ảnh"));
    ASSERT_TRUE(memory->save("bplist00", kFilesItem, QStringLiteral("a.txt"),
                             QStringLiteral("text/uri-list"), QString()));
    const qint64 files = memory->number("SELECT max(id) FROM clip");
    const qint64 pinnedText = saveText(QStringLiteral("pinned text"));
    // Equal times for the whole list, so that the order by id becomes visible.
    ASSERT_TRUE(memory->exec("UPDATE clip SET created=unixepoch()-50"));
    // The toggle also renews the time, but the pin alone already puts this item first.
    ASSERT_TRUE(memory->change(kTogglePinSql, pinnedText));
    // Makes item 1 newer than items 2 to 4, so time wins over the higher ids. The full list is
    // then 5, 1, 4, 3, 2.
    ASSERT_TRUE(memory->exec("UPDATE clip SET created=unixepoch()-10 WHERE id=1"));

    struct Case {
        qint64 filter;
        QList<qint64> expected;
    };
    const Case cases[] = {
        // Pinned first; then newest; equal times by higher id.
        {0, {pinnedText, text, files, image, link}},
        {1, {pinnedText, text}},
        {2, {link}},
        {3, {image}},
        {4, {files}},
        {5, {pinnedText}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ids(memory->find(QString(), c.filter)), c.expected) << "filter " << c.filter;
    }
    // An unknown filter lists nothing; it does not fall back to the full list.
    EXPECT_TRUE(memory->find(QString(), 6).isEmpty());
}

TEST_F(MemoryTest, SearchIsFoldedAndTreatsEveryTextAsPlainData) {
    const QString titles[] = {
        QStringLiteral("Lịch phát hành tháng này"),
        QStringLiteral("ĐƯỜNG Phố cổ"),
        QStringLiteral("hello world"),
        QStringLiteral("x'); DROP TABLE clip; --"),
        QStringLiteral("50% off_sale \"quoted\""),
    };
    QList<qint64> id;
    // The shared source lets one query, "trinh duyet", match the five items.
    for (const QString& title : titles) id.append(saveText(title, QStringLiteral("Trình duyệt")));
    struct Case {
        QString query;
        QList<qint64> expected;
    };
    // Folding removes case and accents and also turns "đ" into "d", which Unicode decomposition
    // alone does not do. The rows with "%" and "_" would match more if these acted as LIKE
    // wildcards, and the one with SQL in it must be found as text.
    const Case cases[] = {
        {QStringLiteral("lich phat"), {id[0]}},
        {QStringLiteral("LỊCH PHÁT"), {id[0]}},
        {QStringLiteral("duong pho"), {id[1]}},
        {QStringLiteral("đường"), {id[1]}},
        {QStringLiteral("HELLO"), {id[2]}},
        {QStringLiteral("phat lich"), {id[0]}},
        {QStringLiteral("phat lich x"), {}},
        {QStringLiteral("'); DROP TABLE clip; --"), {id[3]}},
        {QStringLiteral("%"), {id[4]}},
        {QStringLiteral("off_sale"), {id[4]}},
        {QStringLiteral("\"quoted\""), {id[4]}},
        {QStringLiteral("trinh duyet"), {id[4], id[3], id[2], id[1], id[0]}},
    };
    // Equal times, so results come with the higher id first.
    ASSERT_TRUE(memory->exec("UPDATE clip SET created=unixepoch()-5"));
    for (const Case& c : cases) {
        EXPECT_EQ(ids(memory->find(c.query, kAllItems)), c.expected) << c.query.toStdString();
    }
    EXPECT_EQ(memory->number("SELECT count(*) FROM clip"), 5);
    // The item with the SQL text is still listed, with its title unchanged.
    EXPECT_EQ(memory->find(QString(), kAllItems)[1].title, titles[3]);
}

// What people type: an input method leaves the space that commits the last word, words come
// in another order or with other punctuation between them, and addresses join words with "_".
TEST_F(MemoryTest, EveryWordOfTheQueryIsFoundAnywhere) {
    const QString titles[] = {
        QStringLiteral("Sông Hồng, Hà Nội"),
        QStringLiteral("https://vi.wikipedia.org/wiki/Hà_Nội"),
        QStringLiteral("ga_tau  Hải Phòng"),
        QStringLiteral("Lịch phát hành"),
    };
    QList<qint64> id;
    for (const QString& title : titles) id.append(saveText(title, QStringLiteral("Kate")));
    ASSERT_TRUE(memory->exec("UPDATE clip SET created=unixepoch()-5"));
    struct Case {
        QString query;
        QList<qint64> expected;
    };
    // Equal times put the highest id first. A query of blanks alone has no words and lists
    // everything.
    const QList<qint64> all = {id[3], id[2], id[1], id[0]};
    // Blanks, commas and "_" separate words, and the order of the words does not matter. "ha noi
    // pho" finds nothing although "Hải Phòng" contains both "ha" and "pho", because "noi" is
    // missing there: a single item must contain all the words.
    const Case cases[] = {
        {QStringLiteral("song hong "), {id[0]}},
        {QStringLiteral("  song   hong"), {id[0]}},
        {QStringLiteral("hong song"), {id[0]}},
        {QStringLiteral("song hong, ha"), {id[0]}},
        {QStringLiteral("ha noi"), {id[1], id[0]}},
        {QStringLiteral("ha_noi "), {id[1], id[0]}},
        {QStringLiteral("Hà Nội wiki"), {id[1]}},
        {QStringLiteral("ga tau hai"), {id[2]}},
        {QStringLiteral("ga_tau"), {id[2]}},
        {QStringLiteral("ha noi pho"), {}},
        {QStringLiteral("   "), all},
        {QStringLiteral("\t kate \u00A0"), all},
        {QStringLiteral("lich phat"), {id[3]}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ids(memory->find(c.query, kAllItems)), c.expected) << c.query.toStdString();
}

TEST_F(MemoryTest, RecognisedWordsFindImagesOnlyWithTheFlag) {
    const qint64 older = saveImage(50, QStringLiteral("Ảnh một"));
    const qint64 newer = saveImage(60, QStringLiteral("Ảnh hai"));
    const qint64 text = saveText(QStringLiteral("không phải ảnh"));
    ASSERT_TRUE(memory->exec("UPDATE clip SET created=unixepoch()-100 WHERE id=1"));
    // Pictures without recognised words are offered newest first.
    EXPECT_EQ(memory->nextImage(), newer);

    ASSERT_TRUE(memory->indexImage(newer, QStringLiteral("HÓA ĐƠN Điện tử")));
    EXPECT_EQ(memory->nextImage(), older);
    // Empty words are stored as a row too. Without it the picture would be offered for reading
    // again and again.
    ASSERT_TRUE(memory->indexImage(older, QString()));  // nothing read: still done
    EXPECT_EQ(memory->nextImage(), -1);
    // True here means there was no error, not that words were stored: the count below stays at the
    // two pictures. A reader may finish after its picture was deleted, so a missing id must not be
    // a failure.
    EXPECT_TRUE(memory->indexImage(text, QStringLiteral("hoa don")));  // not an image
    EXPECT_TRUE(memory->indexImage(999, QStringLiteral("hoa don")));   // gone
    EXPECT_EQ(memory->number("SELECT count(*) FROM ocr"), 2);

    // Leaving the flag out is the same as passing false.
    EXPECT_TRUE(memory->find(QStringLiteral("hoa don"), kAllItems).isEmpty());
    EXPECT_TRUE(memory->find(QStringLiteral("hoa don"), kAllItems, false).isEmpty());
    EXPECT_EQ(ids(memory->find(QStringLiteral("hoa don"), kAllItems, true)), QList<qint64>{newer});
    EXPECT_EQ(ids(memory->find(QStringLiteral("dien tu"), kImageItem, true)), QList<qint64>{newer});
    // The kind filter still applies to a match in the recognised words.
    EXPECT_TRUE(memory->find(QStringLiteral("hoa don"), kTextItem, true).isEmpty());

    // Deleting the image deletes its words.
    ASSERT_TRUE(memory->change(kDeleteItemSql, newer));
    EXPECT_EQ(memory->number("SELECT count(*) FROM ocr"), 1);
    EXPECT_EQ(memory->number("SELECT count(*) FROM ocr WHERE id=2"), 0);
    // Forgetting the words leaves the picture itself in place and makes it due for reading again.
    EXPECT_TRUE(memory->exec(kForgetWordsSql));
    EXPECT_EQ(memory->nextImage(), older);
}

TEST_F(MemoryTest, LoadsDataOrIconWithItsFormat) {
    const qint64 text = saveText(QStringLiteral("nội dung"));
    const qint64 image = saveImage(200, QStringLiteral("Ảnh"));

    QString format;
    const std::optional<QByteArray> noIcon = memory->load(text, true, &format);
    ASSERT_TRUE(noIcon.has_value());
    // The item exists but has no icon, so the result holds an empty array. nullopt is kept for ids
    // that are not there.
    EXPECT_TRUE(noIcon->isEmpty());
    EXPECT_EQ(format, kText);
    EXPECT_EQ(memory->load(text, false), bytesOf(QStringLiteral("nội dung")));

    const std::optional<QByteArray> icon = memory->load(image, true, &format);
    ASSERT_TRUE(icon.has_value());
    EXPECT_EQ(format, kPng);
    QImage decoded;
    ASSERT_TRUE(decoded.loadFromData(*icon, "PNG"));
    // 200 × 20 shrinks by 80 / 200 to 80 × 8.
    EXPECT_EQ(decoded.size(), QSize(80, 8));
    EXPECT_EQ(memory->load(image, false)->size(),
              memory->number("SELECT size FROM clip WHERE k=3"));

    // Formats are data too.
    const QString odd = QStringLiteral("x'); DROP TABLE clip; -- \"ĐƯỜNG\"");
    // The quote in this format would break a statement built by joining text; it must come back
    // character for character.
    ASSERT_TRUE(memory->save("odd", kTextItem, QStringLiteral("odd"), odd, QString()));
    ASSERT_TRUE(memory->load(memory->number("SELECT max(id) FROM clip"), false, &format));
    EXPECT_EQ(format, odd);

    EXPECT_FALSE(memory->load(999, true, &format).has_value());
    EXPECT_FALSE(memory->load(999, false).has_value());
}

TEST_F(MemoryTest, SingleStatementsReportFailureAsValues) {
    // -1 stands for a failed statement as well as for a query without a row, so a caller cannot
    // tell the two apart.
    EXPECT_EQ(memory->number("not sql"), -1);
    EXPECT_EQ(memory->number("SELECT 7 WHERE 0"), -1);
    // One more than 32 bits can hold, so the result must travel as 64 bits.
    EXPECT_EQ(memory->number("SELECT 4294967296"), 4294967296);
    EXPECT_FALSE(memory->exec("DELETE FROM nowhere"));
    EXPECT_FALSE(memory->change("UPDATE nowhere SET x=1 WHERE id=?", 1));

    const qint64 id = saveText(QStringLiteral("pin me"));
    // An old time with a fraction, so the renewal by the toggle is plain to see below.
    ASSERT_TRUE(memory->exec("UPDATE clip SET created=1000.5"));
    EXPECT_TRUE(memory->change(kTogglePinSql, id));
    EXPECT_EQ(memory->number("SELECT pinned FROM clip"), 1);
    EXPECT_GT(memory->number("SELECT created FROM clip"), 1000);
    EXPECT_TRUE(memory->change(kTogglePinSql, id));
    EXPECT_EQ(memory->number("SELECT pinned FROM clip"), 0);

    saveText(QStringLiteral("another"));
    ASSERT_TRUE(memory->change(kTogglePinSql, id));
    // Clearing the history spares pinned items.
    EXPECT_TRUE(memory->exec(kClearHistorySql));
    EXPECT_EQ(ids(memory->find(QString(), kAllItems)), QList<qint64>{id});
}

}  // namespace
