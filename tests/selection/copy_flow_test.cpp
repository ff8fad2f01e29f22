// SPDX-License-Identifier: GPL-3.0-or-later
// The copy that waits for its result (copy-selection shortcut and the user's own Ctrl+C), the
// Ctrl+C permission poll, and the paste on Return into the field that was in front.
#include <QApplication>
#include <QPushButton>

#include "panel/history_table.h"
#include "panel/shelf.h"
#include "platform/settings.h"
#include "selection_fixture.h"
#include "shortcuts/shortcut.h"

namespace {

// Says there is no new content and asks the user to select something and try again. It belongs to
// the copy-selection command; a plain Ctrl+C that brings nothing ends without it.
const QString kNothingNew = QStringLiteral("Không có nội dung mới · hãy bôi đen rồi thử lại");
// The last field marks an auto-repeat. The count from before the change stays at its default here,
// so a copy started by this event takes the clipboard's count at that moment as its baseline.
const KeyEvent kCtrlC{kKeyCodeC, kFlagCommand, false};

}  // namespace

using CopyFlow = SelectionTest;

// The write at 30 ms comes after the 24 ms check, so the next one, at 75 ms, has to find it. Fake
// time moves by steps: 30 + 44 = 74 ms, where nothing is saved yet, and one more millisecond runs
// the check.
TEST_F(CopyFlow, ContentWrittenAfter30msIsSavedByThe75msCheck) {
    tarnel->copySelection();
    EXPECT_EQ(copyItem->presses, 1);
    fake.timers.advance(30);
    editorCopies("xin chào");
    fake.timers.advance(74 - 30);
    EXPECT_TRUE(saved().isEmpty());
    fake.timers.advance(1);
    EXPECT_EQ(saved(), QStringList{"xin chào · Mousepad"});
    // The saved change must be recorded as known, because content whose count equals lastChange is
    // dropped, as ContentAlreadyKnownIsDroppedSilently shows.
    EXPECT_EQ(tarnel->live.lastChange, fake.pasteboards.general().changeCount());
    EXPECT_EQ(statusMessage(), QStringLiteral("Đã lưu trên máy"));
    // The later checks of that copy do nothing, not even the 1250 ms message.
    fake.timers.advance(2000);
    EXPECT_EQ(saved().size(), 1);
    EXPECT_NE(statusMessage(), kNothingNew);
}

// Some applications empty the clipboard before they fill it. The clearing at 10 ms already moves
// the change count, so the checks at 24 and 75 ms see a change without content and must keep
// waiting. The text arrives at 10 + 190 = 200 ms, and the check at 340 ms saves it.
TEST_F(CopyFlow, ClearedThenWrittenIsSavedAt340ms) {
    tarnel->copySelection();
    fake.timers.advance(10);
    fake.pasteboards.fakeGeneral().clearContent();
    fake.timers.advance(190);
    editorCopies("sau khi xoá");
    fake.timers.advance(339 - 200);
    EXPECT_TRUE(saved().isEmpty());
    fake.timers.advance(1);
    EXPECT_EQ(saved(), QStringList{"sau khi xoá · Mousepad"});
}

TEST_F(CopyFlow, NothingNewAfter1250msTellsTheUser) {
    tarnel->copySelection();
    fake.timers.advance(1249);
    EXPECT_NE(statusMessage(), kNothingNew);
    // A non-zero copyingPID means a copy is still waiting for its result; zero means none is. The
    // tests below use it that way.
    EXPECT_NE(tarnel->pendingCopy.copyingPID, 0);
    fake.timers.advance(1);
    EXPECT_EQ(statusMessage(), kNothingNew);
    EXPECT_EQ(tarnel->pendingCopy.copyingPID, 0);
    EXPECT_TRUE(saved().isEmpty());
}

TEST_F(CopyFlow, ContentAlreadyKnownIsDroppedSilently) {
    // The editor's write raises the count by one, so setting lastChange one ahead makes that write
    // look already handled. The wait must then end without saving and without the 1250 ms message,
    // since something did arrive.
    tarnel->live.lastChange =
        fake.pasteboards.general().changeCount() + 1;  // what the editor makes
    tarnel->copySelection();
    editorCopies("đã biết");
    fake.timers.advance(2000);
    EXPECT_TRUE(saved().isEmpty());
    EXPECT_EQ(tarnel->pendingCopy.copyingPID, 0);
    EXPECT_TRUE(statusMessage().isEmpty());
}

