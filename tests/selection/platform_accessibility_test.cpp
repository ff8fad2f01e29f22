// SPDX-License-Identifier: GPL-3.0-or-later
// The accessibility pieces of the platform layer that need no desktop: how AT-SPI key
// bindings and menu names read, and the password field's part in secure input.
#include <gtest/gtest.h>

#include "fake/fake_platform.h"
#include "platform/accessible_secure_input.h"
#include "platform/x11/atspi_accessibility.h"

TEST(KeyBinding, OnlyALetterWithItsModifiersIsACommand) {
    const qint64 none = 0, shift = kAXMenuItemModifierShift, alt = kAXMenuItemModifierOption,
                 noCtrl = kAXMenuItemModifierNoCommand;
    const struct {
        const char* binding;
        std::optional<MenuKey> key;
    } cases[] = {
        {"p;<Alt>e:p;<Primary>v", MenuKey{u'V', none}},   // GTK
        {"c;<Alt>e:c;<Control>c", MenuKey{u'C', none}},
        {"Ctrl+C", MenuKey{u'C', none}},                  // Qt
        {"Ctrl+Shift+V", MenuKey{u'V', shift}},
        {"<Primary><Shift><Alt>v", MenuKey{u'V', shift | alt}},
        {"Alt+C", MenuKey{u'C', alt | noCtrl}},
        {"c", MenuKey{u'C', noCtrl}},
        {"p;<Alt>e:p;", std::nullopt},                     // no accelerator
        {"", std::nullopt},
        {"Ctrl+F5", std::nullopt},
        {"Ctrl++", std::nullopt},
        {"<Hyperx>c", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.binding);
        EXPECT_EQ(parseKeyBinding(QString::fromUtf8(c.binding)), c.key);
    }
}

TEST(MenuTitle, TrimsAndDropsMnemonicMarks) {
    EXPECT_EQ(menuTitle("Copy      "), "Copy");
    EXPECT_EQ(menuTitle("&Edit"), "Edit");
    EXPECT_EQ(menuTitle("Sao &chép"), "Sao chép");
    EXPECT_EQ(menuTitle("Fish && Chips"), "Fish & Chips");
}

TEST(AccessibleSecureInput, APasswordFieldInFrontCountsWithoutProbing) {
    FakePlatform fake;
    AccessibleSecureInput secure(fake.secureInput, fake.accessibility, fake.workspace);
    const RunningApplication editor{77, "org.example.editor", "Editor"};
    fake.workspace.setFrontmost(editor);
    FakeNode field = FakeAccessibility::node(kAXTextFieldRole);
    FakeNode app = FakeAccessibility::application({}, field);
    fake.accessibility.addApplication(77, app);

    EXPECT_FALSE(secure.probeKeyboardGrab());
    EXPECT_FALSE(secure.lastKeyboardGrab());

    field->attributes.insert(kAXRole, QString::fromLatin1(kAXPasswordTextRole));
    const int probes = fake.secureInput.probes();
    EXPECT_TRUE(secure.lastKeyboardGrab());  // the timed form asks the field, not the keyboard
    EXPECT_EQ(fake.secureInput.probes(), probes);
    EXPECT_TRUE(secure.probeKeyboardGrab());

    // Our own window in front, or no accessibility: only the keyboard half speaks.
    fake.workspace.setFrontmost(fake.workspace.currentApplication());
    EXPECT_FALSE(secure.lastKeyboardGrab());
    fake.workspace.setFrontmost(editor);
    fake.accessibility.setTrusted(false);
    EXPECT_FALSE(secure.lastKeyboardGrab());
    fake.secureInput.setKeyboardGrabbed(true);
    EXPECT_TRUE(secure.probeKeyboardGrab());
}
