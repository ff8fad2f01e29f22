// SPDX-License-Identifier: GPL-3.0-or-later
// The screenshot link on the fake platform: which messages are read at all, which captures
// are saved, how a saved capture moves `lastChange` and the live row, and when the port is open.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include "fake/fake_platform.h"
#include "platform/pasteboard_types.h"
#include "screenshot/shots.h"
#include "store/vips_fixtures.h"

namespace {

// Plays both ends of the link: a test puts a picture in the fake pasteboard named after a UUID,
// sends that UUID through the fake port, and reads the outcome from the store, the live state and
// the tray's tooltip. SetUp has the port open before a test begins, because a message sent to a
// closed port never reaches the controller. The fixture is new for each test but shared by the
// cases inside one, so loops either reset what they compare or measure the difference.
const RunningApplication kEditor{310, QStringLiteral("org.gnome.TextEditor"),
                                 QStringLiteral("Trình soạn thảo")};
const QString kPng = QString::fromLatin1(NSPasteboardTypePNG);
const QString kPort = QString::fromLatin1(kShotPortName);

class ShotTest : public ::testing::Test {
  protected:
    void SetUp() override {
        png = encodedImage(16, 12, Encoding::Png);
        ASSERT_FALSE(png.isEmpty());
        // The application in front has to be one that is not excluded, or every capture would be
        // ignored.
        fake.workspace.setFrontmost(kEditor);
        tarnel.configureShots();
        ASSERT_TRUE(fake.messagePorts.isOpen(kPort));
    }

    // A capture put in its named pasteboard by the companion.
    QUuid capture(const QList<PasteboardItem>& items) {
        const QUuid uuid = QUuid::createUuid();
        fake.pasteboards.fakeNamed(shotPasteboardName(uuid)).setContent(items);
        return uuid;
    }
    // A capture of a picture no other capture of the test has.
    QUuid capture() { return capture({{{kPng, encodedImage(8 + made++, 8, Encoding::Png)}}}); }
    // True means only that an open port took the message. Ignored captures return true as well, so
    // a test has to look at rows() to learn whether one was saved.
    bool send(const QUuid& uuid, qint64 change = 7) {
        return fake.messagePorts.send(kPort, change, shotMessage(uuid));
    }
    // Gives 0 while there is no store, so rows can be counted before the first save.
    qint64 rows() { return tarnel.store ? tarnel.store->number("SELECT count(*) FROM clip") : 0; }