TEST_F(CopyFlow, ASecondHotKeySettlesTheFirst) {
    tarnel->copySelection();
    fake.timers.advance(10);
    editorCopies("một");
    // Starting a new copy first looks at what the pending one has brought. Without that, "một"
    // would be lost: its first check is still 14 ms away, and the new copy replaces the wait.
    tarnel->copySelection();  // before the first copy's 24 ms check
    EXPECT_EQ(saved(), QStringList{"một · Mousepad"});
    EXPECT_EQ(copyItem->presses, 2);
    // Counted from the second copy, "hai" arrives at 30 ms, past the 24 ms check, and is picked up
    // by the one at 75 ms. The newest entry comes first in the list.
    fake.timers.advance(30);
    editorCopies("hai");
    fake.timers.advance(100);
    EXPECT_EQ(saved(), (QStringList{"hai · Mousepad", "một · Mousepad"}));
}

// The content does arrive, but with another application in front it can no longer be credited to
// the one the copy was asked of, so it is neither saved nor reported.
TEST_F(CopyFlow, SwitchingApplicationWhilePendingCancelsSilently) {
    tarnel->copySelection();
    fake.workspace.setFrontmost(RunningApplication{88, "org.example.other", "Other"});
    editorCopies("không lưu");
    fake.timers.advance(2000);
    EXPECT_TRUE(saved().isEmpty());
    EXPECT_TRUE(statusMessage().isEmpty());
}

