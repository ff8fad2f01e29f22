#include <gtest/gtest.h>

#include <sys/stat.h>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "platform/named_pasteboard.h"

namespace {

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
        EXPECT_EQ(namedPasteboardDirectory("/run/user/1", name).isEmpty(), !c.valid) << c.name;
    }
    EXPECT_FALSE(isValidPasteboardName(QString(201, u'a')));
    EXPECT_FALSE(isValidPasteboardName(QStringLiteral("a") + QChar(0)));
    EXPECT_EQ(namedPasteboardDirectory("/run/user/1/", "x"), "/run/user/1/pasteboards/x");
    EXPECT_EQ(namedPasteboardDirectory("", "x"), "");
    EXPECT_EQ(DirectoryPasteboard::open("/run/user/1", "a/../b"), nullptr);
}

TEST(PasteboardName, TypeFileNamesRoundTrip) {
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
    for (const char* bad : {"", ".", ".."}) EXPECT_EQ(typeFileName(bad), "") << bad;
    // Names no type produces are not types.
    for (const char* bad : {"a%2", "a%41", "a%2fb"}) EXPECT_EQ(typeFromFileName(bad), "") << bad;
}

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
    EXPECT_EQ(board_->data(NSPasteboardTypePNG, 8), png);
    PasteboardError error = PasteboardError::None;
    EXPECT_FALSE(board_->data(NSPasteboardTypePNG, 7, &error));
    EXPECT_EQ(error, PasteboardError::TooLarge);
    EXPECT_TRUE(board_->ownsIt());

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
    EXPECT_NE(second, first);
    EXPECT_EQ(board_->string(NSPasteboardTypeString, 100), QStringLiteral("hai"));
    EXPECT_EQ(board_->items().size(), 1);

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
    EXPECT_FALSE(other->ownsIt());
    ASSERT_TRUE(other->clearAndWrite({{NSPasteboardTypeString, "ba"}}));
    EXPECT_NE(board_->changeCount(), second);
    EXPECT_FALSE(board_->ownsIt());
}

TEST_F(DirectoryPasteboardTest, TextAndFiles) {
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
    EXPECT_EQ(board_->items().size(), 2);
    EXPECT_EQ(board_->fileURLs(1000), files);
    EXPECT_FALSE(board_->fileURLs(10, &error));
    EXPECT_EQ(error, PasteboardError::TooLarge);
}

TEST_F(DirectoryPasteboardTest, AFifoInPlaceOfATypeFileIsRefusedWithoutWaiting) {
    ASSERT_TRUE(board_->clearAndWrite({{NSPasteboardTypePNG, "png"}}));
    const QString fifo = board_->directory() + "/0/" + typeFileName(NSPasteboardTypeString);
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    PasteboardError error = PasteboardError::None;
    // With no writer on the FIFO, a blocking open would never return.
    EXPECT_FALSE(board_->string(NSPasteboardTypeString, 100, &error));
    EXPECT_EQ(error, PasteboardError::Failed);
    EXPECT_EQ(board_->data(NSPasteboardTypePNG, 100), QByteArray("png"));
}

TEST_F(DirectoryPasteboardTest, ALinkInPlaceOfThePasteboardIsReplacedNeverFollowed) {
    QTemporaryDir elsewhere;
    ASSERT_TRUE(elsewhere.isValid());
    const QString kept = elsewhere.filePath("kept.txt");
    QFile file(kept);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    ASSERT_TRUE(QDir().mkpath(runtime_.path() + "/pasteboards"));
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
    EXPECT_FALSE(QFileInfo::exists(board_->directory()));
}

}  // namespace