    QByteArray png;
    // Widths run 8, 9, 10 and so on, one step for each capture() without arguments, so a test that
    // expects a new row each time does not send the same picture twice.
    int made = 0;
    FakePlatform fake;
    // Must stay below fake: it is built from fake's services, and members are destroyed in reverse
    // order, so it also goes first.
    Tarnel tarnel{fake.services()};
};

TEST_F(ShotTest, OnlyACanonicalUuidOfThirtySixAsciiBytesIsRead) {
    struct Case {
        const char* name;
        // Derives the bytes to send from the valid upper-case message, while the pasteboard keeps
        // the name made from the real UUID.
        std::function<QByteArray(const QByteArray& upper)> data;
        bool saved;
    };
    // Several malformed rows still have 36 bytes, so a length check alone would let them pass: the
    // braces row is 1 + 34 + 1, and in the row that is not ASCII a two-byte character replaces two
    // digits.
    const Case cases[] = {
        {"upper case", [](const QByteArray& u) { return u; }, true},
        {"lower case finds the upper-case pasteboard",
         [](const QByteArray& u) { return u.toLower(); }, true},
        {"mixed case", [](const QByteArray& u) { return u.left(18) + u.mid(18).toLower(); }, true},
        {"empty", [](const QByteArray&) { return QByteArray(); }, false},
        {"35 bytes", [](const QByteArray& u) { return u.left(35); }, false},
        {"37 bytes", [](const QByteArray& u) { return u + "0"; }, false},
        {"braces", [](const QByteArray& u) { return "{" + u.mid(1, 34) + "}"; }, false},
        {"hyphen moved",
         [](const QByteArray& u) { return u.left(7) + "-" + u.mid(9, 4) + u.mid(13); }, false},
        {"no hyphens", [](const QByteArray& u) { return QByteArray(u).replace('-', '0'); }, false},
        {"not hexadecimal", [](const QByteArray& u) { return "G" + u.mid(1); }, false},
        {"not ASCII", [](const QByteArray& u) { return "\xC3\xA9" + u.mid(2); }, false},
        {"NUL inside",
         [](const QByteArray& u) { return u.left(3) + QByteArray(1, '\0') + u.mid(4); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QUuid uuid = capture();
        const QByteArray data = c.data(shotMessage(uuid));
        // Counted after capture() so that nothing it did to the pasteboards is included. A refused
        // message must leave this number as it is, which means the bytes are checked before any
        // pasteboard is opened.
        const qsizetype opened = fake.pasteboards.openedNames().size();
        const qint64 before = rows();
        ASSERT_TRUE(fake.messagePorts.send(kPort, 7, data));
        EXPECT_EQ(rows(), before + (c.saved ? 1 : 0));
        if (!c.saved) {
            EXPECT_EQ(fake.pasteboards.openedNames().size(), opened);
        }
    }
    // The editor was in front during every save, so the source comes from the link and not from
    // the frontmost application.
    for (const ItemRow& row : tarnel.store->find(QString(), kAllItems)) {
        EXPECT_EQ(row.source, "Pictavor");
        EXPECT_EQ(row.kind, kImageItem);
    }
}

TEST_F(ShotTest, ContentOtherThanOnePrivatePngFreeItemIsNotSaved) {
    // A valid PNG with zeros after it, longer than the limit by the length of the PNG itself.
    const QByteArray tooLarge = png + QByteArray(kMaxImageBytes, '\0');
    struct Case {
        const char* name;
        QList<PasteboardItem> items;
        std::optional<QString> report;  // what the tray shows; none when ignored silently
    };
    // Only the last two rows, a lone item with nothing but the PNG type, put a message in the
    // tray. The row without a PNG type carries real PNG bytes under the JPEG type and is still
    // ignored, so the declared type decides whether the bytes are considered.
    const Case cases[] = {
        {"no pasteboard", {}, std::nullopt},
        {"two items", {{{kPng, png}}, {{kPng, png}}}, std::nullopt},
        {"a file URL beside the PNG",
         {{{kPng, png}, {QString::fromLatin1(NSPasteboardTypeFileURL), "file:///tmp/a.png"}}},
         std::nullopt},
        {"a list of files beside the PNG",
         {{{kPng, png}, {"text/uri-list", "file:///tmp/a.png\r\n"}}},
         std::nullopt},
        {"a list of web addresses beside the PNG",
         {{{kPng, png}, {"text/uri-list", "https://example.com/a.png\r\n"}}},
         std::nullopt},
        {"a file manager's copy beside the PNG",
         {{{kPng, png}, {"x-special/gnome-copied-files", "copy\nfile:///tmp/a.png"}}},
         std::nullopt},
        {"a private marker", {{{kPng, png}, {"org.nspasteboard.ConcealedType", ""}}}, std::nullopt},
        {"a password-manager hint",
         {{{kPng, png}, {kPasswordManagerHint, "secret"}}},
         std::nullopt},
        {"no PNG", {{{QString::fromLatin1(kJpeg), png}}}, std::nullopt},
        {"text offered as a PNG",
         {{{kPng, "Mật khẩu wifi: 88889999xyz"}}},
         QStringLiteral("Định dạng ảnh chưa hỗ trợ")},
        {"a PNG over 16 MiB", {{{kPng, tooLarge}}}, QStringLiteral("Ảnh lớn hơn 16 MB")},
    };
    // Lower than the 9 sent below, so a refused capture that counted as a change would show up as
    // 9.
    tarnel.live.lastChange = 5;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Reset for each row, so silence can be told from a report and an earlier report cannot
        // pass for a new one.
        fake.statusItem.setToolTip(QStringLiteral("Tarnel"));
        ASSERT_TRUE(send(capture(c.items), 9));
        EXPECT_EQ(rows(), 0);
        EXPECT_EQ(tarnel.live.lastChange, 5);
        EXPECT_EQ(fake.statusItem.toolTip_, c.report.value_or(QStringLiteral("Tarnel")));
    }
}

// The companion's word is not taken for the format: the picture is kept as what its bytes are.
TEST_F(ShotTest, APictureIsKeptInTheFormatItsBytesAreIn) {
    const QByteArray jpeg = encodedImage(16, 12, Encoding::Jpeg);
    ASSERT_TRUE(send(capture({{{kPng, jpeg}}})));
    const QList<ItemRow> saved = tarnel.store->find(QString(), kAllItems);
    ASSERT_EQ(saved.size(), 1);
    EXPECT_TRUE(saved[0].title.startsWith(QStringLiteral("Ảnh JPEG · ")))
        << saved[0].title.toStdString();
    QString format;
    // The stored bytes equal the ones sent, so saving does not convert the picture.
    EXPECT_EQ(tarnel.store->load(saved[0].id, false, &format), jpeg);
    EXPECT_EQ(format, QString::fromLatin1(kJpeg));
}

TEST_F(ShotTest, ASavedCaptureMovesLastChangeForwardOnlyAndDropsALiveRowNoNewerThanIt) {
    struct Case {
        const char* name;
        std::optional<qint64> live;
        qint64 change;
        qint64 lastChange;  // after the save; it was 20 before
        bool liveKept;
    };
    // The new lastChange is the larger of 20 and the message's change, and the live row goes when
    // its own change is not above the message's. With a live row at 25, a change of 22 moves
    // lastChange to 22 and keeps the row, while 25 drops it. The smallest qint64 moves nothing,
    // yet its capture is saved like the others.
    const Case cases[] = {
        {"older than lastChange", 25, 15, 20, true},
        {"between lastChange and the live row", 25, 22, 22, true},
        {"equal to the live row's", 25, 25, 25, false},
        {"newer than the live row", 25, 30, 30, false},
        {"no live row", std::nullopt, 30, 30, false},
        {"older than any remembered change", 25, std::numeric_limits<qint64>::min(), 20, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each save may move lastChange and drop the live row, so both are set again before the
        // next case.
        tarnel.live.lastChange = 20;
        tarnel.live.liveImage.reset();
        if (c.live) {
            ItemRow live;
            live.kind = kImageItem;
            live.change = *c.live;
            tarnel.live.liveImage = live;
        }
        const qint64 before = rows();
        ASSERT_TRUE(send(capture(), c.change));
        EXPECT_EQ(rows(), before + 1);
        EXPECT_EQ(tarnel.live.lastChange, c.lastChange);
        EXPECT_EQ(tarnel.live.liveImage.has_value(), c.liveKept);
    }
}

TEST_F(ShotTest, TheSettingAndTheExclusionCloseThePort) {
    // The setting is stored in the negative: skipPictavor is true when the link is off, and the
    // first toggle takes it there from its default of false.
    tarnel.toggleShots();
    EXPECT_TRUE(fake.settings.boolean(defaults::skipPictavor, false));
    EXPECT_FALSE(tarnel.shots.shotPort);
    EXPECT_FALSE(fake.messagePorts.isOpen(kPort));
    const QUuid uuid = capture();
    EXPECT_FALSE(send(uuid));
    // A message that reached the controller anyway is not saved while the link is off.
    tarnel.receiveShot(uuid, 7);
    EXPECT_EQ(rows(), 0);

    tarnel.toggleShots();
    EXPECT_TRUE(fake.messagePorts.isOpen(kPort));
    // The same UUID that was refused above. It is saved now, so a refusal while the link is off
    // does not mark a capture as already handled.
    EXPECT_TRUE(send(uuid));
    EXPECT_EQ(rows(), 1);

    fake.settings.setStringList(defaults::excluded, {QString::fromLatin1(kPictavorIdentifier)});
    tarnel.configureShots();
    EXPECT_FALSE(fake.messagePorts.isOpen(kPort));
    // Either way the switch stands, the port stays closed while the companion is excluded.
    for (bool skip : {true, false}) {
        tarnel.toggleShots();
        // The fallback is the opposite of the expected value, so a setting that was never written
        // fails the check.
        EXPECT_EQ(fake.settings.boolean(defaults::skipPictavor, !skip), skip);
        EXPECT_FALSE(fake.messagePorts.isOpen(kPort));
    }
    EXPECT_EQ(fake.messagePorts.openCount(), 0);
    EXPECT_FALSE(send(uuid));
}

TEST_F(ShotTest, APortNameAnotherProcessServesLeavesTheLinkOffSilently) {
    // Gives up the port that SetUp opened, so that the name is free for takeName to claim as
    // another process would.
    tarnel.listenForShots(std::nullopt);
    fake.messagePorts.takeName(kPort);
    fake.statusItem.setToolTip(QStringLiteral("Tarnel"));
    tarnel.configureShots();
    EXPECT_FALSE(tarnel.shots.shotPort);
    EXPECT_EQ(fake.statusItem.toolTip_, "Tarnel");
}

TEST_F(ShotTest, PrivacyGuardsAndAMissingStore) {
    // An excluded application in front, or a keyboard held by a password prompt: ignored.
    fake.settings.setStringList(defaults::excluded, {kEditor.bundleIdentifier});
    fake.statusItem.setToolTip(QStringLiteral("Tarnel"));
    // The exclusion was changed without calling configureShots, so the port is still open and
    // accepts the message. The application in front is checked for each message.
    EXPECT_TRUE(send(capture()));
    fake.settings.setStringList(defaults::excluded, {});
    fake.secureInput.setKeyboardGrabbed(true);
    EXPECT_TRUE(send(capture()));
    fake.secureInput.setKeyboardGrabbed(false);
    EXPECT_EQ(rows(), 0);
    EXPECT_EQ(fake.statusItem.toolTip_, "Tarnel");

    // Nothing in front (a bare desktop) does not block the companion.
    fake.workspace.setFrontmost(std::nullopt);
    EXPECT_TRUE(send(capture()));
    EXPECT_EQ(rows(), 1);

    // A store that cannot open is reported, and nothing changes.
    tarnel.store.reset();
    // With the open store dropped and a plain file standing where its folder was, the next save
    // has to open the store again and cannot.
    ASSERT_TRUE(QDir(fake.root.filePath(QStringLiteral("data"))).removeRecursively());
    QFile blocker(fake.root.filePath(QStringLiteral("data")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    // Were lastChange advanced before the save succeeded, it would read 40 afterwards instead of
    // 3.
    tarnel.live.lastChange = 3;
    EXPECT_TRUE(send(capture(), 40));
    EXPECT_EQ(fake.statusItem.toolTip_, "Không mở được bộ nhớ");
    EXPECT_EQ(tarnel.live.lastChange, 3);
}

TEST_F(ShotTest, AFloodOfMessagesSavesEachCaptureOnceAndAsksTheDesktopOnlyForRealOnes) {
    // No capture was placed under these UUIDs. Zero probes show that the keyboard is asked about
    // only once there is a picture to save.
    for (int i = 0; i < 10000; ++i) ASSERT_TRUE(send(QUuid::createUuid()));
    EXPECT_EQ(fake.secureInput.probes(), 0);
    EXPECT_EQ(rows(), 0);

    const QUuid uuid = capture();
    for (int i = 0; i < 10000; ++i) ASSERT_TRUE(send(uuid));
    EXPECT_EQ(rows(), 1);
    // One probe for 10,000 messages: a repeat is recognised before the keyboard check, not merely
    // dropped by the store.
    EXPECT_EQ(fake.secureInput.probes(), 1);

    // The same name with new content is a new capture.
    fake.pasteboards.fakeNamed(shotPasteboardName(uuid))
        .setItem({{kPng, encodedImage(20, 20, Encoding::Png)}});
    // A repeat is therefore not recognised by its UUID alone.
    EXPECT_TRUE(send(uuid));
    EXPECT_EQ(rows(), 2);
}

}  // namespace
