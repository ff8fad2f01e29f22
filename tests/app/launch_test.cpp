// SPDX-License-Identifier: GPL-3.0-or-later
// The launch sequence, the single-instance rule, the data folder and its store, the
// dispatch of hot-key presses and the maintenance timer.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPointer>
#include <QThreadPool>
#include <QTimer>

#include "fake/fake_platform.h"
#include "panel/shelf.h"
#include "platform/key_codes.h"

namespace {

// Drives a Tarnel built on fake platform services through its launch and what follows. Tests
// prepare the fakes, call applicationDidFinishLaunching, ready or a handler, then read the effects
// back from the fakes, the store and the files on disk. The fixture is built anew for each test,
// so no fake or store carries over. Work that Tarnel puts on a timer runs when a test advances
// fake.timers, which lets a delay be checked to the millisecond.
constexpr quint32 kSuperShift = kControlKey | kShiftKey;

// The mask drops the file type, so a folder whose st_mode is 040700 reads as 0700. A failed stat
// gives -1, which equals no mode, so a missing path fails the comparison.
int modeOf(const QString& path) {
    struct stat info;
    if (::stat(QFile::encodeName(path).constData(), &info) != 0) return -1;
    return int(info.st_mode & 07777);
}

class LaunchTest : public ::testing::Test {
  protected:
    QString dataFolder() { return QDir(fake.paths.applicationSupport()).filePath("TarnelNative"); }

