// SPDX-License-Identifier: GPL-3.0-or-later
// The history file is the user's data: a file the store cannot use is left exactly as it
// was, and a save that cannot be written (the disk is full) fails without losing what was
// saved before.
#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "store/memory.h"

namespace {

QByteArray readAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void writeAll(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_EQ(file.write(bytes), bytes.size());
}

// A database made by another program.
void makeDatabase(const QString& path, const char* sql) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.toUtf8().constData(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);
}

qint64 rows(Memory& store) {
    return store.number("SELECT count(*) FROM clip");
}

bool save(Memory& store, const QByteArray& text) {
    return store.save(text, kTextItem, QString::fromUtf8(text.left(40)), "public.utf8-plain-text",
                      QStringLiteral("Kiểm thử"));
}

struct ForeignFile {
    const char* name;
    const char* sql;       // a database's content; nullptr for plain bytes
    const char* bytes;
};

const ForeignFile kForeignFiles[] = {
    {"text", nullptr, "Ghi chú của tôi, không phải cơ sở dữ liệu.\n"},
    {"truncated header", nullptr, "SQLite format 3\0\x10\0\x01\x01"},
    {"another program's table", "CREATE TABLE notes(body TEXT); INSERT INTO notes VALUES('x');",
     nullptr},
    {"a clip table of another shape", "CREATE TABLE clip(id INTEGER, body TEXT);", nullptr},
};

}  // namespace

TEST(HistoryFile, AFileOfAnotherShapeIsRefusedAndKeptByteForByte) {
    for (const ForeignFile& foreign : kForeignFiles) {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("memory.sqlite"));
        if (foreign.sql) {
            makeDatabase(path, foreign.sql);
        } else {
            writeAll(path, QByteArray(foreign.bytes));
        }
        const QByteArray before = readAll(path);
        EXPECT_EQ(Memory::initAt(path), nullptr) << foreign.name;
        EXPECT_EQ(readAll(path), before) << foreign.name;
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files),
                  QStringList{QStringLiteral("memory.sqlite")})
            << foreign.name;
    }
}

// In `folder`: a history saved once, then the folder and the file made read-only. 0 when the
// store refuses the file and leaves it as it was; the step that failed otherwise.
int readOnlyFolderIsRefusedAndKept(const QString& folder) {
    const QString path = QDir(folder).filePath(QStringLiteral("memory.sqlite"));
    {
        auto store = Memory::initAt(path);
        if (!store) return 1;
        if (!save(*store, "đã lưu trước")) return 2;
    }
    const QByteArray before = readAll(path);
    if (chmod(QFile::encodeName(folder).constData(), 0500) != 0) return 3;
    if (chmod(QFile::encodeName(path).constData(), 0400) != 0) return 4;
    const bool refused = Memory::initAt(path) == nullptr;
    struct stat after {};
    const bool modeKept = stat(QFile::encodeName(path).constData(), &after) == 0 &&
                          (after.st_mode & 0777) == 0400;
    chmod(QFile::encodeName(folder).constData(), 0700);
    if (!refused) return 5;
    if (!modeKept) return 6;
    return readAll(path) == before ? 0 : 7;
}

TEST(HistoryFile, AReadOnlyFolderIsRefusedAndKept) {
    if (geteuid() != 0) {
        QTemporaryDir dir;
        EXPECT_EQ(readOnlyFolderIsRefusedAndKept(dir.path()), 0);
        return;
    }
    // The superuser writes into read-only folders: the check runs in a child process as the
    // unprivileged user nobody, in a folder of theirs under /tmp (the test's own temporary
    // folder is closed to them).
    constexpr uid_t kNobody = 65534;
    QTemporaryDir dir(QStringLiteral("/tmp/tarnel-read-only-XXXXXX"));
    ASSERT_TRUE(dir.isValid());
    ASSERT_EQ(chown(QFile::encodeName(dir.path()).constData(), kNobody, kNobody), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        if (setgid(kNobody) != 0 || setuid(kNobody) != 0) _exit(100);
        _exit(readOnlyFolderIsRefusedAndKept(dir.path()));
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

// A file-size limit stands in for a full disk: writing past it fails with EFBIG (the signal
// it would raise is ignored, as a real full disk raises none).
TEST(HistoryFile, ASaveOnAFullDiskFailsAndKeepsTheHistory) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("memory.sqlite"));
    auto store = Memory::initAt(path);
    ASSERT_NE(store, nullptr);
    for (int i = 0; i < 5; ++i) ASSERT_TRUE(save(*store, "mục đã lưu " + QByteArray::number(i)));

    struct rlimit old {};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    const auto oldHandler = signal(SIGXFSZ, SIG_IGN);
    struct stat st {};
    ASSERT_EQ(stat(QFile::encodeName(path).constData(), &st), 0);
    struct rlimit full = old;
    full.rlim_cur = rlim_t(st.st_size) + 4096;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &full), 0);
    const bool saved = save(*store, QByteArray(400000, 'x'));
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &old), 0);
    signal(SIGXFSZ, oldHandler);

    EXPECT_FALSE(saved);
    EXPECT_EQ(rows(*store), 5);
    store.reset();
    auto reopened = Memory::initAt(path);
    ASSERT_NE(reopened, nullptr);
    EXPECT_EQ(rows(*reopened), 5);
    EXPECT_EQ(reopened->number("SELECT count(*) FROM pragma_integrity_check WHERE "
                               "integrity_check='ok'"),
              1);
    EXPECT_TRUE(save(*reopened, "lưu lại được khi đĩa còn chỗ"));
}
