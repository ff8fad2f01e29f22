// SPDX-License-Identifier: GPL-3.0-or-later
// The shortcut encoding, the stored values and their fallbacks, and the registration of the
// three global shortcuts with the records and tooltip that report them.
#include <gtest/gtest.h>

#include "fake/fake_platform.h"
#include "shortcuts/shortcut.h"

namespace {

// Follows a shortcut from its stored number to a global registration. A number names a row of
// modifiers and a letter, row * 26 + letter, so the seven rows cover 0 to 181, and 182 stands for
// the shared Ctrl+C. The first tests check the reading, labelling and registering functions one at
// a time. ConfigureTest then runs configure() as a whole and compares the registrations, the
// flags, the settings records and the tooltip, which must agree with each other.
constexpr quint32 kSuperShift = kControlKey | kShiftKey;
// kControlKey is the mask shown as Super and kCommandKey the one shown as Ctrl: value 151 is
// labelled Super+Shift+V, while value 0, registered with kShiftKey | kCommandKey, is labelled
// Ctrl+Shift+A.
constexpr quint32 kSuperAlt = kControlKey | kOptionKey;

TEST(StoredShortcut, FallsBackForMissingNegativeOutOfRangeAndForeignValues) {
    struct Case {
        const char* name;
        QVariant stored;  // invalid: nothing stored
        int fallback;
        int expected;
    };
    // The valid range depends on the fallback: 0 to 181 for all three keys, and 182 just where the
    // fallback is 28, the save key. The huge value has its low 32 bits zero, so cutting it to an
    // int before the range check would turn it into the valid shortcut 0. Text counts when it
    // converts to a number.
    const Case cases[] = {
        {"missing", QVariant(), 151, 151},
        {"zero", QVariant(qint64(0)), 151, 0},
        {"last letter", QVariant(qint64(181)), 151, 181},
        {"negative", QVariant(qint64(-1)), 151, 151},
        {"shared copy for the open key", QVariant(qint64(182)), 151, 151},
        {"shared copy for the selection key", QVariant(qint64(182)), 132, 132},
        {"shared copy for the save key", QVariant(qint64(182)), 28, 182},
        {"past the shared copy", QVariant(qint64(183)), 28, 28},
        {"huge", QVariant(qint64(1) << 40), 28, 28},
        {"text that is a number", QVariant(QStringLiteral("40")), 28, 40},
        {"text", QVariant(QStringLiteral("Super+V")), 28, 28},
        {"list", QVariant(QStringList{QStringLiteral("1")}), 28, 28},
    };
    for (const Case& c : cases) {
        // Fresh settings for each row, so the "missing" case cannot see an earlier row's value.
        FakeSettings settings;
        if (c.stored.isValid()) settings.setRaw(QStringLiteral("k"), c.stored);
        EXPECT_EQ(storedShortcut(settings, QStringLiteral("k"), c.fallback), c.expected) << c.name;
    }
}

TEST(ShortcutLabel, WritesKeysTheLinuxWay) {
    // 151 = 5 * 26 + 21: row 5 is Super+Shift and letter 21, counting A as 0, is V. In the same
    // way 28 = 1 * 26 + 2 gives row 1, Super+Alt, and C.
    EXPECT_EQ(shortcutLabel(151), "Super+Shift+V");
    EXPECT_EQ(shortcutLabel(28), "Super+Alt+C");
    EXPECT_EQ(shortcutLabel(132), "Super+Shift+C");
    EXPECT_EQ(shortcutLabel(182), "Ctrl+C");
    EXPECT_EQ(shortcutLabel(0), "Ctrl+Shift+A");
    EXPECT_EQ(shortcutLabel(181), "Ctrl+Alt+Shift+Z");
    // Values outside 0 to 182 have no label, and the result is an empty text.
    EXPECT_EQ(shortcutLabel(183), "");
    EXPECT_EQ(shortcutLabel(-1), "");
}

TEST(RegisterHotKey, MapsValueToLetterAndModifierRow) {
    FakeHotKeys keys;
    HotKeyRef ref = 99;
    // 28 falls in row 1 with letter 2, hence key C with mask 6144. The 2 passed here is the id
    // that comes back on a press, not part of the shortcut.
    ASSERT_TRUE(registerHotKey(keys, 28, 2, &ref));
    EXPECT_NE(ref, 0u);
    ASSERT_EQ(keys.registrations().size(), 1u);
    const auto r = keys.registrations()[0];
    EXPECT_EQ(r.keyCode, kKeyCodeC);
    EXPECT_EQ(r.modifiers, 6144u);
    EXPECT_EQ(r.id, (HotKeyId{kHotKeySignature, 2}));

    // Every row of the modifier table carries the mask its glyphs name.
    const quint32 masks[] = {768, 6144, 2304, 4352, 2560, 4608, 2816};
    for (int row = 0; row < 7; ++row) EXPECT_EQ(kShortcutModifiers[row].mask, masks[row]) << row;
    HotKeyRef last = 0;
    ASSERT_TRUE(registerHotKey(keys, 181, 3, &last));
    // 181 = 6 * 26 + 25, the last row and the last letter.
    EXPECT_EQ(keys.registrations().back().keyCode, keyCodeForLetter('Z'));
    EXPECT_EQ(keys.registrations().back().modifiers, 2816u);
}

TEST(RegisterHotKey, RefusesTheSharedCopyValueAndTakenCombinations) {
    FakeHotKeys keys;
    // This is the combination of value 151, so the last value in the loop is valid and fails
    // because another program holds it.
    keys.markTaken(kKeyCodeV, kSuperShift);
    for (int value : {182, 183, -1, 151}) {
        // Starts at a non-zero value to show that a refusal resets it. Callers can then tell from
        // the reference alone that nothing is registered.
        HotKeyRef ref = 7;
        EXPECT_FALSE(registerHotKey(keys, value, 1, &ref)) << value;
        EXPECT_EQ(ref, 0u) << value;
    }
    EXPECT_TRUE(keys.registrations().empty());
}

class ConfigureTest : public ::testing::Test {
  protected:
    FakePlatform fake;
    // Declared after the platform whose services it uses, so it is built later and destroyed
    // earlier.
    Tarnel tarnel{fake.services()};

