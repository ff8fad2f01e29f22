// SPDX-License-Identifier: GPL-3.0-or-later
// End-to-end tests of the X11 keyboard services on the virtual display, driven by xdotool.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QApplication>
#include <QClipboard>
#include <QDeadlineTimer>
#include <QLineEdit>
#include <QProcess>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>
#include <QWindow>
#include <cstdlib>
#include <functional>
#include <memory>
#include <vector>

#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>
#include <xcb/xtest.h>

#include "platform/key_codes.h"
#include "platform/x11/x11_hot_keys.h"
#include "platform/x11/x11_keymap.h"
#include "platform/x11/x11_observers.h"
#include "platform/x11/x11_secure_input.h"
#include "platform/x11/x11_synthetic_keys.h"

namespace {

// Runs the event loop until cond holds or the deadline passes.
bool waitFor(const std::function<bool()>& cond, int ms = 5000) {
    QTimer tick;
    tick.start(10);
    QDeadlineTimer deadline(ms);
    while (!cond()) {
        if (deadline.hasExpired()) return false;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    return true;
}

int xdotool(const QStringList& args) {
    return QProcess::execute("xdotool", args);
}

// A second client holding a grab, ended with the test.
class GrabClient {
  public:
    explicit GrabClient(const QStringList& args) {
        process_.start(TARNEL_GRAB_CLIENT, args);
        process_.waitForReadyRead(5000);
        answer_ = QString::fromUtf8(process_.readLine()).trimmed();
    }
    ~GrabClient() { stop(); }
    void stop() {
        if (process_.state() == QProcess::NotRunning) return;
        process_.closeWriteChannel();
        if (!process_.waitForFinished(3000)) process_.kill();
        process_.waitForFinished(3000);
    }
    const QString& answer() const { return answer_; }

  private:
    QProcess process_;
    QString answer_;
};

// A private connection for checks the services under test must not influence.
struct Display {
    Display() : c(xcb_connect(nullptr, nullptr)), symbols(xcb_key_symbols_alloc(c)) {
        root = rootWindow(c);
        map = readModifierMap(c, symbols);
    }
    ~Display() {
        xcb_key_symbols_free(symbols);
        xcb_disconnect(c);
    }
    xcb_keycode_t keycode(xcb_keysym_t sym) {
        xcb_keycode_t* codes = xcb_key_symbols_get_keycode(symbols, sym);
        const xcb_keycode_t code = codes ? codes[0] : 0;
        std::free(codes);
        return code;
    }
    // True when this client can grab the key with mask: nobody else holds it.
    bool keyIsFree(xcb_keycode_t code, uint16_t mask) {
        xcb_generic_error_t* error = xcb_request_check(
            c,
            xcb_grab_key_checked(c, 1, root, mask, code, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC));
        if (error) {
            std::free(error);
            return false;
        }
        // Answered, so the key is free again for the next client's request.
        std::free(xcb_request_check(c, xcb_ungrab_key_checked(c, code, root, mask)));
        return true;
    }
    // True when this client can grab the pointer: no other client holds it. The window
    // manager holds a click it took (click to focus) until it lets the click through; raw
    // events for that click are sent only then.
    bool pointerIsFree() {
        xcb_grab_pointer_reply_t* r = xcb_grab_pointer_reply(
            c,
            xcb_grab_pointer(c, 0, root, 0, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC,
                             XCB_WINDOW_NONE, XCB_CURSOR_NONE, XCB_CURRENT_TIME),
            nullptr);
        const bool free = r && r->status == XCB_GRAB_STATUS_SUCCESS;
        std::free(r);
        if (free) std::free(xcb_request_check(c, xcb_ungrab_pointer_checked(c, XCB_CURRENT_TIME)));
        return free;
    }
    bool keyIsDown(xcb_keycode_t code) {
        xcb_query_keymap_reply_t* r = xcb_query_keymap_reply(c, xcb_query_keymap(c), nullptr);
        const bool down = r && (r->keys[code / 8] & (1 << (code % 8)));
        std::free(r);
        return down;
    }
    xcb_connection_t* c;
    xcb_key_symbols_t* symbols;
    xcb_window_t root;
    X11ModifierMap map;
};

// A window of our own that has the keyboard focus: a line edit above an empty click area.
class KeyboardE2E : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        window = new QWidget;
        window->setWindowTitle("keyboard-e2e");
        auto* layout = new QVBoxLayout(window);
        edit = new QLineEdit;
        edit->setContextMenuPolicy(Qt::NoContextMenu);
        layout->addWidget(edit);
        layout->addStretch();
        window->resize(320, 240);
        window->show();
        ASSERT_TRUE(waitFor([] { return window->windowHandle()->isExposed(); }));
    }
    static void TearDownTestSuite() {
        delete window;
        window = nullptr;
    }

