// SPDX-License-Identifier: GPL-3.0-or-later
// A save finished after its row is committed: the picture's icon made off the main thread and
// written to the row later, a picture that turns out not to decode taken out again, and a save
// that meets a history held by another connection tried again off the main thread until it
// lands or its content leaves the clipboard, its outcome told once.
#include <gtest/gtest.h>

#include <sqlite3.h>

#include <QDir>
#include <QDeadlineTimer>
#include <QThreadPool>

#include "capture/held_saves.h"
#include "fake/fake_platform.h"
#include "store/image.h"
#include "store/vips_fixtures.h"

namespace {

const RunningApplication kEditor{310, QStringLiteral("org.gnome.TextEditor"),
                                 QStringLiteral("Trình soạn thảo")};

class PictureSaveTest : public ::testing::Test {
  protected:
    void SetUp() override {
        fake.workspace.setFrontmost(kEditor);
        ASSERT_TRUE(tarnel.ready());
    }
    void TearDown() override {
        if (holder) sqlite3_close(holder);
    }

    void copy(const char* type, const QByteArray& bytes) {
        fake.pasteboards.fakeGeneral().setItem({{QString::fromLatin1(type), bytes}});
    }
    QString file() {
        return QDir(fake.paths.applicationSupport())
            .filePath(QStringLiteral("TarnelNative/memory.sqlite"));
    }
    // One integer read on a connection of the test's own, which sees past the controller.
    qint64 count(const char* sql) {
        sqlite3* db = holder;
        if (!db && sqlite3_open_v2(file().toUtf8().constData(), &db, SQLITE_OPEN_READONLY,
                                   nullptr) != SQLITE_OK)
            return -1;
        sqlite3_stmt* stmt = nullptr;
        qint64 value = -1;
        if (sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr) == SQLITE_OK &&
            sqlite3_step(stmt) == SQLITE_ROW)
            value = sqlite3_column_int64(stmt, 0);
        sqlite3_finalize(stmt);
        if (db != holder) sqlite3_close(db);
        return value;
    }
    // Another process's hold on the history: an exclusive transaction on its own connection.
    void holdHistory() {
        ASSERT_EQ(sqlite3_open_v2(file().toUtf8().constData(), &holder, SQLITE_OPEN_READWRITE,
                                  nullptr),
                  SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(holder, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
    }
    void releaseHistory() {
        ASSERT_EQ(sqlite3_exec(holder, "COMMIT", nullptr, nullptr, nullptr), SQLITE_OK);
    }
    // Lets background work hand its results over until `done`, ten seconds at most.
    bool settle(const std::function<bool()>& done) {
        const QDeadlineTimer deadline(10'000);
        while (!done()) {
            if (deadline.hasExpired()) return false;
            QThreadPool::globalInstance()->waitForDone(20);
            fake.timers.runPending();
        }
        return true;
    }
    int attempts() { return tarnel.saving.held ? tarnel.saving.held->attempts() : 0; }

    FakePlatform fake;
    Tarnel tarnel{fake.services()};
    sqlite3* holder = nullptr;
};

TEST_F(PictureSaveTest, ThePictureIsListedFirstAndItsIconLandsAfterwards) {
    const QByteArray png = encodedImage(1920, 1080, Encoding::Png, 0, true);
    ASSERT_FALSE(png.isEmpty());
    tarnel.show();
    copy(NSPasteboardTypePNG, png);
    tarnel.saveNow();

    ASSERT_EQ(tarnel.listed.rows.size(), 1);
    const ItemRow row = tarnel.listed.rows.first();
    EXPECT_EQ(row.kind, kImageItem);
    EXPECT_EQ(count("SELECT count(*) FROM clip WHERE icon IS NULL"), 1) << "no icon yet";
    EXPECT_TRUE(tarnel.tiny(row).isNull()) << "the row draws its kind's symbol";

    ASSERT_TRUE(settle([&] { return tarnel.saving.icons.isEmpty(); }));
    EXPECT_EQ(count("SELECT count(*) FROM clip WHERE icon IS NOT NULL"), 1);
    const QImage icon = tarnel.tiny(row);
    ASSERT_FALSE(icon.isNull()) << "the row draws the icon that landed";
    EXPECT_EQ(icon.size(), QSize(80, 45));
    EXPECT_TRUE(fake.notifications.shown.isEmpty());
}

TEST_F(PictureSaveTest, APictureDamagedAfterItsHeaderLeavesTheHistoryAndTheUserIsTold) {
    const QByteArray whole = encodedImage(640, 480, Encoding::Png, 0, true);
    const QByteArray damaged = whole.left(whole.size() / 2);
    ASSERT_TRUE(imageHeaderFits(damaged));
    copy(NSPasteboardTypePNG, damaged);
    tarnel.saveNow();
    EXPECT_EQ(count("SELECT count(*) FROM clip"), 1) << "committed on its sound header";

    ASSERT_TRUE(settle([&] { return tarnel.saving.icons.isEmpty(); }));
    EXPECT_EQ(count("SELECT count(*) FROM clip"), 0);
    EXPECT_EQ(fake.notifications.shown,
              QStringList{QStringLiteral("Ảnh bị hỏng, không đọc được · đã bỏ khỏi lịch sử")});
}

TEST_F(PictureSaveTest, ASaveThatMeetsABusyHistoryLandsOnceWhenItIsFree) {
    holdHistory();
    const int flashes = fake.statusItem.imageChanges_;
    copy(NSPasteboardTypeString, "Biên bản họp ngày thứ Hai");
    tarnel.saveNow();
    EXPECT_EQ(fake.statusItem.imageChanges_, flashes) << "nothing is told while it is held";

    // Tried again and again, each time waiting for the lock longer than the main thread may,
    // and past the half second a statement waits.
    ASSERT_TRUE(settle([&] { return attempts() >= 3; }));
    EXPECT_EQ(count("SELECT count(*) FROM clip"), 0);
    EXPECT_EQ(fake.statusItem.imageChanges_, flashes);
    releaseHistory();

    ASSERT_TRUE(settle([&] { return tarnel.saving.waiting.isEmpty(); }));
    EXPECT_EQ(count("SELECT count(*) FROM clip"), 1);
    EXPECT_EQ(count("SELECT count(*) FROM clip WHERE name='Biên bản họp ngày thứ Hai'"), 1);
    EXPECT_EQ(fake.statusItem.imageChanges_, flashes + 1) << "the success is told once";
    EXPECT_EQ(fake.statusItem.toolTip_, "Đã lưu trên máy");
    EXPECT_EQ(tarnel.live.lastChange, fake.pasteboards.fakeGeneral().changeCount());
    EXPECT_FALSE(fake.timers.isActive(tarnel.saving.heldWatch));
    fake.timers.advance(1000);
    EXPECT_EQ(count("SELECT count(*) FROM clip"), 1);
    EXPECT_TRUE(fake.notifications.shown.isEmpty());
}

TEST_F(PictureSaveTest, AHeldPictureGetsItsIconOnceItLands) {
    holdHistory();
    copy(NSPasteboardTypePNG, encodedImage(320, 240, Encoding::Png, 0, true));
    tarnel.saveNow();
    ASSERT_TRUE(settle([&] { return attempts() >= 1; }));
    releaseHistory();
    ASSERT_TRUE(settle([&] {
        return tarnel.saving.waiting.isEmpty() && tarnel.saving.icons.isEmpty();
    }));
    EXPECT_EQ(count("SELECT count(*) FROM clip WHERE k=3 AND icon IS NOT NULL"), 1);
}

TEST_F(PictureSaveTest, AHeldSaveStopsWhenItsContentLeavesTheClipboardAndSaysSoOnce) {
    holdHistory();
    copy(NSPasteboardTypeString, "Nội dung cũ");
    tarnel.saveNow();
    ASSERT_TRUE(settle([&] { return attempts() >= 1; }));

    copy(NSPasteboardTypeString, "Nội dung mới");
    fake.timers.advance(250);  // the held contents are checked against the clipboard
    ASSERT_TRUE(settle([&] { return tarnel.saving.waiting.isEmpty(); }));
    const int tries = attempts();
    EXPECT_EQ(fake.notifications.shown,
              QStringList{QStringLiteral("Chưa lưu được · clipboard đã đổi khi bộ nhớ còn bận")});

    releaseHistory();
    fake.timers.advance(1000);
    QThreadPool::globalInstance()->waitForDone();
    EXPECT_EQ(count("SELECT count(*) FROM clip"), 0) << "never written afterwards";
    EXPECT_EQ(attempts(), tries);
    EXPECT_EQ(fake.notifications.shown.size(), 1);
}

}  // namespace