    // A record that was never written reads as false too; where that difference matters the test
    // asks contains() as well.
    bool record(const char* key) { return fake.settings.boolean(QString::fromLatin1(key), false); }
};

TEST_F(ConfigureTest, DefaultsRegisterAllThreeAndNameThemInTheTooltip) {
    tarnel.configure();
    EXPECT_TRUE(tarnel.registered.hotShow);
    EXPECT_TRUE(tarnel.registered.hotSave);
    EXPECT_TRUE(tarnel.registered.hotSelection);
    EXPECT_EQ(tarnel.registered.showKey, 151);
    EXPECT_EQ(tarnel.registered.saveKey, 28);
    EXPECT_EQ(tarnel.registered.selectionKey, 132);
    EXPECT_TRUE(fake.hotKeys.isRegistered(kKeyCodeV, kSuperShift));
    EXPECT_TRUE(fake.hotKeys.isRegistered(kKeyCodeC, kSuperAlt));
    EXPECT_TRUE(fake.hotKeys.isRegistered(kKeyCodeC, kSuperShift));
    // The tooltip names the open and save keys; the selection key is registered but not mentioned.
    EXPECT_EQ(fake.statusItem.toolTip_, "Tarnel   •   Mở Super+Shift+V   •   Lưu Super+Alt+C");
    EXPECT_TRUE(record(defaults::historyRegistered));
    EXPECT_TRUE(record(defaults::selectionRegistered));
    // The record must have been written as false, which record() alone could not tell from a
    // missing one.
    EXPECT_TRUE(fake.settings.contains(defaults::commandCActive));
    EXPECT_FALSE(record(defaults::commandCActive));
    // Nothing is written over the user's own choices.
    EXPECT_FALSE(fake.settings.contains(defaults::showKey));
    EXPECT_FALSE(fake.settings.contains(defaults::saveKey));
}

TEST_F(ConfigureTest, PressesReachTheHandlerWithTheirIds) {
    std::vector<quint32> ids;
    // The ids are the numbers given at registration: 1 opens the panel, 2 saves, 3 copies the
    // selection.
    fake.hotKeys.setHandler([&](HotKeyId id) {
        EXPECT_EQ(id.signature, kHotKeySignature);
        ids.push_back(id.id);
    });
    tarnel.configure();
    EXPECT_TRUE(fake.hotKeys.press(kKeyCodeV, kSuperShift));
    EXPECT_TRUE(fake.hotKeys.press(kKeyCodeC, kSuperAlt));
    EXPECT_TRUE(fake.hotKeys.press(kKeyCodeC, kSuperShift));
    EXPECT_EQ(ids, (std::vector<quint32>{1, 2, 3}));
}

TEST_F(ConfigureTest, RunningAgainReleasesEveryRegistrationFirst) {
    tarnel.configure();
    fake.settings.setInteger(defaults::showKey, 0);  // Ctrl+Shift+A
    tarnel.configure();
    // Three and not more: the old Super+Shift+V must be released, or it would stay grabbed beside
    // its replacement Ctrl+Shift+A.
    EXPECT_EQ(fake.hotKeys.registrations().size(), 3u);
    EXPECT_FALSE(fake.hotKeys.isRegistered(kKeyCodeV, kSuperShift));
    EXPECT_TRUE(fake.hotKeys.isRegistered(keyCodeForLetter('A'), kShiftKey | kCommandKey));
    EXPECT_TRUE(tarnel.registered.hotShow && tarnel.registered.hotSave &&
                tarnel.registered.hotSelection);
}

TEST_F(ConfigureTest, SharedCopyWithoutItsObserverFallsBackToSuperAltC) {
    fake.keyObserver.setPermitted(false);  // the desktop does not let us observe keys
    fake.settings.setInteger(defaults::saveKey, 182);
    tarnel.configure();
    // registered.saveKey holds the key in effect, while the setting keeps the 182 the user chose,
    // so a later configure() starts from that choice again.
    EXPECT_EQ(tarnel.registered.saveKey, 28);
    EXPECT_TRUE(tarnel.registered.hotSave);
    EXPECT_FALSE(tarnel.tap.listener);
    EXPECT_TRUE(fake.hotKeys.isRegistered(kKeyCodeC, kSuperAlt));
    EXPECT_EQ(fake.settings.integer(defaults::saveKey), 182);  // the choice is kept
    EXPECT_EQ(fake.statusItem.toolTip_, "Tarnel   •   Mở Super+Shift+V   •   Lưu Super+Alt+C");
}

// The copy-selection shortcut is registered only when the three values differ, with the
// shared Ctrl+C counting as its fallback Super+Alt+C.
TEST_F(ConfigureTest, SelectionKeyIsLeftOutWhenItConflicts) {
    struct Case {
        const char* name;
        qint64 show, save, selection;
        bool hotShow, hotSave, hotSelection;
    };
    // A clash between any two values drops the selection key, even when it is not part of the
    // clash: with 28, 28, 132 the value 132 is free but stays unregistered. In the first row 182
    // counts as 28 and so meets the selection's 28.
    const Case cases[] = {
        {"shared copy and selection on its fallback", 151, 182, 28, true, true, false},
        {"selection equals save", 151, 40, 40, true, true, false},
        {"selection equals show", 132, 28, 132, true, true, false},
        // The open key holds the combination, so the save key cannot have it either.
        {"show equals save", 28, 28, 132, true, false, false},
        {"show equals the shared copy fallback", 28, 182, 132, true, false, false},
        {"all different", 0, 1, 2, true, true, true},
    };
    for (const Case& c : cases) {
        // A new platform and controller for each row, so no registration or record carries over.
        FakePlatform fresh;
        fresh.keyObserver.setPermitted(false);  // the shared Ctrl+C falls back to Super+Alt+C
        fresh.settings.setInteger(defaults::showKey, c.show);
        fresh.settings.setInteger(defaults::saveKey, c.save);
        fresh.settings.setInteger(defaults::selectionKey, c.selection);
        Tarnel t(fresh.services());
        t.configure();
        EXPECT_EQ(t.registered.hotShow, c.hotShow) << c.name;
        EXPECT_EQ(t.registered.hotSave, c.hotSave) << c.name;
        EXPECT_EQ(t.registered.hotSelection, c.hotSelection) << c.name;
        EXPECT_EQ(t.registered.selectionRef != 0, c.hotSelection) << c.name;
        // The default is the opposite of the expected value, so a record that was not written
        // fails the check.
        EXPECT_EQ(fresh.settings.boolean(defaults::selectionRegistered, !c.hotSelection),
                  c.hotSelection)
            << c.name;
        // Nothing is grabbed beyond the live shortcuts.
        EXPECT_EQ(fresh.hotKeys.registrations().size(),
                  size_t(c.hotShow) + size_t(c.hotSave) + size_t(c.hotSelection))
            << c.name;
    }
}

TEST_F(ConfigureTest, TakenCombinationLeavesItsFlagFalseAndADashInTheTooltip) {
    // One refused key must not stop the other two: the save and selection keys are still
    // registered below.
    fake.hotKeys.markTaken(kKeyCodeV, kSuperShift);
    tarnel.configure();
    EXPECT_FALSE(tarnel.registered.hotShow);
    EXPECT_EQ(tarnel.registered.showRef, 0u);
    EXPECT_TRUE(tarnel.registered.hotSave);
    EXPECT_TRUE(tarnel.registered.hotSelection);
    EXPECT_FALSE(record(defaults::historyRegistered));
    EXPECT_EQ(fake.statusItem.toolTip_, "Tarnel   •   Mở —   •   Lưu Super+Alt+C");

    // The first configure() holds this combination. The second must release it and then be
    // refused, which turns the second name into a dash too.
    fake.hotKeys.markTaken(kKeyCodeC, kSuperAlt);
    tarnel.configure();
    EXPECT_EQ(fake.statusItem.toolTip_, "Tarnel   •   Mở —   •   Lưu —");
}

}  // namespace