    // Activates the window and proves that typed keys reach the line edit.
    void focusEdit() {
        const QString id = QString::number(window->winId());
        xdotool({"windowactivate", "--sync", id});
        xdotool({"mousemove", "--window", id, "100", "15", "click", "1"});
        edit->clear();
        xdotool({"type", "k"});
        ASSERT_TRUE(waitFor([] { return edit->text() == "k"; })) << edit->text().toStdString();
        edit->clear();
        // The click is over only when the window manager has let it through.
        Display display;
        ASSERT_TRUE(waitFor([&] { return display.pointerIsFree(); }));
    }

    static QWidget* window;
    static QLineEdit* edit;
};
QWidget* KeyboardE2E::window = nullptr;
QLineEdit* KeyboardE2E::edit = nullptr;

struct Combination {
    quint32 modifiers;
    const char* xdotool;
};
const Combination kCombinations[] = {
    {kShiftKey | kCommandKey, "ctrl+shift"},
    {kControlKey | kOptionKey, "super+alt"},
    {kOptionKey | kCommandKey, "ctrl+alt"},
    {kControlKey | kCommandKey, "ctrl+super"},
    {kShiftKey | kOptionKey, "shift+alt"},
    {kControlKey | kShiftKey, "super+shift"},
    {kShiftKey | kOptionKey | kCommandKey, "ctrl+shift+alt"},
};

TEST_F(KeyboardE2E, AllSevenCombinationsDeliverTheirPressesWithAndWithoutLocks) {
    focusEdit();
    X11HotKeys keys;
    std::vector<HotKeyId> pressed;
    keys.setHandler([&](HotKeyId id) { pressed.push_back(id); });
    std::vector<HotKeyRef> refs;
    for (quint32 i = 0; i < 7; ++i) {
        HotKeyRef ref = 0;
        ASSERT_TRUE(keys.registerHotKey(kKeyCodeV, kCombinations[i].modifiers,
                                        {kHotKeySignature, i + 1}, &ref))
            << kCombinations[i].xdotool;
        refs.push_back(ref);
    }
    // Ours already: refused, and the first registration keeps working.
    HotKeyRef again = 5;
    EXPECT_FALSE(
        keys.registerHotKey(kKeyCodeV, kCombinations[0].modifiers, {kHotKeySignature, 9}, &again));
    EXPECT_EQ(again, 0u);

    for (const char* lock : {"", "Num_Lock", "Caps_Lock"}) {
        if (*lock) xdotool({"key", lock});
        pressed.clear();
        for (quint32 i = 0; i < 7; ++i) {
            xdotool({"key", QString(kCombinations[i].xdotool) + "+v"});
            ASSERT_TRUE(waitFor([&] { return pressed.size() == i + 1; }))
                << kCombinations[i].xdotool << " with lock '" << lock << "'";
            EXPECT_EQ(pressed.back(), (HotKeyId{kHotKeySignature, i + 1}));
        }
        if (*lock) xdotool({"key", lock});
    }
    EXPECT_TRUE(edit->text().isEmpty()) << "a hot key reached the focused window";

    // Unregistered: the combination is free for everyone again.
    Display display;
    const uint16_t mask = *x11HotKeyMask(kCombinations[0].modifiers, display.map);
    EXPECT_FALSE(display.keyIsFree(display.keycode('v'), mask));
    for (HotKeyRef ref : refs) EXPECT_TRUE(keys.unregisterHotKey(ref));
    EXPECT_FALSE(keys.unregisterHotKey(refs[0]));
    EXPECT_TRUE(display.keyIsFree(display.keycode('v'), mask));
}

