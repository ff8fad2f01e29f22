// SPDX-License-Identifier: GPL-3.0-or-later
// Pictures copied from a browser's context menu: the click observer that follows the
// application in front, the watch a context click starts and the order of its checks, and
// the switch with its exception for an excluded browser.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>
#include <memory>

#include "fake/fake_platform.h"
#include "platform/key_codes.h"
#include "platform/pasteboard_types.h"
#include "platform/settings.h"
#include "selection/browser.h"

namespace {

// Drives the controller's watch for browser pictures against a fake platform, so clicks,
// clipboard, settings and time are all set by the test. The usual path is an application put in
// front, a click injected, the fake clipboard changed and the fake timers advanced; the results
// are then read from the store, the tray's tooltip and the watch's own fields. Order matters: the
// observer must be running before a click is injected, and the clipboard normally changes after
// it, because a watch judges changes against the count it started from. Tables of cases share one
// controller, so each loop resets what the previous case left.
const RunningApplication kChrome{500, QStringLiteral("com.google.Chrome"),
                                 QStringLiteral("Google Chrome")};
// The display name differs from the source expected in the history ("Google Chrome"), so a test
// fails if the desktop's name is stored unchanged. The Chromium entry below works the same way.
const RunningApplication kChromeDev{501, QStringLiteral("com.google.Chrome.dev"),
                                    QStringLiteral("Google Chrome (dev)")};
const RunningApplication kChromium{502, QStringLiteral("chromium"),
                                   QStringLiteral("Chromium Web Browser")};
// Not a browser: in front it must leave the click observer stopped, and its process id also serves
// as a foreign owner of the clipboard.
const RunningApplication kEditor{77, QStringLiteral("org.example.editor"),
                                 QStringLiteral("Editor")};

const MouseEvent kRightClick{MouseButton::Right, 0};
// A left click with `kFlagControl` held has to start a watch just as the right click does, while
// the plain left click below is sent into a running watch to shorten it.
const MouseEvent kSuperClick{MouseButton::Left, kFlagControl};
const MouseEvent kLeftClick{MouseButton::Left, 0};

// Encodes a plain 40 × 30 picture in memory. Another colour gives other bytes, which matters when
// a test must show that a second picture was not stored: with identical bytes, an unchanged item
// count could also come from a repeat.
QByteArray pngBytes(QColor color = QColor(200, 60, 30)) {
    QImage image(40, 30, QImage::Format_RGB32);
    image.fill(color);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

const QString kPng = QString::fromLatin1(NSPasteboardTypePNG);
const QString kText = QString::fromLatin1(NSPasteboardTypeString);

// Gives each test its own platform, controller and in-memory history, with Chrome in front, so the
// click observer already runs when the test body starts. An assertion failing in `SetUp` keeps the
// body from running without a store.
class BrowserWatchTest : public ::testing::Test {
  protected:
    void SetUp() override {
        tarnel = std::make_unique<Tarnel>(fake.services());
        tarnel->store = Memory::initAt(QStringLiteral(":memory:"));
        ASSERT_TRUE(tarnel->store);
        front(kChrome);
    }

    // Brings an application to the front as the desktop does, telling the controller.
    void front(const std::optional<RunningApplication>& app) {
        fake.workspace.setFrontmost(app);
        tarnel->chromeFocus();
    }
    // A watch counts as running while it has both a browser process and a timer; either one at
    // zero means it has ended.
    bool watching() const { return tarnel->chrome.chromePID != 0 && tarnel->chrome.chromeTimer; }
    FakePasteboard& board() { return fake.pasteboards.fakeGeneral(); }
    // The browser's focused element: a password field, or a plain text field.
    void focusPassword(bool password) {
        // Replaces the accessibility tree of Chrome's process only (500), so it has no bearing on
        // cases that put another browser in front.
        const FakeNode field = FakeAccessibility::node(password ? QStringLiteral("AXPasswordText")
                                                                : QStringLiteral("AXTextField"));
        fake.accessibility.addApplication(kChrome.processIdentifier,
                                          FakeAccessibility::application({}, field));
    }
    // A picture put on the clipboard by a process, the browser's by default.
    void copyPicture(qint64 owner = kChrome.processIdentifier) {
        board().setItem({{kPng, pngBytes()}}, owner);
    }

    // The source of every saved item.
    QStringList saved() {
        // One entry per stored item, so a comparison with a one-element list checks the name and
        // also that nothing else was saved.
        QStringList list;
        for (const ItemRow& row : tarnel->store->find(QString(), 0, false)) list.append(row.source);
        return list;
    }

    // Declared before the controller, so destroyed after it: the controller is built on this
    // object's services and must not outlive them.
    FakePlatform fake;
    std::unique_ptr<Tarnel> tarnel;
};

TEST_F(BrowserWatchTest, APictureFromTheContextMenuIsSavedUnderTheBrowsersName) {
    struct Case {
        RunningApplication browser;
        MouseEvent click;
        QString source;
    };
    const Case cases[] = {{kChrome, kRightClick, "Google Chrome"},
                          {kChromeDev, kSuperClick, "Google Chrome"},
                          {kChromium, kRightClick, "Chromium"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.browser.bundleIdentifier.toStdString());
        // The history is shared by the loop; without this, `saved()` would also list the pictures
        // of earlier cases.
        ASSERT_TRUE(tarnel->store->exec("DELETE FROM clip"));
        front(c.browser);
        ASSERT_TRUE(fake.mouseObserver.isRunning());
        ASSERT_TRUE(fake.mouseObserver.inject(c.click));
        ASSERT_TRUE(watching());
        EXPECT_EQ(fake.timers.intervalOf(tarnel->chrome.chromeTimer), 120);
        EXPECT_EQ(fake.timers.toleranceOf(tarnel->chrome.chromeTimer), 25);

        fake.timers.advance(1000);  // the menu is open, nothing copied yet
        EXPECT_TRUE(watching());
        copyPicture(c.browser.processIdentifier);
        // The 1000 ms above cover the looks at 120 to 960; the next one, at 1080, falls within
        // these 120 and finds the picture.
        fake.timers.advance(120);
        EXPECT_FALSE(watching());
        EXPECT_EQ(saved(), QStringList{c.source});
        // The saved picture's change must also be recorded as the last one seen, not just stored.
        EXPECT_EQ(tarnel->live.lastChange, board().changeCount());
    }
}

// One name per application: text saved from the browser in front carries the same name as its
// context-menu pictures, whatever its desktop entry calls it.
TEST_F(BrowserWatchTest, TextFromTheBrowserCarriesTheSameName) {
    // A null `source` means that the application keeps the name the desktop gives it, as the
    // editor does.
    const struct {
        RunningApplication app;
        const char* source;
    } cases[] = {{kChromium, "Chromium"}, {kChromeDev, "Google Chrome"}, {kEditor, nullptr}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.app.bundleIdentifier.toStdString());
        ASSERT_TRUE(tarnel->store->exec("DELETE FROM clip"));
        front(c.app);
        // The bundle identifier makes the text different in each case. No click or timer is
        // involved here: `saveNow` stores the text directly.
        board().setItem({{kText, QByteArray("một đoạn chữ ") + c.app.bundleIdentifier.toUtf8()}});
        tarnel->saveNow();
        EXPECT_EQ(saved(),
                  QStringList{c.source ? QString::fromUtf8(c.source) : c.app.localizedName});
        EXPECT_EQ(applicationName(c.app),
                  c.source ? QString::fromUtf8(c.source) : c.app.localizedName);
    }
}

TEST_F(BrowserWatchTest, TheObserverFollowsTheApplicationInFrontAndTheSettings) {
    const QString skip = QString::fromLatin1(defaults::skipChromeImages);
    EXPECT_TRUE(fake.mouseObserver.isRunning());
    front(kEditor);
    EXPECT_FALSE(fake.mouseObserver.isRunning());
    front(kChromium);
    EXPECT_TRUE(fake.mouseObserver.isRunning());
    front(std::nullopt);
    EXPECT_FALSE(fake.mouseObserver.isRunning());

    // The settings are written behind the controller's back, so `front` follows each change to
    // make it decide again about the observer.
    fake.settings.setBoolean(skip, true);
    front(kChrome);
    EXPECT_FALSE(fake.mouseObserver.isRunning());
    fake.settings.setBoolean(skip, false);
    // Skipping was switched off just before, so the exclusion alone has to keep the observer
    // stopped.
    fake.settings.setStringList(QString::fromLatin1(defaults::excluded), {"com.google.Chrome"});
    front(kChrome);
    EXPECT_FALSE(fake.mouseObserver.isRunning());

    // The desktop's activation report re-arms it.
    fake.settings.remove(QString::fromLatin1(defaults::excluded));
    // From here `chromeFocus` is reached through the workspace's handler, not called by the test.
    fake.workspace.setActivationHandler([this] { tarnel->chromeFocus(); });
    fake.workspace.activate(kChromeDev);
    EXPECT_TRUE(fake.mouseObserver.isRunning());
}

TEST_F(BrowserWatchTest, TheChecksEndTheWatchInTheirOrder) {
    struct Step {
        enum { Advance, Text, Clear, Picture, LeftClick, Switch, Quit, Secure } what;
        // Read by `Advance` alone; the other steps leave the clock where it is.
        qint64 ms = 0;
    };
    struct Case {
        const char* name;
        std::vector<Step> steps;
        qint64 endsWithinMs;  // -1: still watching after the steps
        bool saves;
    };
    using S = Step;
    // Each end is the first 120 ms tick at or past the limit. Two seconds after another click, the
    // tick at 1920 is too early and the one at 2040 ends the watch; 25 seconds lie between 24,960
    // and 25,080. An emptied clipboard is first noticed at 120, so its second runs out at 1120 and
    // the tick at 1200 ends it.
    const Case cases[] = {
        {"text change ends it silently", {{S::Text}}, 120, false},
        {"empty clipboard leaves one second", {{S::Clear}}, 1200, false},
        {"empty then text ends at the text",
         {{S::Clear}, {S::Advance, 360}, {S::Text}},
         120,
         false},
        {"empty then a picture saves it", {{S::Clear}, {S::Advance, 360}, {S::Picture}}, 120, true},
        {"another click leaves two seconds", {{S::LeftClick}}, 2040, false},
        {"nothing happens for 25 seconds", {}, 25'080, false},
        {"a switch of process ends it", {{S::Switch}, {S::Picture}}, 120, false},
        {"the browser quitting ends it", {{S::Quit}, {S::Picture}}, 120, false},
        {"a focused password field ends it", {{S::Secure}, {S::Picture}}, 120, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(tarnel->store->exec("DELETE FROM clip"));
        focusPassword(false);
        // Bypasses `chromeFocus`, as do the Switch and Quit steps: the observer stays armed from
        // `SetUp`, and the watch itself has to notice on its next look that the process in front
        // changed.
        fake.workspace.setFrontmost(kChrome);
        // Gives the click a known starting point; the previous case may have left a picture or an
        // empty clipboard.
        board().setItem({{kText, "before"}});
        ASSERT_TRUE(fake.mouseObserver.inject(kRightClick));
        ASSERT_TRUE(watching());
        // Steps without an `Advance` between them are seen by the same look. In "a switch of
        // process ends it" the picture is already there when the timer fires, so the process has
        // to be checked before the picture, or it would be saved.
        for (const Step& step : c.steps) {
            switch (step.what) {
                case S::Advance:
                    fake.timers.advance(step.ms);
                    break;
                case S::Text:
                    board().setItem({{kText, "copied link text"}});
                    break;
                case S::Clear:
                    board().clearContent();
                    break;
                case S::Picture:
                    copyPicture();
                    break;
                case S::LeftClick:
                    fake.mouseObserver.inject(kLeftClick);
                    break;
                case S::Switch:
                    // Keeps the bundle identifier and changes only the process id, so a watch that
                    // compared identifiers would miss the switch.
                    fake.workspace.setFrontmost(RunningApplication{
                        kChrome.processIdentifier + 1, kChrome.bundleIdentifier, "Google Chrome"});
                    break;
                case S::Quit:
                    fake.workspace.setFrontmost(std::nullopt);
                    break;
                case S::Secure:
                    focusPassword(true);
                    break;
            }
        }
        // Ends no earlier and no later than it should.
        fake.timers.advance(c.endsWithinMs - 120);
        // Cases ending at 120 have advanced by 0 so far, so only the longer ones are checked for
        // ending too early.
        EXPECT_TRUE(watching() || c.endsWithinMs == 120);
        fake.timers.advance(120);
        EXPECT_FALSE(watching());
        EXPECT_EQ(saved().size(), c.saves ? 1 : 0);
        // A silent end: the tray icon says nothing.
        EXPECT_TRUE(fake.statusItem.toolTip_.isEmpty());
        // Failed expectations do not leave the loop, so this keeps a watch that overran from
        // reaching the next case.
        tarnel->endChromeMenu();
    }
}

TEST_F(BrowserWatchTest, ContentThatIsNotThisBrowsersPictureIsLeftAlone) {
    const QByteArray png = pngBytes();
    const QString files = QString::fromLatin1(NSPasteboardTypeFileURL);
    const qint64 chrome = kChrome.processIdentifier;
    struct Case {
        const char* name;
        PasteboardItem item;
        qint64 owner;     // the process holding the clipboard
        QString message;  // the tray's word, empty when silent
    };
    // The owner and the `org.nspasteboard.source` marker are tested separately: a picture held by
    // the editor's process is refused even when its marker names Chrome. The last entry is a
    // complete PNG followed by 16 MiB of zeros, so it exceeds 16,777,216 bytes by the PNG's own
    // length, and is the one case that must show a message.
    const Case cases[] = {
        {"a file list beside a picture", {{files, "file:///tmp/a.png\n"}, {kPng, png}}, chrome, ""},
        {"a private marker", {{kPng, png}, {"x-kde-passwordManagerHint", "secret"}}, chrome, ""},
        {"written by another application",
         {{kPng, png}, {"org.nspasteboard.source", "org.example.editor"}},
         chrome,
         ""},
        {"planted by another process", {{kPng, png}}, kEditor.processIdentifier, ""},
        {"planted under the browser's name",
         {{kPng, png}, {"org.nspasteboard.source", "com.google.Chrome"}},
         kEditor.processIdentifier,
         ""},
        {"held by a process the display cannot tell", {{kPng, png}}, -1, ""},
        {"a picture over 16 MiB",
         {{kPng, png + QByteArray(16 * 1024 * 1024, '\0')}},
         chrome,
         "Ảnh lớn hơn 16 MB"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fake.statusItem.toolTip_.clear();
        ASSERT_TRUE(fake.mouseObserver.inject(kRightClick));
        board().setItem(c.item, c.owner);
        fake.timers.advance(120);
        EXPECT_FALSE(watching());
        EXPECT_TRUE(saved().isEmpty());
        EXPECT_EQ(fake.statusItem.toolTip_, c.message);
        fake.timers.advance(2000);  // the icon's flash passes
    }

    // The browser naming itself as the writer is fine.
    ASSERT_TRUE(fake.mouseObserver.inject(kRightClick));
    board().setItem({{kPng, png}, {"org.nspasteboard.source", "com.google.Chrome"}}, chrome);
    fake.timers.advance(120);
    EXPECT_EQ(saved(), QStringList{"Google Chrome"});
}

// Where clicks cannot be seen (Wayland), the clipboard's change while the browser is in front
// stands for the menu's command; its writer cannot be told, and the usual checks still apply.
TEST_F(BrowserWatchTest, AChangeWhileTheBrowserIsInFrontStandsForTheMenu) {
    // Taken before the copy, because here the picture is already on the clipboard when the event
    // arrives. Passed as `changeBefore`, it lets the watch see that picture as new. An owner of
    // -1, refused after a real click in the test above, is accepted on this path.
    const qint64 before = board().changeCount();
    copyPicture(-1);
    MouseEvent change = kRightClick;
    change.changeBefore = before;
    ASSERT_TRUE(fake.mouseObserver.inject(change));
    fake.timers.advance(120);
    EXPECT_EQ(saved(), QStringList{"Google Chrome"});

    // Another application naming itself as the writer is still left alone.
    const qint64 next = board().changeCount();
    board().setItem({{kPng, pngBytes(Qt::blue)}, {"org.nspasteboard.source", "org.example.editor"}},
                    -1);
    change.changeBefore = next;
    ASSERT_TRUE(fake.mouseObserver.inject(change));
    fake.timers.advance(120);
    EXPECT_EQ(saved().size(), 1);
}

TEST_F(BrowserWatchTest, ANewContextClickGivesTheEarlierWatchItsLastLook) {
    ASSERT_TRUE(fake.mouseObserver.inject(kRightClick));
    copyPicture();
    ASSERT_TRUE(fake.mouseObserver.inject(kRightClick));  // before the timer looked
    // No time has passed, so the picture can only have been saved while the second click was being
    // handled.
    EXPECT_EQ(saved(), QStringList{"Google Chrome"});
    EXPECT_TRUE(watching());
    // The new watch starts from the current count, so the picture just saved is not new to it.
    EXPECT_EQ(tarnel->chrome.chromeStart, board().changeCount());
}

TEST_F(BrowserWatchTest, TheSwitchKeepsAnExceptionOnlyForAnExcludedBrowser) {
    const QString skip = QString::fromLatin1(defaults::skipChromeImages);
    const QString exception = QString::fromLatin1(defaults::chromeMenuException);
    const QString excluded = QString::fromLatin1(defaults::excluded);
    struct Case {
        const char* name;
        bool excluded;
        bool skipping;
        QString exceptionBefore;
        bool skipAfter;
        QString exceptionAfter;  // empty: none
        bool enabledAfter;
    };
    // The exception counts only when it names this very browser. In the last case it names the
    // beta channel, so pictures from Chrome are off before the toggle; toggling turns them on and
    // replaces the exception. Where Chrome is not excluded, the toggle flips the skip switch and
    // leaves no exception behind.
    const Case cases[] = {
        {"on, not excluded", false, false, "", true, "", false},
        {"off, not excluded", false, true, "com.google.Chrome", false, "", true},
        {"excluded without exception", true, false, "", false, "com.google.Chrome", true},
        {"excluded with exception", true, false, "com.google.Chrome", true, "", false},
        {"excluded, exception of another channel", true, false, "com.google.Chrome.beta", false,
         "com.google.Chrome", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fake.settings.setStringList(excluded,
                                    c.excluded ? QStringList{"com.google.Chrome"} : QStringList{});
        fake.settings.setBoolean(skip, c.skipping);
        if (c.exceptionBefore.isEmpty())
            fake.settings.remove(exception);
        else
            fake.settings.setString(exception, c.exceptionBefore);
        tarnel->toggleChrome(kChrome.bundleIdentifier);
        // The fallback is the opposite of the expected value, so a key that was never written
        // fails the check.
        EXPECT_EQ(fake.settings.boolean(skip, !c.skipAfter), c.skipAfter);
        EXPECT_EQ(fake.settings.string(exception).value_or(QString()), c.exceptionAfter);
        EXPECT_EQ(tarnel->chromeImagesEnabled(kChrome.bundleIdentifier), c.enabledAfter);
        EXPECT_EQ(fake.mouseObserver.isRunning(), c.enabledAfter);  // re-armed at once
    }
    // The loop ends with pictures enabled for Chrome; that must not extend to an application that
    // is no browser.
    EXPECT_FALSE(tarnel->chromeImagesEnabled(kEditor.bundleIdentifier));
}

}  // namespace