TEST_F(CopyFlow, CopySelectionMessages) {
    struct Case {
        const char* name;
        std::function<void()> arrange;
        QString message;
    };
    // The cases run in order on one fixture. The loop restores the front application, trust,
    // keyboard grab and press result, but not the grantable flag or the exclusion list, so a case
    // added at the end inherits both.
    const QList<Case> cases = {
        {"excluded application",
         [&] {
             fake.workspace.setFrontmost(RunningApplication{77, "org.keepassxc.KeePassXC", "K"});
         },
         "Bỏ qua ứng dụng riêng tư hoặc bị loại trừ"},
        {"this application",
         [&] { fake.workspace.setFrontmost(fake.workspace.currentApplication()); },
         "Bỏ qua ứng dụng riêng tư hoặc bị loại trừ"},
        {"keyboard grabbed", [&] { fake.secureInput.setKeyboardGrabbed(true); },
         "Bỏ qua ứng dụng riêng tư hoặc bị loại trừ"},
        {"not trusted",
         [&] {
             fake.accessibility.setTrusted(false);
             fake.accessibility.setGrantable(false);
         },
         "Cần bật Trợ năng cho Tarnel để chép phần chọn"},
        {"not delivered", [&] { copyItem->pressResult = kAXErrorFailure; },
         "Không gửi được lệnh Sao chép"},
        {"excluded browser",
         [&] {
             fake.workspace.setFrontmost(RunningApplication{77, "com.google.Chrome", "Chrome"});
             fake.settings.setStringList(defaults::excluded, {"com.google.Chrome"});
         },
         "Chrome · chỉ sao chép, không lưu lịch sử"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fake.workspace.setFrontmost(editor);
        fake.accessibility.setTrusted(true);
        fake.secureInput.setKeyboardGrabbed(false);
        copyItem->pressResult = kAXErrorSuccess;
        c.arrange();
        tarnel->copySelection();
        EXPECT_EQ(statusMessage(), c.message);
        // No refusal may leave a wait behind. That includes the excluded browser, whose copy is
        // announced as made but not kept in the history.
        EXPECT_EQ(tarnel->pendingCopy.copyingPID, 0);
        // Several cases expect the same text, so a message left over from the previous case would
        // let the next one pass without showing anything.
        fake.statusItem.toolTip_.clear();
    }
    // Not trusted: the desktop's accessibility settings were asked for.
    EXPECT_EQ(fake.accessibility.trustRequests(), 1);
    EXPECT_EQ(fake.workspace.openedAddresses().size(), 1);
}

// The first Super+Shift+C without accessibility switches it on for the session and says so,
// on the tray and as a notification; the next one copies.
TEST_F(CopyFlow, AccessibilitySwitchedOnByTheShortcutIsTold) {
    fake.accessibility.setTrusted(false);
    tarnel->copySelection();
    const QString told =
        QStringLiteral("Đã bật Trợ năng cho phiên này · ứng dụng mở từ trước có thể cần mở lại");
    EXPECT_EQ(statusMessage(), told);
    EXPECT_EQ(fake.notifications.shown, QStringList{told});
    // The press that switches accessibility on does not fall back to a synthetic Ctrl+C.
    EXPECT_EQ(keysPosted(), 0);
    EXPECT_TRUE(fake.accessibility.isProcessTrusted());
}

TEST_F(CopyFlow, NoAccessibilityAtAllStillCopiesNothingAndSaysWhy) {
    fake.accessibility.setTrusted(false);
    fake.accessibility.setGrantable(false);
    tarnel->copySelection();
    EXPECT_EQ(keysPosted(), 0);
    EXPECT_EQ(statusMessage(), "Cần bật Trợ năng cho Tarnel để chép phần chọn");
    // Runs past the last check at 1250 ms to show that the refusal leaves no delayed attempt
    // behind.
    fake.timers.advance(2000);
    EXPECT_EQ(keysPosted(), 0);
    EXPECT_TRUE(saved().isEmpty());
}

// --- The user's own Ctrl+C ---

class SharedCopy : public SelectionTest {
  protected:
    // The setting has to be in place before configure(), which starts the listener for the shared
    // shortcut. The assertions stop a test here if the listener is not running, since injected
    // keys would then prove nothing.
    void SetUp() override {
        SelectionTest::SetUp();
        fake.settings.setInteger(defaults::saveKey, kSharedCopyShortcut);
        tarnel->configure();
        ASSERT_TRUE(tarnel->tap.listener);
        ASSERT_FALSE(tarnel->waitingForCopyPermission());
    }
};

TEST_F(SharedCopy, OnlyAPlainCtrlCStartsACopy) {
    // kFlagCommand stands for Ctrl and kFlagControl for Super, as the Super+Ctrl+C case shows.
    // Caps Lock is a state, not a held modifier, so it must not turn a Ctrl+C into another
    // shortcut.
    const struct {
        const char* name;
        KeyEvent event;
        bool starts;
    } cases[] = {
        {"Ctrl+C", kCtrlC, true},
        {"Ctrl+C with Caps Lock", {kKeyCodeC, kFlagCommand | kFlagCapsLock, false}, true},
        {"auto-repeat", {kKeyCodeC, kFlagCommand, true}, false},
        {"Ctrl+Shift+C", {kKeyCodeC, kFlagCommand | kFlagShift, false}, false},
        {"Ctrl+Alt+C", {kKeyCodeC, kFlagCommand | kFlagOption, false}, false},
        {"Super+Ctrl+C", {kKeyCodeC, kFlagCommand | kFlagControl, false}, false},
        {"plain C", {kKeyCodeC, 0, false}, false},
        {"Ctrl+V", {kKeyCodeV, kFlagCommand, false}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Ends the copy an earlier case started; otherwise the auto-repeat case would still see
        // the process id left by the Caps Lock case.
        tarnel->cancelCopy();
        ASSERT_TRUE(fake.keyObserver.inject(c.event));
        EXPECT_EQ(tarnel->pendingCopy.copyingPID != 0, c.starts);
    }
}

TEST_F(SharedCopy, TheUsersCopyIsSavedSilently) {
    const QString before = statusMessage();
    fake.keyObserver.inject(kCtrlC);
    editorCopies("của người dùng");
    fake.timers.advance(24);
    EXPECT_EQ(saved(), QStringList{"của người dùng · Mousepad"});
    EXPECT_EQ(statusMessage(), before);  // a success with the panel closed shows nothing
}

// Where the desktop shows no keys (Wayland), the clipboard's change is reported as the copy,
// after it happened, with the count from before: that count is what the checks compare with.
TEST_F(SharedCopy, AClipboardChangeReportedAsTheCopyIsSaved) {
    const qint64 before = fake.pasteboards.fakeGeneral().changeCount();
    editorCopies("thấy qua clipboard");
    // Reported without the count from before, the change would already be the baseline.
    fake.keyObserver.inject(kCtrlC);
    // If the count was 5 before the write and 6 after it, this event starts from 6 and sees no
    // change up to the last check. The second event brings 5 along, so the first check at 24 ms
    // finds 6 and saves.
    fake.timers.advance(1250);
    EXPECT_TRUE(saved().isEmpty());
    KeyEvent change = kCtrlC;
    change.changeBefore = before;
    ASSERT_TRUE(fake.keyObserver.inject(change));
    fake.timers.advance(24);
    EXPECT_EQ(saved(), QStringList{"thấy qua clipboard · Mousepad"});
}

// Same 1250 ms limit as the copy-selection command, but the user did not ask Tarnel for anything
// here, so the status stays as it was.
TEST_F(SharedCopy, ACopyThatBringsNothingEndsSilently) {
    const QString before = statusMessage();
    fake.keyObserver.inject(kCtrlC);
    fake.timers.advance(1250);
    EXPECT_EQ(statusMessage(), before);
    EXPECT_EQ(tarnel->pendingCopy.copyingPID, 0);
}

TEST_F(SharedCopy, IgnoredOrCancelledWhereItMustNotSave) {
    // In an excluded application: cancels and starts nothing.
    fake.keyObserver.inject(kCtrlC);
    fake.workspace.setFrontmost(RunningApplication{90, "org.keepassxc.KeePassXC", "KeePassXC"});
    fake.keyObserver.inject(kCtrlC);
    EXPECT_EQ(tarnel->pendingCopy.copyingPID, 0);
    // Under another application's keyboard grab: the same.
    fake.workspace.setFrontmost(editor);
    fake.secureInput.setKeyboardGrabbed(true);
    fake.keyObserver.inject(kCtrlC);
    EXPECT_EQ(tarnel->pendingCopy.copyingPID, 0);
    // While a copy-selection command waits for its content: ignored.
    fake.secureInput.setKeyboardGrabbed(false);
    tarnel->copySelection();
    // An unchanged sequence number shows that the key did not start a new copy in place of the
    // waiting one, and explicitSelection that the wait still belongs to the command.
    const quint64 generation = tarnel->pendingCopy.copySequence;
    fake.keyObserver.inject(kCtrlC);
    EXPECT_TRUE(tarnel->pendingCopy.explicitSelection);
    EXPECT_EQ(tarnel->pendingCopy.copySequence, generation);
}

TEST_F(SharedCopy, OurOwnSyntheticCtrlCNeverStartsACopy) {
    install({});  // no Edit menu: the copy goes out as a synthetic Ctrl+C
    tarnel->copySelection();
    ASSERT_EQ(keysPosted(), 1);
    // Ends the command's own wait, because a waiting command ignores Ctrl+C anyway and would hide
    // whether the echo was recognised. The expected echo has to outlive this cancel.
    tarnel->cancelCopy();
    fake.keyObserver.inject(kCtrlC);  // our own keystroke coming back
    EXPECT_EQ(tarnel->pendingCopy.copyingPID, 0);
    // One posted keystroke excuses one incoming event. If the mark stayed set, the user's real
    // copies would be ignored too.
    fake.keyObserver.inject(kCtrlC);  // the user's next one
    EXPECT_NE(tarnel->pendingCopy.copyingPID, 0);
}

TEST_F(SharedCopy, TwoQuickCopiesTheSecondSettlesTheFirst) {
    fake.keyObserver.inject(kCtrlC);
    editorCopies("thứ nhất");
    // No time passes between the two keys, so the second one itself saves the first content,
    // before any timed check, and then opens its own wait.
    fake.keyObserver.inject(kCtrlC);
    EXPECT_EQ(saved(), QStringList{"thứ nhất · Mousepad"});
    EXPECT_NE(tarnel->pendingCopy.copyingPID, 0);
}

// The poll ticks every 2000 ms, so 60 ticks give the user two minutes. After 59 the timer is still
// active; the 60th clears its id to 0 and leaves no timer running, though the permission is still
// missing.
TEST(CopyPermission, ThePollTicks60TimesThenStops) {
    FakePlatform fake;
    fake.keyObserver.setPermitted(false);
    fake.settings.setInteger(defaults::saveKey, kSharedCopyShortcut);
    Tarnel tarnel(fake.services());
    tarnel.configure();
    ASSERT_TRUE(tarnel.waitingForCopyPermission());
    tarnel.retryPermission();
    fake.timers.advance(2000 * 59);
    EXPECT_TRUE(fake.timers.isActive(tarnel.permission.permissionRetry));
    EXPECT_EQ(tarnel.permission.permissionChecks, 59);
    fake.timers.advance(2000);
    EXPECT_EQ(tarnel.permission.permissionRetry, 0u);
    EXPECT_EQ(fake.timers.activeCount(), 0);
    EXPECT_TRUE(tarnel.waitingForCopyPermission());
}

TEST(CopyPermission, GrantedWhileThePollRunsStartsTheObserver) {
    FakePlatform fake;
    fake.keyObserver.setPermitted(false);
    fake.settings.setInteger(defaults::saveKey, kSharedCopyShortcut);
    Tarnel tarnel(fake.services());
    tarnel.configure();
    tarnel.requestCopyPermission();
    // Two ticks, at 2 and 4 s, find the permission refused. The one at 6 s finds it granted,
    // starts the observer and ends the poll.
    fake.timers.advance(4000);
    fake.keyObserver.setPermitted(true);
    fake.timers.advance(2000);
    EXPECT_TRUE(tarnel.tap.listener);
    EXPECT_TRUE(fake.keyObserver.isRunning());
    EXPECT_FALSE(tarnel.waitingForCopyPermission());
    EXPECT_EQ(tarnel.permission.permissionRetry, 0u);
    // The desktop stops the observer: the next refresh starts it again.
    fake.keyObserver.stopByDesktop();
    tarnel.refreshPermission();
    EXPECT_TRUE(fake.keyObserver.isRunning());
}

// --- Paste on Return into the field that was in front ---

class PasteOnReturn : public SelectionTest {
  protected:
    // Stores one entry, so that choose() has something to put on the clipboard, and turns on
    // pasting after the choice.
    void SetUp() override {
        SelectionTest::SetUp();
        fake.settings.setBoolean(defaults::paste, true);
        tarnel->registered.hotShow = tarnel->registered.hotSave = tarnel->registered.hotSelection =
            true;
        const QString text = QStringLiteral("dán tôi");
        ASSERT_TRUE(tarnel->store->save(text.toUtf8(), kTextItem, text,
                                        QString::fromLatin1(NSPasteboardTypeString), "Ghi chú"));
    }
    // A failed assertion returns from this helper but not from the test that called it.
    void openAndChoose() {
        tarnel->show();
        ASSERT_TRUE(tarnel->panelVisible());
        tarnel->choose();
        ASSERT_FALSE(tarnel->panelVisible());
    }
    // Says the entry is copied and that Ctrl+V in the right field will paste it. It is the
    // fallback when the paste cannot be made.
    const QString kHint = QStringLiteral("Đã sao chép · nhấn Ctrl+V trong ô cần dán");
};

TEST_F(PasteOnReturn, PastesIntoTheRememberedField) {
    tarnel->show();
    // The button offers to paste because a usable field was remembered when the panel opened; with
    // a password field it offers just to copy.
    EXPECT_EQ(tarnel->views.copy->text(), QStringLiteral("Dán  ↵"));
    tarnel->choose();
    // The first look at the target comes 80 ms after the choice, so nothing may be pressed at 79
    // ms.
    fake.timers.advance(79);
    EXPECT_EQ(pasteItem->presses, 0);
    fake.timers.advance(1);
    EXPECT_EQ(pasteItem->presses, 1);
    EXPECT_TRUE(statusMessage().isEmpty());
    // Already back in front: nothing to ask the window manager.
    EXPECT_TRUE(fake.workspace.activationRequests().isEmpty());
}

TEST_F(PasteOnReturn, WaitsForTheTargetToComeBackToTheFront) {
    tarnel->show();
    fake.workspace.setFrontmost(fake.workspace.currentApplication());  // the panel still in front
    tarnel->choose();
    fake.timers.advance(200);
    EXPECT_EQ(pasteItem->presses, 0);
    fake.workspace.setFrontmost(editor);
    // While the target is away the paste is tried again at short intervals, so it follows within
    // 40 ms of the editor's return.
    fake.timers.advance(40);
    EXPECT_EQ(pasteItem->presses, 1);
}

// The window in front when the panel opened is asked for again when something else has the
// focus after the panel closed, and the paste follows once it is back.
TEST_F(PasteOnReturn, AsksForTheRememberedWindowAndPastesWhenItIsBack) {
    const RunningApplication other{88, QStringLiteral("org.example.other"), QStringLiteral("Khác")};
    RunningApplication otherWindow = editor;
    otherWindow.window = 0x600009;
    struct Case {
        const char* name;
        std::optional<RunningApplication> inFrontAfterClosing;
    };
    // The last case keeps the same application with a different window: matching the process alone
    // would paste into the wrong window.
    const Case cases[] = {{"another application", other},
                          {"nothing", std::nullopt},
                          {"another window of the editor", otherWindow}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RunningApplication remembered = editor;
        remembered.window = 0x600003;
        fake.workspace.setFrontmost(remembered);
        pasteItem->presses = 0;
        // The fake keeps its requests across cases, so each case counts from where the last one
        // ended, while the press count is reset.
        const qsizetype asked = fake.workspace.activationRequests().size();
        openAndChoose();
        fake.workspace.setFrontmost(c.inFrontAfterClosing);
        fake.timers.advance(80);
        ASSERT_EQ(fake.workspace.activationRequests().size(), asked + 1);
        EXPECT_EQ(fake.workspace.activationRequests().back().window, 0x600003u);
        EXPECT_EQ(fake.workspace.activationRequests().back(), editor);
        // Long enough for several more tries, which must neither paste nor repeat the request. The
        // total stays well below the roughly one second after which the wait is given up.
        fake.timers.advance(400);
        EXPECT_EQ(pasteItem->presses, 0);
        fake.workspace.setFrontmost(remembered);
        fake.timers.advance(40);
        EXPECT_EQ(pasteItem->presses, 1);
        EXPECT_EQ(fake.workspace.activationRequests().size(), asked + 1) << "asked more than once";
        EXPECT_TRUE(statusMessage().isEmpty());
    }
}

TEST_F(PasteOnReturn, AWindowThatNeverComesBackGetsTheHint) {
    openAndChoose();
    fake.workspace.setFrontmost(fake.workspace.currentApplication());
    fake.workspace.setCanActivate(false);
    fake.timers.advance(80);
    EXPECT_EQ(fake.workspace.activationRequests().size(), 1);
    // 80 + 919 = 999 ms after the choice the paste is still waiting and silent; within the next 40
    // ms it gives up and shows the hint.
    fake.timers.advance(919);
    EXPECT_EQ(pasteItem->presses, 0);
    EXPECT_TRUE(statusMessage().isEmpty());
    fake.timers.advance(40);
    EXPECT_EQ(pasteItem->presses, 0);
    EXPECT_EQ(keysPosted(), 0);
    EXPECT_EQ(statusMessage(), kHint);
}

TEST_F(PasteOnReturn, FocusMovedMeansTheHintInstead) {
    openAndChoose();
    // The editor stays in front but another field has the focus, so the text would land in the
    // wrong place. The hint comes by 100 ms, without the full wait for a window to return.
    focusOn(FakeAccessibility::node(kAXTextFieldRole));
    fake.timers.advance(100);
    EXPECT_EQ(pasteItem->presses, 0);
    EXPECT_EQ(keysPosted(), 0);
    EXPECT_EQ(statusMessage(), kHint);
}

TEST_F(PasteOnReturn, APasswordFieldIsNeverRememberedSoNothingIsPasted) {
    focusOn(FakeAccessibility::node(kAXPasswordTextRole));
    tarnel->show();
    EXPECT_EQ(tarnel->views.copy->text(), QStringLiteral("Sao chép  ↵"));
    tarnel->choose();
    // With no remembered field there is nothing to wait for, so the hint appears at once, before
    // any timer runs.
    EXPECT_EQ(statusMessage(), kHint);
    fake.timers.advance(2000);
    EXPECT_EQ(pasteItem->presses, 0);
}

TEST_F(PasteOnReturn, ATargetThatQuitGetsTheHint) {
    openAndChoose();
    // A process that has ended cannot come back to the front, so the hint does not wait out the
    // full second.
    fake.workspace.terminate(kEditorPid);
    fake.timers.advance(100);
    EXPECT_EQ(pasteItem->presses, 0);
    EXPECT_EQ(statusMessage(), kHint);
}

TEST_F(PasteOnReturn, AClipboardChangedMeanwhileGetsNothing) {
    openAndChoose();
    // The chosen entry is no longer on the clipboard. Pasting would insert "khác", and the hint
    // would tell the user to do the same by hand, so neither happens.
    editorCopies("khác");
    fake.timers.advance(2000);
    EXPECT_EQ(pasteItem->presses, 0);
    EXPECT_TRUE(statusMessage().isEmpty());
}