TEST_F(KeyboardE2E, CombinationHeldByAnotherClientFailsLeavingNothingGrabbed) {
    Display display;
    ASSERT_NE(display.map.numLock, 0);
    const uint16_t mask = *x11HotKeyMask(kOptionKey | kCommandKey, display.map);
    const xcb_keycode_t v = display.keycode('v');
    // The other client holds only the NumLock variant: ours must undo the variants it got.
    GrabClient other({"key", QString::number(mask | display.map.numLock), "v"});
    ASSERT_EQ(other.answer(), "ready");

    X11HotKeys keys;
    HotKeyRef ref = 3;
    EXPECT_FALSE(
        keys.registerHotKey(kKeyCodeV, kOptionKey | kCommandKey, {kHotKeySignature, 1}, &ref));
    EXPECT_EQ(ref, 0u);
    for (uint16_t variant : {uint16_t(0), uint16_t(XCB_MOD_MASK_LOCK),
                             uint16_t(XCB_MOD_MASK_LOCK | display.map.numLock)}) {
        EXPECT_TRUE(display.keyIsFree(v, mask | variant)) << "variant " << variant;
    }

    other.stop();
    EXPECT_TRUE(
        keys.registerHotKey(kKeyCodeV, kOptionKey | kCommandKey, {kHotKeySignature, 1}, &ref));
    EXPECT_NE(ref, 0u);
}

TEST_F(KeyboardE2E, HotKeysAndKeyCodesFollowAKeyboardMappingChange) {
    focusEdit();
    Display display;
    const xcb_keycode_t v = display.keycode('v'), b = display.keycode('b');
    ASSERT_TRUE(v && b);
    auto setKeys = [&](const char* onV, const char* onB) {
        return QProcess::execute("xmodmap", {"-e", QString("keycode %1 = %2").arg(v).arg(onV), "-e",
                                             QString("keycode %1 = %2").arg(b).arg(onB)});
    };
    // Whatever happens, the next tests get the usual keyboard back.
    std::unique_ptr<void, std::function<void(void*)>> restore(
        &display, [&](void*) { setKeys("v V", "b B"); });
    X11HotKeys keys;
    X11KeyObserver observer;
    int presses = 0;
    std::vector<KeyEvent> events;
    keys.setHandler([&](HotKeyId) { ++presses; });
    observer.setHandler([&](const KeyEvent& e) { events.push_back(e); });
    ASSERT_TRUE(observer.enable());
    HotKeyRef ref = 0;
    ASSERT_TRUE(
        keys.registerHotKey(kKeyCodeV, kControlKey | kShiftKey, {kHotKeySignature, 1}, &ref));
    const uint16_t mask = *x11HotKeyMask(kControlKey | kShiftKey, display.map);

    ASSERT_EQ(setKeys("b B", "v V"), 0);  // V now sits where B was
    EXPECT_TRUE(waitFor([&] { return display.keyIsFree(v, mask) && !display.keyIsFree(b, mask); }))
        << "the grab did not move to the key now labelled V";
    xdotool({"key", "super+shift+v"});
    EXPECT_TRUE(waitFor([&] { return presses == 1; }));
    events.clear();
    xdotool({"key", "v"});
    EXPECT_TRUE(waitFor([&] { return !events.empty(); }));
    if (!events.empty()) EXPECT_EQ(events[0].keyCode, kKeyCodeV);

    ASSERT_EQ(setKeys("v V", "b B"), 0);
    EXPECT_TRUE(waitFor([&] { return !display.keyIsFree(v, mask) && display.keyIsFree(b, mask); }));
    xdotool({"key", "super+shift+v"});
    EXPECT_TRUE(waitFor([&] { return presses == 2; }));
}

