// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <poll.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>
#include <functional>
#include <thread>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "platform/named_pasteboard.h"

namespace {

// Checks a pasteboard kept as folders and files under a runtime folder: pasteboards, then the
// pasteboard's name, then one numbered folder per item with one file per type. The first tests
// cover the mapping from names to paths, which refuses bad names before anything is opened. The
// others write, read and remove through DirectoryPasteboard and look at the disk directly. The
// last ones put links, a FIFO or folders with open modes in the way, and require that data
// elsewhere stays untouched.
TEST(PasteboardName, IsValidatedBeforeAnyPathIsBuilt) {
    struct Case {
        const char* name;
        bool valid;
    } cases[] = {
        {"com.pictavor.app.image.3F2A9C1E-0000-4000-8000-00000000ABCD", true},
        {"a", true},
        {"tên-tiếng-việt", true},
        {"", false},
        {".", false},
        {"..", false},
        {"a/b", false},
        {"/etc", false},
        {"a..b", false},
        {"../x", false},
    };
    for (const Case& c : cases) {
        const QString name = QString::fromUtf8(c.name);
        EXPECT_EQ(isValidPasteboardName(name), c.valid) << c.name;
        // A refused name gives an empty path, so validity and a usable directory always go
        // together in this table.
        EXPECT_EQ(namedPasteboardDirectory("/run/user/1", name).isEmpty(), !c.valid) << c.name;
    }
    EXPECT_FALSE(isValidPasteboardName(QString(201, u'a')));
    // A NUL would end the path early once it is handed to a C call, so the name used would not be
    // the name checked.
    EXPECT_FALSE(isValidPasteboardName(QStringLiteral("a") + QChar(0)));
    // The trailing slash of the runtime folder is not doubled.
    EXPECT_EQ(namedPasteboardDirectory("/run/user/1/", "x"), "/run/user/1/pasteboards/x");
    EXPECT_EQ(namedPasteboardDirectory("", "x"), "");
    // An invalid name gives no object at all, so the pointer must be tested before use.
    EXPECT_EQ(DirectoryPasteboard::open("/run/user/1", "a/../b"), nullptr);
}

TEST(PasteboardName, TypeFileNamesRoundTrip) {
    // The percent sign is escaped as well as the slash. Otherwise the type "a%2Fb" and the type
    // "a/b" would share one file name and could not be told apart when read back.
    struct Case {
        const char* type;
        const char* file;
    } cases[] = {
        {"public.png", "public.png"},
        {"text/uri-list", "text%2Furi-list"},
        {"text/plain;charset=utf-8", "text%2Fplain;charset=utf-8"},
        {"a%2Fb", "a%252Fb"},
        {"../..", "..%2F.."},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(typeFileName(c.type), c.file) << c.type;
        EXPECT_EQ(typeFromFileName(c.file), c.type) << c.file;
    }
    // These cannot name a file inside a folder, so the empty result means the type cannot be
    // stored.
    for (const char* bad : {"", ".", ".."}) EXPECT_EQ(typeFileName(bad), "") << bad;
    // Names no type produces are not types.
    for (const char* bad : {"a%2", "a%41", "a%2fb"}) EXPECT_EQ(typeFromFileName(bad), "") << bad;
}

// Makes a private folder (mode 0700), with its parents.
bool makePrivate(const QString& path) {
    // mkpath also succeeds when the folder exists. Only the last folder gets the private mode, so
    // a parent that must be private needs a call of its own, made first.
    if (!QDir().mkpath(path)) return false;
    return QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

// Gives each test a fresh runtime folder and a board opened in it. Opening creates nothing on
// disk, so a test can still place a link or a folder under the board's name. The board is declared
// after the temporary folder and is therefore destroyed before it.
class DirectoryPasteboardTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(runtime_.isValid());
        board_ = DirectoryPasteboard::open(runtime_.path(), "com.pictavor.app.image.X");
        ASSERT_NE(board_, nullptr);
    }
    QTemporaryDir runtime_;
    std::unique_ptr<DirectoryPasteboard> board_;
};

TEST_F(DirectoryPasteboardTest, MissingPasteboardIsEmptyWithCountZero) {
    // Zero is the count of a pasteboard that does not exist; a written one has another value.
    EXPECT_EQ(board_->changeCount(), 0);
    EXPECT_TRUE(board_->types().isEmpty());
    EXPECT_TRUE(board_->items().isEmpty());
    PasteboardError error = PasteboardError::None;
    EXPECT_FALSE(board_->data(NSPasteboardTypePNG, 100, &error));
    EXPECT_EQ(error, PasteboardError::Missing);
    EXPECT_FALSE(board_->ownsIt());
}