    // Must stay declared before tarnel: members are built in order and destroyed in reverse, so
    // the services exist before Tarnel takes them and outlive it.
    FakePlatform fake;
    Tarnel tarnel{fake.services()};
};

TEST_F(LaunchTest, ASecondCopyLeavesWithoutTouchingAnything) {
    fake.instance = FakeSingleInstance(false);
    EXPECT_FALSE(tarnel.applicationDidFinishLaunching());
    EXPECT_EQ(fake.instance.attempts(), 1);
    EXPECT_FALSE(fake.statusItem.shown_);
    EXPECT_EQ(fake.statusItem.imageChanges_, 0);
    EXPECT_TRUE(fake.statusItem.toolTip_.isEmpty());
    EXPECT_EQ(fake.hotKeys.registerCalls(), 0);
    EXPECT_TRUE(fake.settings.values().isEmpty());
    EXPECT_EQ(fake.timers.activeCount(), 0);
    EXPECT_FALSE(tarnel.store);
    // Even the parent of the data folder must be absent, so a refused launch has to stop before
    // any folder is made.
    EXPECT_FALSE(QFileInfo::exists(fake.paths.applicationSupport()));
    EXPECT_FALSE(fake.workspace.hasActivationHandler());
    EXPECT_FALSE(tarnel.panelVisible());
}

TEST_F(LaunchTest, LaunchPutsTheTrayItemShortcutsTimerAndStoreInPlace) {
    ASSERT_TRUE(tarnel.applicationDidFinishLaunching());
    EXPECT_TRUE(fake.statusItem.shown_);
    EXPECT_EQ(fake.statusItem.description_, "Tarnel");
    EXPECT_FALSE(fake.statusItem.image_.isNull());
    EXPECT_EQ(fake.statusItem.toolTip_, "Tarnel   •   Mở Super+Shift+V   •   Lưu Super+Alt+C");
    EXPECT_EQ(fake.hotKeys.registrations().size(), 3u);

    EXPECT_TRUE(fake.timers.isActive(tarnel.life.maintenance));
    // In milliseconds: 900'000 is 15 minutes, and the tolerance is a tenth of that.
    EXPECT_EQ(fake.timers.intervalOf(tarnel.life.maintenance), 900'000);
    EXPECT_EQ(fake.timers.toleranceOf(tarnel.life.maintenance), 90'000);

    ASSERT_TRUE(tarnel.store);
    EXPECT_EQ(modeOf(dataFolder()), 0700);
    EXPECT_EQ(modeOf(QDir(dataFolder()).filePath("memory.sqlite")), 0600);
    QFile tag(QDir(dataFolder()).filePath("CACHEDIR.TAG"));
    ASSERT_TRUE(tag.open(QIODevice::ReadOnly));
    EXPECT_TRUE(tag.readAll().startsWith("Signature: 8a477f597d28d172789f06886806bc55"));

    EXPECT_TRUE(fake.workspace.hasActivationHandler());
    EXPECT_FALSE(tarnel.panelVisible());  // nothing on screen but the tray item
}

TEST_F(LaunchTest, AMissingShortcutOpensThePanelAtLaunch) {
    // Takes the shortcut that opens the panel; kControlKey in the mask is the key the tool tip
    // calls Super.
    fake.hotKeys.markTaken(kKeyCodeV, kSuperShift);
    ASSERT_TRUE(tarnel.applicationDidFinishLaunching());
    EXPECT_FALSE(tarnel.registered.hotShow);
    EXPECT_TRUE(tarnel.panelVisible());
}

// The first opening is rehearsed off screen shortly after launch: the panel is built, laid
// out, drawn and asked about accessibility, then dropped; nothing shows and no panel stays.
TEST_F(LaunchTest, TheFirstOpeningIsRehearsedOffScreenAfterLaunch) {
    ASSERT_TRUE(tarnel.applicationDidFinishLaunching());
    // Counted after the launch, so that questions the launch itself asked are not mistaken for the
    // rehearsal's.
    const int asked = fake.accessibility.trustQuestions();
    QList<QObject*> built;
    // Notes each top-level Shelf once, so a panel alive at either check ends up in the list.
    const auto watch = [&] {
        for (QWidget* top : QApplication::topLevelWidgets())
            if (top->inherits("Shelf") && !built.contains(top)) built.append(top);
    };
    // One millisecond short of the 300 at which the rehearsal is due.
    fake.timers.advance(299);
    watch();
    EXPECT_TRUE(built.isEmpty());
    EXPECT_EQ(fake.accessibility.trustQuestions(), asked);
    fake.timers.advance(1);
    // The panel is already gone by now, so the higher count is the trace that the rehearsal ran.
    EXPECT_GT(fake.accessibility.trustQuestions(), asked);
    EXPECT_FALSE(tarnel.views.panel);
    EXPECT_FALSE(tarnel.views.search);
    EXPECT_TRUE(tarnel.views.tabs.isEmpty());
    watch();
    EXPECT_TRUE(built.isEmpty()) << "a panel was left behind";
    EXPECT_FALSE(tarnel.hasVisibleWindows());
    // The opening itself builds its panel as ever.
    tarnel.show();
    EXPECT_TRUE(tarnel.panelVisible());
}

// The picture decoder (its module and libvips) is loaded on a background thread a second
// after launch, so neither the launch nor the first picture saved pays for it.
TEST_F(LaunchTest, ThePictureDecoderIsLoadedASecondAfterLaunch) {
    // Linux lists the libraries loaded into the process in this file. If it cannot be opened the
    // answer is false, and the last check for the library then fails.
    const auto mapped = [] {
        QFile maps(QStringLiteral("/proc/self/maps"));
        return maps.open(QIODevice::ReadOnly) && maps.readAll().contains("libvips.so");
    };
    const bool before = mapped();  // another test of this program may have loaded it
    ASSERT_TRUE(tarnel.applicationDidFinishLaunching());
    fake.timers.advance(999);
    // Waits out the background threads, so a load started too early would be finished and seen;
    // without this the check could pass by luck.
    QThreadPool::globalInstance()->waitForDone();
    // A library may stay loaded from one test to the next, so its absence proves something only if
    // it was absent at the start.
    if (!before) {
        EXPECT_FALSE(mapped()) << "loaded before its time";
    }
    fake.timers.advance(1);
    QThreadPool::globalInstance()->waitForDone();
    EXPECT_TRUE(mapped());
    EXPECT_FALSE(fake.timers.isActive(tarnel.saving.warmup));
}

// A panel the launch opened itself is left as it is.
TEST_F(LaunchTest, ThePanelOpenedAtLaunchIsNotRehearsedAgain) {
    fake.hotKeys.markTaken(kKeyCodeV, kSuperShift);
    ASSERT_TRUE(tarnel.applicationDidFinishLaunching());
    // A QPointer turns null when its object is deleted, so a panel dropped and built again would
    // differ from it below. If both were null they would compare equal, which is why visibility is
    // checked too.
    const QPointer<Shelf> shown = tarnel.views.panel;
    ASSERT_TRUE(shown);
    fake.timers.advance(300);
    EXPECT_EQ(tarnel.views.panel, shown);
    EXPECT_TRUE(tarnel.panelVisible());
}

// Without a tray nothing would show that Tarnel runs: the first such launch opens the panel
// with the shortcut that opens it again, there and in a notification; later launches do not.
TEST_F(LaunchTest, TheFirstLaunchWithoutATrayShowsThePanelOnce) {
    fake.statusItem.available_ = false;
    ASSERT_TRUE(tarnel.applicationDidFinishLaunching());
    const QString line =
        QStringLiteral("Không thấy khay hệ thống · mở lại Tarnel bằng Super+Shift+V");
    EXPECT_TRUE(tarnel.panelVisible());
    ASSERT_TRUE(tarnel.views.hint);
    EXPECT_EQ(tarnel.views.hint->text(), line);
    EXPECT_EQ(fake.notifications.shown, QStringList{line});
    tarnel.close();

    FakePlatform again;
    // The second Tarnel has fakes of its own, and only this setting is carried over. Had the first
    // launch not stored it, the fallback false would be passed on and the panel would open again.
    again.settings.setBoolean(defaults::trayMissingShown,
                              fake.settings.boolean(defaults::trayMissingShown, false));
    again.statusItem.available_ = false;
    Tarnel second{again.services()};
    ASSERT_TRUE(second.applicationDidFinishLaunching());
    EXPECT_FALSE(second.panelVisible());
    EXPECT_TRUE(again.notifications.shown.isEmpty());
}

TEST_F(LaunchTest, AnExistingDataFolderKeepsItsPermissions) {
    ASSERT_TRUE(QDir().mkpath(dataFolder()));
    // Set by chmod because the mode mkpath gives depends on the umask. 0750 differs from the 0700
    // of a new folder, so a reset would show.
    ASSERT_EQ(::chmod(QFile::encodeName(dataFolder()).constData(), 0750), 0);
    ASSERT_TRUE(tarnel.ready());
    EXPECT_EQ(modeOf(dataFolder()), 0750);
    EXPECT_TRUE(QFileInfo::exists(QDir(dataFolder()).filePath("memory.sqlite")));
}

TEST_F(LaunchTest, NewFoldersArePrivateParentsIncluded) {
    ASSERT_TRUE(tarnel.ready());
    EXPECT_EQ(modeOf(fake.paths.applicationSupport()), 0700);
    EXPECT_EQ(modeOf(dataFolder()), 0700);
}

TEST_F(LaunchTest, ReadyFailsWhileTheFolderOrDatabaseCannotOpenAndRecoversLater) {
    // A file in the data folder's place.
    ASSERT_TRUE(QDir().mkpath(fake.paths.applicationSupport()));
    // A plain file under the folder's name keeps the folder from being made.
    QFile blocker(dataFolder());
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    EXPECT_FALSE(tarnel.ready());
    EXPECT_FALSE(tarnel.store);
    // The file has to go before mkpath below can create the folder.
    ASSERT_TRUE(QFile::remove(dataFolder()));

    // A folder in the database's place.
    const QString database = QDir(dataFolder()).filePath("memory.sqlite");
    // This makes the data folder as well, so the folder step can succeed and the failure comes
    // from the database, which cannot be opened where a directory stands.
    ASSERT_TRUE(QDir().mkpath(database));
    EXPECT_FALSE(tarnel.ready());
    EXPECT_FALSE(tarnel.store);
    ASSERT_TRUE(QDir(database).removeRecursively());

    EXPECT_TRUE(tarnel.ready());
    ASSERT_TRUE(tarnel.store);
    // Kept to show that a second ready() leaves the same Memory in place instead of opening
    // another.
    Memory* opened = tarnel.store.get();
    EXPECT_TRUE(tarnel.ready());
    EXPECT_EQ(tarnel.store.get(), opened);  // opened once
}

TEST_F(LaunchTest, HotKeyHandlerDispatchesOurIdsAndPassesOnTheRest) {
    // Gives a save something to take, so the missing store below means the foreign ids were passed
    // on and not that there was nothing to save.
    fake.workspace.setFrontmost(RunningApplication{51, "org.gnome.TextEditor", "Soạn thảo"});
    fake.pasteboards.fakeGeneral().setItem(
        {{QString::fromLatin1(NSPasteboardTypeString), QByteArray("ghi chú")}});

    // The valid ids are 1 to 3: first a good id under another signature, then 0 and 4, just
    // outside the range.
    EXPECT_EQ(tarnel.hotKeyHandler(HotKeyId{fourCharCode("TrNX"), 2}), kEventNotHandled);
    EXPECT_EQ(tarnel.hotKeyHandler(HotKeyId{kHotKeySignature, 0}), kEventNotHandled);
    EXPECT_EQ(tarnel.hotKeyHandler(HotKeyId{kHotKeySignature, 4}), kEventNotHandled);
    EXPECT_FALSE(tarnel.store);  // none of those saved
    EXPECT_FALSE(tarnel.panelVisible());

    EXPECT_EQ(tarnel.hotKeyHandler(HotKeyId{kHotKeySignature, 3}), kEventHandled);
    EXPECT_EQ(tarnel.hotKeyHandler(HotKeyId{kHotKeySignature, 2}), kEventHandled);
    ASSERT_TRUE(tarnel.store);
    // Ids 3 and 2 were both handled, yet together they leave one row.
    EXPECT_EQ(tarnel.store->number("SELECT count(*) FROM clip"), 1);
    EXPECT_EQ(fake.statusItem.toolTip_, "Đã lưu trên máy");

    EXPECT_EQ(tarnel.hotKeyHandler(HotKeyId{kHotKeySignature, 1}), kEventHandled);
    EXPECT_TRUE(tarnel.panelVisible());
}

TEST_F(LaunchTest, MaintenancePurgesExpiredItemsEveryFifteenMinutes) {
    ASSERT_TRUE(tarnel.applicationDidFinishLaunching());
    ASSERT_TRUE(tarnel.store->save("cũ", kTextItem, "cũ", "text", "Linux"));
    ASSERT_TRUE(tarnel.store->save("mới", kTextItem, "mới", "text", "Linux"));
    // Moves the item back by 86401 seconds, one more than the 86400 of a day, so it counts as
    // expired without any waiting.
    ASSERT_TRUE(tarnel.store->exec("UPDATE clip SET created=created-86401 WHERE name='cũ'"));

    // One millisecond before the interval is up both items are still there; the next advance
    // completes 900'000.
    fake.timers.advance(899'999);
    EXPECT_EQ(tarnel.store->number("SELECT count(*) FROM clip"), 2);
    fake.timers.advance(1);
    EXPECT_EQ(tarnel.store->number("SELECT count(*) FROM clip"), 1);
    EXPECT_TRUE(fake.timers.isActive(tarnel.life.maintenance));  // repeats
}

TEST_F(LaunchTest, MaintenanceTakesExpiredItemsOutOfAnOpenList) {
    ASSERT_TRUE(tarnel.applicationDidFinishLaunching());
    ASSERT_TRUE(tarnel.store->save("cũ", kTextItem, "cũ", "text", "Linux"));
    ASSERT_TRUE(tarnel.store->save("mới", kTextItem, "mới", "text", "Linux"));
    tarnel.show();
    ASSERT_TRUE(tarnel.panelVisible());
    ASSERT_EQ(tarnel.listed.rows.size(), 2);
    // Expires while the panel stays open.
    ASSERT_TRUE(tarnel.store->exec("UPDATE clip SET created=created-86401 WHERE name='cũ'"));

    // This advance also passes the 300 ms rehearsal, which must leave the open panel alone. The
    // purge then has to refresh the rows without another show().
    fake.timers.advance(900'000);
    ASSERT_TRUE(tarnel.panelVisible());
    ASSERT_EQ(tarnel.listed.rows.size(), 1);
    EXPECT_EQ(tarnel.listed.rows[0].title, "mới");
}

TEST_F(LaunchTest, ReopeningWithoutAVisibleWindowShowsThePanel) {
    // The argument says whether a window is visible. The result is false either way; only the call
    // with false opens the panel.
    EXPECT_FALSE(tarnel.applicationShouldHandleReopen(true));
    EXPECT_FALSE(tarnel.panelVisible());
    EXPECT_FALSE(tarnel.applicationShouldHandleReopen(false));
    EXPECT_TRUE(tarnel.panelVisible());
}

TEST_F(LaunchTest, QuitEndsTheMainLoop) {
    bool timedOut = false;
    // A real timer, since exec() runs the real event loop and nothing advances fake.timers
    // meanwhile. If quit() had no effect, it would end the loop after 10 seconds with code 1
    // instead of hanging the test.
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, [&] {
        timedOut = true;
        QCoreApplication::exit(1);
    });
    guard.start(10'000);
    // Qt ignores an exit requested while no loop is running, so quit() has to leave something that
    // takes effect once exec() starts.
    tarnel.quit();  // asked before the loop runs
    EXPECT_EQ(QCoreApplication::exec(), 0);
    EXPECT_FALSE(timedOut);
}

}  // namespace