TEST_F(KeyboardE2E, ObservesCopyKeystrokesTypedIntoAWindow) {
    focusEdit();
    X11KeyObserver observer;
    EXPECT_TRUE(observer.permitted());
    std::vector<KeyEvent> events;
    observer.setHandler([&](const KeyEvent& e) { events.push_back(e); });
    ASSERT_TRUE(observer.enable());
    EXPECT_TRUE(observer.isRunning());

    auto firstC = [&]() -> const KeyEvent* {
        for (const KeyEvent& e : events)
            if (e.keyCode == kKeyCodeC) return &e;
        return nullptr;
    };
    struct Case {
        const char* keys;
        quint64 flags;
    };
    for (const Case& c :
         {Case{"ctrl+c", kFlagCommand}, Case{"ctrl+shift+c", kFlagCommand | kFlagShift},
          Case{"super+c", kFlagControl}, Case{"c", 0}}) {
        events.clear();
        xdotool({"key", c.keys});
        ASSERT_TRUE(waitFor([&] { return firstC() != nullptr; })) << c.keys;
        EXPECT_EQ(firstC()->flags, c.flags) << c.keys;
        EXPECT_FALSE(firstC()->autoRepeat) << c.keys;
    }
    // Listen-only: the window still got its keys (Qt types "c" for super+c and for c).
    EXPECT_TRUE(waitFor([&] { return edit->text() == "cc"; })) << edit->text().toStdString();

    observer.disable();
    EXPECT_FALSE(observer.isRunning());
    events.clear();
    xdotool({"key", "ctrl+c"});
    xdotool({"type", "z"});  // once the window has the z, the server is past the ctrl+c
    ASSERT_TRUE(waitFor([&] { return edit->text().endsWith("z"); }));
    QCoreApplication::processEvents();
    EXPECT_TRUE(events.empty());
}

TEST_F(KeyboardE2E, AKeyPressedAgainWhileDownIsARepeat) {
    focusEdit();
    X11KeyObserver observer;
    std::vector<KeyEvent> xs;
    observer.setHandler([&](const KeyEvent& e) {
        if (e.keyCode == keyCodeForLetter('X')) xs.push_back(e);
    });
    ASSERT_TRUE(observer.enable());
    xdotool({"keydown", "x"});
    xdotool({"keydown", "x"});
    xdotool({"keydown", "x"});
    ASSERT_TRUE(waitFor([&] { return xs.size() == 3; })) << xs.size();
    xdotool({"keyup", "x"});
    xdotool({"key", "x"});
    ASSERT_TRUE(waitFor([&] { return xs.size() == 4; }));
    EXPECT_FALSE(xs[0].autoRepeat);
    EXPECT_TRUE(xs[1].autoRepeat);
    EXPECT_TRUE(xs[2].autoRepeat);
    EXPECT_FALSE(xs[3].autoRepeat);
}

