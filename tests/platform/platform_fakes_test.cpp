// SPDX-License-Identifier: GPL-3.0-or-later
// The fakes' contract: what code under test may rely on, and the failures tests can inject.
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <thread>

#include "fake/fake_clock.h"
#include "fake/fake_pasteboard.h"
#include "fake/fake_paths.h"
#include "fake/fake_settings.h"
#include "fake/fake_status_item.h"
#include "fake/fake_workspace.h"

namespace {

TEST(FakePasteboard, CountMovesOnEveryWriteAndNeverOnRead) {
    FakePasteboard board;
    // Later checks are offsets from this reading, so nothing depends on the number a new fake
    // starts with.
    const qint64 start = board.changeCount();
    board.setItem({{NSPasteboardTypeString, "a"}});
    EXPECT_EQ(board.changeCount(), start + 1);
    board.setItem({{NSPasteboardTypeString, "a"}});  // identical content is still a change
    EXPECT_EQ(board.changeCount(), start + 2);
    // The results are dropped because only the count matters here: each kind of read runs once,
    // and the count must still be start + 2 afterwards.
    board.types();
    board.items();
    board.data(NSPasteboardTypeString, 10);
    board.string(NSPasteboardTypeString, 10);
    board.fileURLs(10);
    board.ownsIt();
    EXPECT_EQ(board.changeCount(), start + 2);
    // Content placed with setItem counts as somebody else's, so ownership only appears after the
    // clearAndWrite below.
    EXPECT_FALSE(board.ownsIt());
    // Clearing and writing together are one change, taking the count from start + 2 to start + 3.
    // The old string type must be gone, not merged with the new one.
    ASSERT_TRUE(board.clearAndWrite({{NSPasteboardTypePNG, "png"}}));
    EXPECT_EQ(board.changeCount(), start + 3);
    EXPECT_TRUE(board.ownsIt());
    EXPECT_EQ(board.types(), QStringList{NSPasteboardTypePNG});
}

TEST(FakePasteboard, ReadsFollowTheRealContract) {
    FakePasteboard board;
    // PNG is in both items, TIFF only in the first and the concealed marker only in the second, so
    // the checks below can tell a merged view from a first-item view.
    board.setContent({{{NSPasteboardTypePNG, "12345"}, {NSPasteboardTypeTIFF, "t"}},
                      {{"org.nspasteboard.ConcealedType", ""}, {NSPasteboardTypePNG, "other"}}});
    // Types are gathered over all items in the order first met, and PNG is listed once although
    // two items carry it.
    EXPECT_EQ(board.types(), (QStringList{NSPasteboardTypePNG, NSPasteboardTypeTIFF,
                                          "org.nspasteboard.ConcealedType"}));
    EXPECT_EQ(board.items().size(), 2);
    EXPECT_EQ(board.data(NSPasteboardTypePNG, 5), "12345");  // the first item that has it
    PasteboardError error = PasteboardError::None;
    // The limit is inclusive and nothing is truncated: the five bytes pass with a limit of 5,
    // while a limit of 4 gives no data and TooLarge.
    EXPECT_FALSE(board.data(NSPasteboardTypePNG, 4, &error));
    EXPECT_EQ(error, PasteboardError::TooLarge);
    EXPECT_FALSE(board.data(kJpeg, 100, &error));
    EXPECT_EQ(error, PasteboardError::Missing);
    // A withheld type is still listed but reads as Missing, so code under test cannot take a
    // listed type as a promise of data.
    board.withholdData(NSPasteboardTypeTIFF);
    EXPECT_TRUE(board.types().contains(NSPasteboardTypeTIFF));
    EXPECT_FALSE(board.data(NSPasteboardTypeTIFF, 100, &error));
    EXPECT_EQ(error, PasteboardError::Missing);

    // The lone byte 0xff is not valid UTF-8, so the string read reports Failed, not Missing. The
    // URL value has a second line, and only the part before the line break comes back.
    board.setItem({{NSPasteboardTypeString, "\xff"}, {NSPasteboardTypeURL, "https://a/\nt"}});
    EXPECT_FALSE(board.string(NSPasteboardTypeString, 100, &error));
    EXPECT_EQ(error, PasteboardError::Failed);
    EXPECT_EQ(board.string(NSPasteboardTypeURL, 100), QStringLiteral("https://a/"));

    // Each URL becomes an item of its own, so two files give two items as well as two URLs.
    ASSERT_TRUE(board.clearAndWriteFileURLs(
        {QUrl::fromLocalFile("/tmp/a"), QUrl::fromLocalFile("/tmp/b")}));
    EXPECT_EQ(board.items().size(), 2);
    EXPECT_EQ(board.fileURLs(100)->size(), 2);
}

TEST(FakePasteboard, InjectedFailures) {
    FakePasteboard board;
    board.setItem({{NSPasteboardTypeString, "old"}});
    const qint64 count = board.changeCount();

    // While reads fail, types() looks just like an empty pasteboard. Only the error from a data or
    // string read tells the two apart.
    board.failReads(true);
    PasteboardError error = PasteboardError::None;
    EXPECT_TRUE(board.types().isEmpty());
    EXPECT_FALSE(board.string(NSPasteboardTypeString, 100, &error));
    EXPECT_EQ(error, PasteboardError::Failed);
    board.failReads(false);

    // A refused write has already cleared the pasteboard, as the platform may.
    board.refuseWrites(true);
    EXPECT_FALSE(board.clearAndWrite({{NSPasteboardTypeString, "new"}}));
    EXPECT_TRUE(board.types().isEmpty());
    EXPECT_FALSE(board.ownsIt());
    // Only the fact that the count moved is checked, not by how much, because a refused write may
    // still have cleared the content.
    EXPECT_NE(board.changeCount(), count);
    // Neither setItem nor a refused write adds to writeCount, so it can be used to count the
    // writes that succeeded.
    EXPECT_EQ(board.writeCount(), 0);

    // Invalid items are refused before anything changes.
    board.refuseWrites(false);
    board.setItem({{NSPasteboardTypeString, "kept"}});
    const qint64 kept = board.changeCount();
    // Three ways to be invalid: nothing to write, text that is not UTF-8, and a URL that is not a
    // local file. The unchanged count and the text "kept" show that none of them got as far as
    // clearing.
    EXPECT_FALSE(board.clearAndWrite({}));
    EXPECT_FALSE(board.clearAndWrite({{NSPasteboardTypeString, "\xff"}}));
    EXPECT_FALSE(board.clearAndWriteFileURLs({QUrl("https://a/")}));
    EXPECT_EQ(board.changeCount(), kept);
    EXPECT_EQ(board.string(NSPasteboardTypeString, 100), QStringLiteral("kept"));
}

TEST(FakePasteboard, ChangesBetweenTwoCallsAndRecordsThem) {
    FakePasteboard board;
    board.setItem({{NSPasteboardTypePNG, "first"}});
    // Another application copies right after the caller read the types.
    board.beforeCall([&](const QString& call) {
        // A call is named by its method and, for data, the type. The hook runs before the fake
        // answers, so this very read already sees the second content.
        if (call == "data public.png") {
            board.beforeCall(nullptr);
            board.setItem({{NSPasteboardTypeString, "second"}});
        }
    });
    // Drops what the setup recorded, so the list compared at the end starts with the caller's
    // first changeCount.
    board.clearCalls();
    const qint64 seen = board.changeCount();
    ASSERT_TRUE(board.types().contains(NSPasteboardTypePNG));
    // PNG was listed a moment ago and is gone now. The moved count is what tells the caller that
    // its type list is stale.
    EXPECT_FALSE(board.data(NSPasteboardTypePNG, 100));
    EXPECT_NE(board.changeCount(), seen);
    // The setItem made inside the hook is absent, so the list holds just the calls of the code
    // under test, in order.
    EXPECT_EQ(board.calls(),
              (QStringList{"changeCount", "types", "data public.png", "changeCount"}));
}

TEST(FakePasteboards, NamedPasteboardsAreSharedAndNamesValidated) {
    FakePasteboards boards;
    // fakeNamed gives a test direct access to the content that code under test reaches through
    // named.
    boards.fakeNamed("com.pictavor.app.image.A").setItem({{NSPasteboardTypePNG, "p"}});
    auto opened = boards.named("com.pictavor.app.image.A");
    ASSERT_NE(opened, nullptr);
    EXPECT_EQ(opened->data(NSPasteboardTypePNG, 10), "p");
    // Content belongs to the name, not to the handle: a write through this one is seen by a handle
    // opened afterwards.
    ASSERT_TRUE(opened->clearAndWrite({{NSPasteboardTypeString, "x"}}));
    EXPECT_EQ(boards.named("com.pictavor.app.image.A")->types(),
              QStringList{NSPasteboardTypeString});
    for (const char* bad : {"", "a/b", "..", "x..y"}) EXPECT_EQ(boards.named(bad), nullptr) << bad;
    // Refused names are recorded too: two successful calls of named plus four bad names make 6. A
    // name opened twice counts twice, and fakeNamed is not counted.
    EXPECT_EQ(boards.openedNames().size(), 6);
    EXPECT_EQ(&boards.general(), &boards.fakeGeneral());
}

TEST(FakeTimers, FireInOrderOnVirtualTime) {
    FakeClock clock;
    FakeTimers timers(clock);
    QStringList fired;
    // The pending-copy checks of one copy.
    for (qint64 ms : {24, 75, 165, 340, 690, 1250}) {
        // The action copies ms because it runs long after the loop variable is gone.
        timers.start(ms, false, 0, [&, ms] { fired << QString::number(ms); });
    }
    const qint64 t0 = clock.uptimeMs();
    // The end of an advance is included, so the timer due at exactly 340 fires in this call.
    timers.advance(340);
    EXPECT_EQ(fired, (QStringList{"24", "75", "165", "340"}));
    EXPECT_EQ(clock.uptimeMs() - t0, 340);
    // 340 + 909 = 1249, which passes 690 but stops one millisecond short of 1250. The next single
    // millisecond fires the last timer.
    timers.advance(909);
    EXPECT_EQ(fired.size(), 5);
    timers.advance(1);
    EXPECT_EQ(fired.size(), 6);
    // Timers that do not repeat leave the active set by themselves once fired.
    EXPECT_EQ(timers.activeCount(), 0);
}

TEST(FakeTimers, RepeatingCancelledAndNested) {
    FakeClock clock;
    FakeTimers timers(clock);
    int maintenance = 0;
    // A 15-minute period with 90 seconds of tolerance. The fake reports the tolerance but still
    // fires exactly on time.
    const TimerId repeating = timers.start(900'000, true, 90'000, [&] { ++maintenance; });
    EXPECT_EQ(timers.toleranceOf(repeating), 90'000);
    // One advance over three periods fires three times; missed ticks are not merged into one.
    timers.advance(3 * 900'000);
    EXPECT_EQ(maintenance, 3);
    timers.cancel(repeating);
    EXPECT_FALSE(timers.isActive(repeating));
    timers.advance(900'000);
    EXPECT_EQ(maintenance, 3);

    // A watch that stops itself on its third tick, and a timer started from an action fires
    // at its own time within the same advance.
    int ticks = 0;
    // Declared before start so that the action can capture it by reference. The id is in place by
    // the first tick, because actions wait for advance.
    TimerId watch = 0;
    watch = timers.start(120, true, 0, [&] {
        if (++ticks == 3) timers.cancel(watch);
    });
    qint64 nestedAt = 0;
    // The outer timer fires at 100 and starts one of 50, which must see the clock at 150. It would
    // read 1000 if the clock jumped to the end of the advance before running the actions.
    timers.start(100, false, 0,
                 [&] { timers.start(50, false, 0, [&] { nestedAt = clock.uptimeMs(); }); });
    const qint64 t0 = clock.uptimeMs();
    timers.advance(1000);
    // The third tick comes at 360 ms. Without the cancel, 1000 ms would hold eight ticks of 120.
    EXPECT_EQ(ticks, 3);
    EXPECT_EQ(nestedAt - t0, 150);
    // A result of -1 means that no timer is waiting.
    EXPECT_EQ(timers.nextDueIn(), -1);
    timers.cancel(12345);  // unknown ids are ignored
}

TEST(FakeTimers, WorkHandedBackFromAnotherThreadRunsOnAdvance) {
    FakeClock clock;
    FakeTimers timers(clock);
    // A default-constructed id matches no running thread, so it serves as the mark for "has not
    // run yet".
    std::thread::id ranOn;
    std::thread worker([&] { timers.runOnMain(0, [&] { ranOn = std::this_thread::get_id(); }); });
    // After the join the work has surely been handed over, so the check that follows proves it is
    // waiting and not merely late.
    worker.join();
    EXPECT_EQ(ranOn, std::thread::id());
    // Runs the waiting work on the calling thread, which plays the part of the main thread.
    timers.runPending();
    EXPECT_EQ(ranOn, std::this_thread::get_id());

    bool late = false;
    timers.runOnMain(80, [&] { late = true; });
    // The delay is exact on virtual time: still waiting at 79 ms, run at 80.
    timers.advance(79);
    EXPECT_FALSE(late);
    timers.advance(1);
    EXPECT_TRUE(late);
}

TEST(FakeSettings, TypedReadsWithFallbacks) {
    FakeSettings settings;
    // An integer read can come back empty, whereas a boolean read needs a fallback from the
    // caller.
    EXPECT_FALSE(settings.integer(defaults::saveKey));
    EXPECT_TRUE(settings.boolean(defaults::paste, true));
    settings.setInteger(defaults::saveKey, 182);
    settings.setBoolean(defaults::paste, false);
    settings.setStringList(defaults::excluded, {"com.a", "com.b"});
    settings.setString(defaults::chromeMenuException, "com.google.Chrome");
    EXPECT_EQ(settings.integer(defaults::saveKey), 182);
    // The fallback is the opposite of the stored value, so a read that ignored the stored false
    // would show.
    EXPECT_FALSE(settings.boolean(defaults::paste, true));
    EXPECT_EQ(settings.stringList(defaults::excluded), (QStringList{"com.a", "com.b"}));
    EXPECT_EQ(settings.string(defaults::chromeMenuException), "com.google.Chrome");
    // A value of another type reads as absent.
    settings.setRaw(defaults::showKey, "abc");
    EXPECT_FALSE(settings.integer(defaults::showKey));
    // With the wrong type stored, the boolean read gives the caller's fallback instead of
    // converting "abc".
    EXPECT_TRUE(settings.boolean(defaults::showKey, true));
    settings.remove(defaults::saveKey);
    EXPECT_FALSE(settings.contains(defaults::saveKey));
}

TEST(FakeWorkspaceAndStatusItem, RecordAndReplay) {
    FakeWorkspace workspace;
    int activations = 0;
    workspace.setActivationHandler([&] { ++activations; });
    workspace.activate(RunningApplication{77, "org.xfce.mousepad", "Mousepad"});
    // The handler has already run when activate returns, so tests need no event loop here.
    EXPECT_EQ(activations, 1);
    EXPECT_EQ(workspace.frontmostApplication()->bundleIdentifier, "org.xfce.mousepad");
    EXPECT_FALSE(workspace.isTerminated(77));
    workspace.terminate(77);
    EXPECT_TRUE(workspace.isTerminated(77));
    // Process 0 was never activated here, and it reads as terminated.
    EXPECT_TRUE(workspace.isTerminated(0));
    workspace.setCanOpenSettings(false);
    // The address is recorded even though opening fails, so a test can check what was attempted.
    EXPECT_FALSE(workspace.openSettingsAddress("accessibility"));
    EXPECT_EQ(workspace.openedAddresses(), QStringList{"accessibility"});
    EXPECT_EQ(workspace.currentApplication().bundleIdentifier, kOwnBundleIdentifier);

    FakeStatusItem item;
    QList<bool> clicks;
    // The flag given to click reaches the handler unchanged, and the handler runs before click
    // returns.
    item.setClickHandler([&](bool context) { clicks << context; });
    item.click(false);
    item.click(true);
    EXPECT_EQ(clicks, (QList<bool>{false, true}));
    item.setToolTip("Tarnel");
    EXPECT_EQ(item.toolTip_, "Tarnel");
}

}  // namespace