TEST_F(DirectoryPasteboardTest, WritesItemsPrivatelyAndReadsThemBack) {
    const QByteArray png("\x89PNG....", 8);
    ASSERT_TRUE(board_->writeItems({{{NSPasteboardTypePNG, png}, {"text/uri-list", "x"}},
                                    {{"org.nspasteboard.ConcealedType", ""}}}));
    EXPECT_EQ(board_->items(), (QList<QStringList>{{"public.png", "text/uri-list"},
                                                   {"org.nspasteboard.ConcealedType"}}));
    // The limit is inclusive: eight bytes pass with a limit of 8, and a limit of 7 reports
    // TooLarge instead of cutting the data.
    EXPECT_EQ(board_->data(NSPasteboardTypePNG, 8), png);
    PasteboardError error = PasteboardError::None;
    EXPECT_FALSE(board_->data(NSPasteboardTypePNG, 7, &error));
    EXPECT_EQ(error, PasteboardError::TooLarge);
    EXPECT_TRUE(board_->ownsIt());

    // The modes are read with stat from the disk, because they keep other users out: 0700 for the
    // folder and 0600 for the type file.
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(runtime_.path() + "/pasteboards").constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    ASSERT_EQ(::stat(QFile::encodeName(board_->directory() + "/0/public.png").constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST_F(DirectoryPasteboardTest, EveryWriteMovesTheCountAndARefusedWriteKeepsTheOld) {
    ASSERT_TRUE(board_->clearAndWrite({{NSPasteboardTypeString, "một"}}));
    const qint64 first = board_->changeCount();
    EXPECT_NE(first, 0);
    ASSERT_TRUE(board_->clearAndWrite({{NSPasteboardTypeString, "hai"}}));
    const qint64 second = board_->changeCount();
    // Counts are compared for being different only; nothing here promises that a later one is
    // larger.
    EXPECT_NE(second, first);
    EXPECT_EQ(board_->string(NSPasteboardTypeString, 100), QStringLiteral("hai"));
    // A write replaces the whole pasteboard, so there is one item and not two.
    EXPECT_EQ(board_->items().size(), 1);

    // Four refusals: no items, an item without types, a type that cannot be a file name, and a web
    // address given as a file. None may disturb the count or the content written before.
    EXPECT_FALSE(board_->writeItems({}));
    EXPECT_FALSE(board_->clearAndWrite({}));
    EXPECT_FALSE(board_->clearAndWrite({{"..", "x"}}));
    EXPECT_FALSE(board_->clearAndWriteFileURLs({QUrl("https://example.com/")}));
    EXPECT_EQ(board_->changeCount(), second);
    EXPECT_EQ(board_->string(NSPasteboardTypeString, 100), QStringLiteral("hai"));
    // No temporary folder is left behind.
    EXPECT_EQ(QDir(runtime_.path() + "/pasteboards")
                  .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList{"com.pictavor.app.image.X"});

    // Another process changing it is seen by a reader that did not write.
    auto other = DirectoryPasteboard::open(runtime_.path(), "com.pictavor.app.image.X");
    // Ownership belongs to the object that wrote, not to the process: this second object did not
    // write, so it owns nothing.
    EXPECT_FALSE(other->ownsIt());
    ASSERT_TRUE(other->clearAndWrite({{NSPasteboardTypeString, "ba"}}));
    EXPECT_NE(board_->changeCount(), second);
    // The other object's write also takes ownership away from the first one.
    EXPECT_FALSE(board_->ownsIt());
}

TEST_F(DirectoryPasteboardTest, TextAndFiles) {
    // The byte FF never occurs in UTF-8, so the text is present but unreadable, and the error is
    // Failed rather than Missing. The address in the second item ends at its line break.
    ASSERT_TRUE(board_->writeItems(
        {{{NSPasteboardTypeString, "abc\xff"}}, {{NSPasteboardTypeURL, "https://a.vn/\nTitle"}}}));
    PasteboardError error = PasteboardError::None;
    EXPECT_FALSE(board_->string(NSPasteboardTypeString, 100, &error));
    EXPECT_EQ(error, PasteboardError::Failed);
    EXPECT_EQ(board_->string(NSPasteboardTypeURL, 100), QStringLiteral("https://a.vn/"));
    EXPECT_FALSE(board_->fileURLs(100, &error));
    EXPECT_EQ(error, PasteboardError::Missing);

    const QList<QUrl> files{QUrl::fromLocalFile("/tmp/a b.png"), QUrl::fromLocalFile("/tmp/c")};
    ASSERT_TRUE(board_->clearAndWriteFileURLs(files));
    // Each file becomes an item of its own, and fileURLs gathers them again in order.
    EXPECT_EQ(board_->items().size(), 2);
    EXPECT_EQ(board_->fileURLs(1000), files);
    EXPECT_FALSE(board_->fileURLs(10, &error));
    EXPECT_EQ(error, PasteboardError::TooLarge);
}

TEST_F(DirectoryPasteboardTest, AFifoInPlaceOfATypeFileIsRefusedWithoutWaiting) {
    ASSERT_TRUE(board_->clearAndWrite({{NSPasteboardTypePNG, "png"}}));
    // The FIFO gets the exact name the string type would have in item 0, so the reader takes it
    // for that type's data.
    const QString fifo = board_->directory() + "/0/" + typeFileName(NSPasteboardTypeString);
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    PasteboardError error = PasteboardError::None;
    // With no writer on the FIFO, a blocking open would never return.
    EXPECT_FALSE(board_->string(NSPasteboardTypeString, 100, &error));
    EXPECT_EQ(error, PasteboardError::Failed);
    // The refusal concerns one type only; the other type of the same item can still be read.
    EXPECT_EQ(board_->data(NSPasteboardTypePNG, 100), QByteArray("png"));
}

TEST_F(DirectoryPasteboardTest, ALinkInPlaceOfThePasteboardIsReplacedNeverFollowed) {
    QTemporaryDir elsewhere;
    ASSERT_TRUE(elsewhere.isValid());
    const QString kept = elsewhere.filePath("kept.txt");
    QFile file(kept);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    // Nothing has been written yet, so the parent folder must be made here, and privately, or the
    // write below would be refused because of the parent and not test the link.
    ASSERT_TRUE(makePrivate(runtime_.path() + "/pasteboards"));
    ASSERT_TRUE(QFile::link(elsewhere.path(), board_->directory()));

    // A write swaps the link out and must not empty the folder it pointed to.
    ASSERT_TRUE(board_->clearAndWrite({{NSPasteboardTypeString, "mới"}}));
    EXPECT_TRUE(QFile::exists(kept));
    EXPECT_EQ(board_->string(NSPasteboardTypeString, 100), QStringLiteral("mới"));

    // Removing a pasteboard that is a link removes the link only.
    ASSERT_TRUE(board_->remove());
    ASSERT_TRUE(QFile::link(elsewhere.path(), board_->directory()));
    EXPECT_TRUE(board_->remove());
    EXPECT_TRUE(QFile::exists(kept));
    // QFileInfo::exists looks through a link, and the folder it led to still exists, so false here
    // proves that the link itself is gone.
    EXPECT_FALSE(QFileInfo::exists(board_->directory()));
}

// What others may have put in the way: folders that are links, or open to others. None is
// followed or trusted: nothing is read from there, written there or removed there.
TEST_F(DirectoryPasteboardTest, FoldersThatAreLinksOrOpenToOthersAreNeverUsed) {
    const QString boards = runtime_.path() + "/pasteboards";
    const QString name = "com.pictavor.app.image.X";
    const QString text = typeFileName(NSPasteboardTypeString);
    struct Case {
        const char* name;
        // Builds the layout; `planted` is a folder laid out as a pasteboard holding "lạ".
        std::function<bool(const QString& planted)> build;
        bool writable;  // whether a write may replace what is there
        bool itemOnly = false;  // the pasteboard is sound, only an item folder is not
    };
    // Every folder is made private from the outside in, so a layout has no fault except the one
    // its case adds afterwards.
    auto plant = [&](const QString& board) {
        if (!makePrivate(QFileInfo(board).path()) || !makePrivate(board) ||
            !makePrivate(board + "/0"))
            return false;
        QFile file(board + "/0/" + text);
        return file.open(QIODevice::WriteOnly) && file.write("lạ") > 0;
    };
    // Mode 0755 lets others list and enter the folder but not write to it, and that is already
    // enough for it to be refused.
    auto open = [](const QString& path) {
        return ::chmod(QFile::encodeName(path).constData(), 0755) == 0;
    };
    // A fault in the pasteboards folder cannot be mended by a write, so the write fails. A fault
    // in the pasteboard or below it can, because the write puts a new folder in its place.
    const Case cases[] = {
        {"the pasteboards folder is a link",
         [&](const QString& planted) { return QFile::link(QFileInfo(planted).path(), boards); },
         false},
        {"the pasteboards folder is open to others",
         [&](const QString&) { return plant(boards + "/" + name) && open(boards); }, false},
        {"the pasteboard is a link",
         [&](const QString& planted) {
             return makePrivate(boards) && QFile::link(planted, boards + "/" + name);
         },
         true},
        {"the pasteboard is open to others",
         [&](const QString&) { return plant(boards + "/" + name) && open(boards + "/" + name); },
         true},
        {"its item folder is open to others",
         [&](const QString&) {
             return plant(boards + "/" + name) && open(boards + "/" + name + "/0");
         },
         true, true},
    };
    for (const Case& c : cases) {
        QDir(boards).removeRecursively();
        // An earlier case can leave a link whose target vanished with that round's temporary
        // folder. removeRecursively finds no folder there, so the link is removed as a file.
        QFile::remove(boards);
        QTemporaryDir elsewhere;
        ASSERT_TRUE(elsewhere.isValid());
        // The planted pasteboard sits directly in the temporary folder, which lets the first case
        // link to that folder as if it were the pasteboards folder.
        const QString planted = elsewhere.filePath(name);
        ASSERT_TRUE(plant(planted)) << c.name;
        ASSERT_TRUE(c.build(planted)) << c.name;

        auto board = DirectoryPasteboard::open(runtime_.path(), name);
        PasteboardError error = PasteboardError::None;
        // The count depends on the pasteboard folder alone, so it is still valid when only an item
        // folder is refused. The items and their data are gone in every case.
        EXPECT_EQ(board->changeCount() != 0, c.itemOnly) << c.name;
        EXPECT_TRUE(board->items().isEmpty()) << c.name;
        EXPECT_FALSE(board->data(NSPasteboardTypeString, 100, &error)) << c.name;
        EXPECT_EQ(error, PasteboardError::Missing) << c.name;
        EXPECT_EQ(board->clearAndWrite({{NSPasteboardTypeString, "mới"}}), c.writable) << c.name;
        if (c.writable) {
            EXPECT_EQ(board->string(NSPasteboardTypeString, 100), QStringLiteral("mới"))
                << c.name;
        }
        // The result is not checked, as it may differ between cases; what matters is what is left
        // in the other folder.
        board->remove();
        QFile kept(planted + "/0/" + text);
        ASSERT_TRUE(kept.open(QIODevice::ReadOnly)) << c.name;
        EXPECT_EQ(kept.readAll(), "lạ") << c.name;
        // Nothing may have been added next to the planted pasteboard either, which would show a
        // write that went through the link.
        EXPECT_EQ(QDir(elsewhere.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
                  QStringList{name})
            << c.name;
    }
}

// An item folder swapped for a link to another folder while the pasteboard is removed: the
// removal goes on in the folder it opened and never deletes what the link points to.
TEST_F(DirectoryPasteboardTest, RemovalNeverFollowsAFolderSwappedForALinkMeanwhile) {
    // There are this many files so that the removal is still busy when the folder is swapped.
    constexpr int kFiles = 2000;
    PasteboardItem item;
    QTemporaryDir elsewhere;
    ASSERT_TRUE(elsewhere.isValid());
    for (int i = 0; i < kFiles; ++i) {
        const QString type = "t" + QString::number(i);
        item.append({type, "x"});
        // The other folder has the same file names, so a removal that looked them up again by path
        // would delete these and be noticed.
        QFile file(elsewhere.filePath(type));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    ASSERT_TRUE(board_->writeItems({item}));
    const QString child = board_->directory() + "/0";
    const int watch = ::inotify_init1(IN_CLOEXEC);
    ASSERT_GE(watch, 0);
    // The watch is set before the removal starts. Events queue up in the descriptor, so the first
    // deletion is not missed even if the thread starts late.
    ASSERT_GE(::inotify_add_watch(watch, QFile::encodeName(child).constData(), IN_DELETE), 0);
    bool swapped = false;
    // At the first file removed from the item folder, the folder is moved away and a link
    // to the other folder takes its name.
    std::thread swapper([&] {
        pollfd fd{watch, POLLIN, 0};
        // The time limit lets the thread end if no deletion is ever reported, so that join cannot
        // hang; swapped then stays false.
        if (::poll(&fd, 1, 30000) != 1) return;
        // The rename has to come first, because the link needs the name to be free.
        swapped = ::rename(QFile::encodeName(child).constData(),
                           QFile::encodeName(board_->directory() + "/moved").constData()) == 0 &&
                  QFile::link(elsewhere.path(), child);
    });
    board_->remove();
    // Joining before swapped is read makes the plain bool sufficient, and keeps the descriptor
    // open for as long as the thread polls it.
    swapper.join();
    ::close(watch);
    // Without a swap the count below would hold whatever the removal does, so the test fails here
    // instead of passing for nothing.
    ASSERT_TRUE(swapped);
    EXPECT_EQ(QDir(elsewhere.path()).entryList(QDir::Files).size(), kFiles);
}

}  // namespace