TEST_F(KeyboardE2E, ObservesLeftAndRightClicksWithModifiers) {
    focusEdit();
    X11MouseObserver observer;
    std::vector<MouseEvent> clicks;
    observer.setHandler([&](const MouseEvent& e) { clicks.push_back(e); });
    ASSERT_TRUE(observer.enable());
    const QString id = QString::number(window->winId());
    xdotool({"mousemove", "--window", id, "160", "180"});
    xdotool({"click", "3"});
    xdotool({"click", "2"});  // not reported
    xdotool({"keydown", "super", "click", "1", "keyup", "super"});
    xdotool({"click", "1"});
    ASSERT_TRUE(waitFor([&] { return clicks.size() >= 3; }));
    std::string seen;
    for (const MouseEvent& e : clicks)
        seen += (e.button == MouseButton::Left ? " left/" : " right/") + std::to_string(e.flags);
    ASSERT_EQ(clicks.size(), 3u) << seen;
    EXPECT_EQ(clicks[0], (MouseEvent{MouseButton::Right, 0}));
    EXPECT_EQ(clicks[1], (MouseEvent{MouseButton::Left, kFlagControl}));
    EXPECT_TRUE(clicks[1].isContextClick());
    EXPECT_EQ(clicks[2], (MouseEvent{MouseButton::Left, 0}));
    EXPECT_FALSE(clicks[2].isContextClick());
}

TEST_F(KeyboardE2E, SyntheticPasteLandsInTheFocusedWindow) {
    focusEdit();
    QGuiApplication::clipboard()->setText("tarnel-paste");
    X11SyntheticKeys keys;
    Display display;
    EXPECT_FALSE(keys.post(Keystroke::Paste, 1));  // not the process in front
    EXPECT_FALSE(keys.post(Keystroke::Paste, 0));
    ASSERT_TRUE(keys.post(Keystroke::Paste, QCoreApplication::applicationPid()));
    EXPECT_TRUE(waitFor([] { return edit->text() == "tarnel-paste"; }))
        << edit->text().toStdString();
    const xcb_keycode_t control = display.keycode(0xffe3);  // Control_L
    EXPECT_TRUE(waitFor([&] { return !display.keyIsDown(control); }));
}

// The user's modifiers are theirs: post() waits for them to be let go, never releases or
// presses them itself, and refuses when they stay down.
TEST_F(KeyboardE2E, SyntheticPasteWaitsForHeldModifiersAndNeverTouchesThem) {
    focusEdit();
    QGuiApplication::clipboard()->setText("tarnel-paste");
    X11SyntheticKeys keys;
    Display display;
    const xcb_keycode_t shift = display.keycode(0xffe1);  // Shift_L
    const xcb_keycode_t control = display.keycode(0xffe3);
    const qint64 self = QCoreApplication::applicationPid();

    xdotool({"keydown", "shift"});
    ASSERT_TRUE(display.keyIsDown(shift));
    EXPECT_FALSE(keys.post(Keystroke::Paste, self)) << "Shift stayed down the whole wait";
    EXPECT_TRUE(display.keyIsDown(shift)) << "the user's Shift was released for them";
    EXPECT_FALSE(display.keyIsDown(control));

    // Let go while post() waits (or just before it looks): the paste goes through, and the
    // Shift the user let go is not pressed again.
    QProcess release;
    release.start("xdotool", {"keyup", "shift"});
    ASSERT_TRUE(release.waitForStarted(5000));
    EXPECT_TRUE(keys.post(Keystroke::Paste, self));
    release.waitForFinished(5000);
    EXPECT_TRUE(waitFor([] { return edit->text() == "tarnel-paste"; }))
        << edit->text().toStdString();
    EXPECT_TRUE(waitFor([&] { return !display.keyIsDown(control); }));
    EXPECT_FALSE(display.keyIsDown(shift)) << "a Shift the user let go was pressed again";
}

