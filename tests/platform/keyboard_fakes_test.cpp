// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include "fake/fake_hot_keys.h"
#include "fake/fake_input_observers.h"
#include "fake/fake_secure_input.h"
#include "fake/fake_synthetic_keys.h"
#include "platform/key_codes.h"

namespace {

// Pins down the behaviour of the fakes that stand in for hot keys, input observers, synthetic keys
// and the keyboard grab probe, so that tests built on them can rely on it. Each test sets the
// state the desktop would have, makes the call, and checks both the returned result and what the
// fake recorded. Observers and hot keys pass events to a handler that must be set first, and their
// inject and press calls report whether the event was delivered.
constexpr quint32 kSuperShift = kControlKey | kShiftKey;

TEST(FakeHotKeysTest, RefusesTakenAndDuplicateCombinationsLeavingNothingRegistered) {
    FakeHotKeys keys;
    keys.markTaken(kKeyCodeV, kSuperShift);
    // Starting from a value other than zero shows that a refusal resets the reference instead of
    // leaving it alone.
    HotKeyRef ref = 77;
    EXPECT_FALSE(keys.registerHotKey(kKeyCodeV, kSuperShift, {kHotKeySignature, 1}, &ref));
    EXPECT_EQ(ref, 0u);
    EXPECT_TRUE(keys.registrations().empty());

    HotKeyRef first = 0;
    ASSERT_TRUE(keys.registerHotKey(kKeyCodeC, kSuperShift, {kHotKeySignature, 3}, &first));
    EXPECT_NE(first, 0u);
    HotKeyRef second = 0;
    // The combination decides, not the id: id 2 is refused because id 3 already holds the same
    // keys, and the first registration stays.
    EXPECT_FALSE(keys.registerHotKey(kKeyCodeC, kSuperShift, {kHotKeySignature, 2}, &second));
    EXPECT_EQ(second, 0u);
    ASSERT_EQ(keys.registrations().size(), 1u);
    EXPECT_EQ(keys.registrations()[0].id, (HotKeyId{kHotKeySignature, 3}));

    // Bad key code or a stray modifier bit: refused.
    EXPECT_FALSE(keys.registerHotKey(10, kSuperShift, {kHotKeySignature, 1}, &second));
    EXPECT_FALSE(keys.registerHotKey(kKeyCodeV, kSuperShift | 0x1, {kHotKeySignature, 1}, &second));
    EXPECT_EQ(keys.registrations().size(), 1u);
}

TEST(FakeHotKeysTest, PressesReachTheHandlerUntilUnregistered) {
    FakeHotKeys keys;
    std::vector<HotKeyId> pressed;
    keys.setHandler([&](HotKeyId id) { pressed.push_back(id); });
    HotKeyRef ref = 0;
    ASSERT_TRUE(keys.registerHotKey(kKeyCodeV, kSuperShift, {kHotKeySignature, 1}, &ref));
    EXPECT_TRUE(keys.press(kKeyCodeV, kSuperShift));
    // The modifiers must match too, so the same letter with another modifier reaches nobody.
    EXPECT_FALSE(keys.press(kKeyCodeV, kCommandKey));
    ASSERT_EQ(pressed.size(), 1u);
    EXPECT_EQ(pressed[0], (HotKeyId{fourCharCode("TrNl"), 1}));

    EXPECT_TRUE(keys.unregisterHotKey(ref));
    // A reference is good for one release; the second attempt reports failure.
    EXPECT_FALSE(keys.unregisterHotKey(ref));
    EXPECT_FALSE(keys.press(kKeyCodeV, kSuperShift));
    EXPECT_EQ(pressed.size(), 1u);
    // The combination is free again.
    EXPECT_TRUE(keys.registerHotKey(kKeyCodeV, kSuperShift, {kHotKeySignature, 1}, &ref));
}

TEST(HotKeySignatureTest, PacksFourCharactersBigEndian) {
    // The first character lands in the highest byte: 0x54, 0x72, 0x4E, 0x6C.
    EXPECT_EQ(kHotKeySignature, 0x54724E6Cu);  // 'T' 'r' 'N' 'l'
}

TEST(FakeKeyObserverTest, DeliversOnlyWhileRunningAndPermitted) {
    FakeKeyObserver observer;
    std::vector<KeyEvent> seen;
    observer.setHandler([&](const KeyEvent& e) { seen.push_back(e); });
    const KeyEvent copy{kKeyCodeC, kFlagCommand, false};
    EXPECT_FALSE(observer.inject(copy));

    observer.setPermitted(false);
    EXPECT_FALSE(observer.enable());
    EXPECT_FALSE(observer.isRunning());
    observer.setPermitted(true);
    EXPECT_TRUE(observer.enable());
    EXPECT_TRUE(observer.inject(copy));

    // The observer stops without a call to disable, and a later enable starts it again.
    observer.stopByDesktop();
    EXPECT_FALSE(observer.isRunning());
    EXPECT_FALSE(observer.inject(copy));
    EXPECT_TRUE(observer.enable());
    observer.disable();
    EXPECT_FALSE(observer.inject(copy));
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0], copy);
    // Attempts are counted, not successes: the refused one without permission and the two that
    // worked make three.
    EXPECT_EQ(observer.enableCalls(), 3);
}

TEST(FakeMouseObserverTest, DeliversOnlyWhileRunning) {
    FakeMouseObserver observer;
    int clicks = 0;
    observer.setHandler([&](const MouseEvent& e) { clicks += e.isContextClick(); });
    EXPECT_FALSE(observer.inject({MouseButton::Right, 0}));
    observer.setAvailable(false);
    EXPECT_FALSE(observer.enable());
    observer.setAvailable(true);
    ASSERT_TRUE(observer.enable());
    EXPECT_TRUE(observer.inject({MouseButton::Right, 0}));
    observer.disable();
    EXPECT_FALSE(observer.inject({MouseButton::Right, 0}));
    // Three right clicks were injected, but the ones before enable and after disable were dropped.
    EXPECT_EQ(clicks, 1);
}

TEST(FakeSyntheticKeysTest, SendsOnlyToTheFrontmostProcess) {
    FakeSyntheticKeys keys;
    keys.setFrontmostPid(42);
    EXPECT_FALSE(keys.post(Keystroke::Paste, 41));
    // Process 0 is refused like any other that is not in front.
    EXPECT_FALSE(keys.post(Keystroke::Paste, 0));
    EXPECT_TRUE(keys.post(Keystroke::Paste, 42));
    keys.setAvailable(false);
    // The process matches here, so the refusal comes from availability alone, and nothing is added
    // to the record.
    EXPECT_FALSE(keys.post(Keystroke::Copy, 42));
    ASSERT_EQ(keys.posted().size(), 1u);
    EXPECT_EQ(keys.posted()[0], std::make_pair(Keystroke::Paste, qint64(42)));
}

TEST(FakeSecureInputTest, KeepsTheLastProbe) {
    FakeSecureInput secure;
    secure.setKeyboardGrabbed(true);
    // Setting the grab changes what the next probe will find, not the remembered answer.
    EXPECT_FALSE(secure.lastKeyboardGrab());  // nothing probed yet
    EXPECT_TRUE(secure.probeKeyboardGrab());
    secure.setKeyboardGrabbed(false);
    EXPECT_TRUE(secure.lastKeyboardGrab());  // stale until probed again
    EXPECT_FALSE(secure.probeKeyboardGrab());
    // Reading the last answer does not count as a probe.
    EXPECT_EQ(secure.probes(), 2);
}

}  // namespace