// A key that is no modifier down, our own hot key among them, would mix with the keystroke
// or be swallowed by our grab: refused at once, nothing sent.
TEST_F(KeyboardE2E, SyntheticPasteIsRefusedWhileAKeyOrOurHotKeyIsDown) {
    focusEdit();
    QGuiApplication::clipboard()->setText("tarnel-paste");
    const qint64 self = QCoreApplication::applicationPid();
    Display display;
    {
        X11SyntheticKeys keys;
        xdotool({"keydown", "x"});
        EXPECT_FALSE(keys.post(Keystroke::Paste, self));
        xdotool({"keyup", "x"});
    }
    X11HotKeys hotKeys;
    int presses = 0;
    hotKeys.setHandler([&](HotKeyId) { ++presses; });
    HotKeyRef ref = 0;
    ASSERT_TRUE(
        hotKeys.registerHotKey(kKeyCodeV, kControlKey | kShiftKey, {kHotKeySignature, 1}, &ref));
    xdotool({"keydown", "super+shift+v"});
    ASSERT_TRUE(waitFor([&] { return presses == 1; }));
    X11SyntheticKeys plain;
    X11SyntheticKeys aware([&] { return hotKeys.isHeld(); });
    EXPECT_FALSE(plain.post(Keystroke::Paste, self));
    EXPECT_FALSE(aware.post(Keystroke::Paste, self));
    xdotool({"keyup", "super+shift+v"});
    EXPECT_TRUE(waitFor([&] { return !hotKeys.isHeld(); }));
    EXPECT_FALSE(display.keyIsDown(display.keycode(0xffe3)));
    // Everything typed meanwhile is the x; no paste arrived.
    QCoreApplication::processEvents();
    EXPECT_FALSE(edit->text().contains("tarnel-paste")) << edit->text().toStdString();
}

// Any client can send key events to our windows; they are no hot-key presses.
TEST_F(KeyboardE2E, KeyEventsSentByAnotherClientFireNoHotKey) {
    focusEdit();
    X11HotKeys keys;
    std::vector<HotKeyId> pressed;
    keys.setHandler([&](HotKeyId id) { pressed.push_back(id); });
    HotKeyRef forgedRef = 0, realRef = 0;
    ASSERT_TRUE(keys.registerHotKey(kKeyCodeV, kControlKey | kShiftKey, {kHotKeySignature, 1},
                                    &forgedRef));
    ASSERT_TRUE(keys.registerHotKey(kKeyCodeV, kControlKey | kOptionKey, {kHotKeySignature, 2},
                                    &realRef));
    Display display;
    xcb_key_press_event_t forged{};
    forged.response_type = XCB_KEY_PRESS;
    forged.detail = display.keycode('v');
    forged.root = display.root;
    forged.event = xcb_window_t(window->winId());
    forged.state = *x11HotKeyMask(kControlKey | kShiftKey, display.map);
    forged.same_screen = 1;
    // To our window's client, and to whoever listens to key presses on it (Qt).
    for (uint32_t mask : {uint32_t(XCB_EVENT_MASK_NO_EVENT), uint32_t(XCB_EVENT_MASK_KEY_PRESS)}) {
        xcb_send_event(display.c, 0, forged.event, mask, reinterpret_cast<const char*>(&forged));
    }
    std::free(xcb_get_input_focus_reply(display.c, xcb_get_input_focus(display.c), nullptr));
    // The forgeries reach us before this real press.
    xdotool({"key", "super+alt+v"});
    ASSERT_TRUE(waitFor([&] { return !pressed.empty(); }));
    EXPECT_EQ(pressed, (std::vector<HotKeyId>{{kHotKeySignature, 2}}));
    EXPECT_TRUE(waitFor([&] { return !keys.isHeld(); }));
}

// A keyboard mapping change renews every grab; a hot key held meanwhile is still held (its
// grab is ours), so the grab probe still knows it for our own.
TEST_F(KeyboardE2E, AHotKeyHeldThroughAMappingChangeStaysHeld) {
    focusEdit();
    Display display;
    const xcb_keycode_t v = display.keycode('v'), b = display.keycode('b');
    ASSERT_TRUE(v && b);
    auto setKeys = [&](const char* onV, const char* onB) {
        return QProcess::execute("xmodmap", {"-e", QString("keycode %1 = %2").arg(v).arg(onV), "-e",
                                             QString("keycode %1 = %2").arg(b).arg(onB)});
    };
    std::unique_ptr<void, std::function<void(void*)>> restore(&display, [&](void*) {
        xcb_test_fake_input(display.c, XCB_KEY_RELEASE, v, 0, XCB_WINDOW_NONE, 0, 0, 0);
        xdotool({"keyup", "super+shift"});
        setKeys("v V", "b B");
    });
    X11HotKeys keys;
    X11SecureInput aware([&] { return keys.isHeld(); });
    int presses = 0;
    keys.setHandler([&](HotKeyId) { ++presses; });
    HotKeyRef ref = 0;
    ASSERT_TRUE(
        keys.registerHotKey(kKeyCodeV, kControlKey | kShiftKey, {kHotKeySignature, 1}, &ref));
    const uint16_t mask = *x11HotKeyMask(kControlKey | kShiftKey, display.map);
    xdotool({"keydown", "super+shift+v"});
    ASSERT_TRUE(waitFor([&] { return presses == 1; }));

    ASSERT_EQ(setKeys("b B", "v V"), 0);
    ASSERT_TRUE(waitFor([&] { return display.keyIsFree(v, mask) && !display.keyIsFree(b, mask); }))
        << "the grabs were not renewed";
    EXPECT_TRUE(keys.isHeld());
    EXPECT_FALSE(aware.probeKeyboardGrab()) << "our own grab counted as a password prompt";

    // The physical key pressed is let go: it still ends the hold.
    xcb_test_fake_input(display.c, XCB_KEY_RELEASE, v, 0, XCB_WINDOW_NONE, 0, 0, 0);
    xcb_flush(display.c);
    EXPECT_TRUE(waitFor([&] { return !keys.isHeld(); }));
}

TEST_F(KeyboardE2E, GrabProbeSeesAnotherClientsGrabButNotOurOwnHotKey) {
    X11SecureInput secure;
    EXPECT_FALSE(secure.probeKeyboardGrab());
    {
        GrabClient grabber({"keyboard"});
        ASSERT_EQ(grabber.answer(), "ready");
        EXPECT_TRUE(secure.probeKeyboardGrab());
        EXPECT_TRUE(secure.lastKeyboardGrab());
        // The key observer still sees the keys the grabbing client takes.
        X11KeyObserver observer;
        bool sawCopy = false;
        observer.setHandler([&](const KeyEvent& e) {
            sawCopy |= e.keyCode == kKeyCodeC && e.flags == kFlagCommand;
        });
        ASSERT_TRUE(observer.enable());
        xdotool({"key", "ctrl+c"});
        EXPECT_TRUE(waitFor([&] { return sawCopy; }));
    }
    EXPECT_TRUE(waitFor([&] { return !secure.probeKeyboardGrab(); }));
    EXPECT_FALSE(secure.lastKeyboardGrab());

    // While our own hot key is down this process holds the keyboard; told so, the probe
    // does not count it.
    X11HotKeys keys;
    X11SecureInput aware([&] { return keys.isHeld(); });
    int presses = 0;
    bool seenByPlainProbe = false, seenByAwareProbe = true;
    keys.setHandler([&](HotKeyId) {
        ++presses;
        seenByPlainProbe = secure.probeKeyboardGrab();
        seenByAwareProbe = aware.probeKeyboardGrab();
    });
    HotKeyRef ref = 0;
    ASSERT_TRUE(
        keys.registerHotKey(kKeyCodeV, kControlKey | kShiftKey, {kHotKeySignature, 1}, &ref));
    xdotool({"keydown", "super+shift+v"});
    ASSERT_TRUE(waitFor([&] { return presses == 1; }));
    EXPECT_TRUE(keys.isHeld());
    EXPECT_TRUE(seenByPlainProbe);
    EXPECT_FALSE(seenByAwareProbe);
    xdotool({"keyup", "super+shift+v"});
    EXPECT_TRUE(waitFor([&] { return !keys.isHeld(); }));
    EXPECT_FALSE(aware.probeKeyboardGrab());
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
