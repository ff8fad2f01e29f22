// SPDX-License-Identifier: GPL-3.0-or-later
// The Edit-menu commands: which menu item is pressed, when synthetic keys stand in, and the
// guards that send nothing at all.
#include "selection_fixture.h"

using Commands = SelectionTest;

namespace {

// One menu and the outcome expected when Copy is looked for in it. The test strips the mark, six
// characters with its space, from copies of the items before installing them, so the search sees
// plain titles, and reads it from the originals afterwards to know which item should have been
// pressed. Rows with keys set have no marked item.
struct MenuCase {
    const char* name;
    QString menuTitle;
    QList<FakeNode> items;  // the item to be pressed is marked by its title "PRESS ..."
    bool keys;              // synthetic keys expected instead
};

}  // namespace

TEST_F(Commands, MenuSearchFindsOnlyTheExactCopyItemOfTheFirstEditMenu) {
    using A = FakeAccessibility;
    const qint64 shift = kAXMenuItemModifierShift, alt = kAXMenuItemModifierOption;
    // Title, letter, modifiers and enabled state must all fit before an item is pressed. The
    // letter's case does not matter, as the lower-case row shows. In the modifiers row, three
    // items share the title and letter, and only the last, which has no extra modifier, is
    // pressed. Where nothing fits, the command still returns true because one keystroke goes out
    // instead.
    const QList<MenuCase> cases = {
        {"english", "Edit", {A::item("Cut", u'X'), A::item("PRESS Copy", u'C')}, false},
        {"vietnamese", "Sửa", {A::item("PRESS Sao chép", u'C')}, false},
        {"vietnamese long", "Chỉnh sửa", {A::item("PRESS Chép", u'c')}, false},
        {"other language", "Bearbeiten", {A::item("Kopieren", u'C')}, true},
        {"disabled skipped", "Edit", {A::item("Copy", u'C', 0, false)}, true},
        {"extra modifiers never match",
         "Edit",
         {A::item("Copy", u'C', shift), A::item("Copy", u'C', alt), A::item("PRESS Copy", u'C')},
         false},
        {"no key binding", "Edit", {A::item("Copy")}, true},
        {"wrong title", "Edit", {A::item("Copy Link", u'C')}, true},
    };
    for (const MenuCase& c : cases) {
        SCOPED_TRACE(c.name);
        QList<FakeNode> items;
        for (const FakeNode& item : c.items) {
            // FakeNode is a shared pointer, so the element itself is copied. Changing the title
            // through the original would erase the mark that the check below still needs.
            FakeNode copy = std::make_shared<FakeElement>(*item);
            QString title = std::get<QString>(copy->attributes.value(kAXTitle));
            if (title.startsWith("PRESS ")) copy->attributes.insert(kAXTitle, title.mid(6));
            items.append(copy);
        }
        install({A::menu(c.menuTitle, items)});
        // Posted keys add up over the rows, so only the difference belongs to this one.
        const int before = keysPosted();
        // Copy needs no remembered field, hence nullptr, and -1 leaves the clipboard's change
        // count unchecked.
        EXPECT_TRUE(performMenuCommand(sys, kEditorPid, nullptr, false, -1));
        for (int i = 0; i < items.size(); ++i) {
            const bool marked =
                std::get<QString>(c.items[i]->attributes.value(kAXTitle)).startsWith("PRESS ");
            EXPECT_EQ(items[i]->presses, marked ? 1 : 0) << i;
        }
        EXPECT_EQ(keysPosted() - before, c.keys ? 1 : 0);
    }
}

TEST_F(Commands, OnlyTheFirstEditMenuIsSearched) {
    FakeNode later = FakeAccessibility::item("Copy", u'C');
    // The first Edit menu has no Copy item, and the search ends there instead of going on to the
    // second.
    install({FakeAccessibility::menu("Edit", {FakeAccessibility::item("Undo", u'Z')}),
             FakeAccessibility::menu("Edit", {later})});
    EXPECT_TRUE(performMenuCommand(sys, kEditorPid, nullptr, false, -1));
    EXPECT_EQ(later->presses, 0);
    ASSERT_EQ(keysPosted(), 1);
    // The keystroke is addressed to the editor's process.
    EXPECT_EQ(fake.syntheticKeys.posted()[0], std::make_pair(Keystroke::Copy, kEditorPid));
}

TEST_F(Commands, PasteSkipsPasteAndMatchStyle) {
    // Has the same title and letter as the real item and stands before it, so only the modifiers
    // can tell the two apart.
    FakeNode match = FakeAccessibility::item("Paste",  u'V',
                                             kAXMenuItemModifierShift | kAXMenuItemModifierOption);
    install({FakeAccessibility::menu("Edit", {match, pasteItem})});
    EXPECT_TRUE(performMenuCommand(sys, kEditorPid, field, true, -1));
    EXPECT_EQ(match->presses, 0);
    EXPECT_EQ(pasteItem->presses, 1);
    EXPECT_EQ(keysPosted(), 0);
}

TEST_F(Commands, SearchStopsWhenItsBudgetRunsOutAndKeysAreSent) {
    // Each item answers in 40 ms: the Copy item lies beyond the 0.15 s budget.
    QList<FakeNode> items;
    for (int i = 0; i < 5; ++i) {
        FakeNode slow = FakeAccessibility::item(QStringLiteral("Item %1").arg(i), QChar(u'A' + i));
        // Below the 45 ms timeout, so each answer arrives and only their sum ends the search: five
        // items take 200 ms, more than the 150 ms allowed. Item 2 gets the letter C, but its title
        // keeps it from matching.
        slow->answerMs = 40;
        items.append(slow);
    }
    items.append(copyItem);
    install({FakeAccessibility::menu("Edit", items)});
    const qint64 start = fake.clock.uptimeMs();
    EXPECT_TRUE(performMenuCommand(sys, kEditorPid, nullptr, false, -1));
    EXPECT_EQ(copyItem->presses, 0);
    EXPECT_EQ(keysPosted(), 1);
    // Leaves room for the 150 ms budget and for reads already under way when it runs out.
    EXPECT_LT(fake.clock.uptimeMs() - start, 250);
    EXPECT_EQ(fake.accessibility.timeoutMs(), 45);
}

TEST_F(Commands, AHangingApplicationCostsAtMostTheTimeoutPerRead) {
    app->answerMs = 10'000;
    const qint64 start = fake.clock.uptimeMs();
    EXPECT_TRUE(performMenuCommand(sys, kEditorPid, nullptr, false, -1));
    EXPECT_EQ(keysPosted(), 1);  // the menu never answered; the keys still go
    // Each read is cut off at 45 ms instead of waiting 10 seconds, and the whole command may spend
    // two such reads, 90 ms.
    EXPECT_LE(fake.clock.uptimeMs() - start, 2 * 45);
}

TEST_F(Commands, PressErrorsDecideBetweenKeysAndFailure) {
    // The first two errors say that the element does not offer the press, so one keystroke
    // replaces it and the command succeeds. After the other two nothing more is sent and the
    // command returns false.
    const struct {
        int error;
        bool delivered;
        int keys;
    } cases[] = {{kAXErrorActionUnsupported, true, 1},
                 {kAXErrorNotImplemented, true, 1},
                 {kAXErrorFailure, false, 0},
                 {kAXErrorCannotComplete, false, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.error);
        copyItem->pressResult = c.error;
        const int before = keysPosted();
        EXPECT_EQ(performMenuCommand(sys, kEditorPid, nullptr, false, -1), c.delivered);
        EXPECT_EQ(keysPosted() - before, c.keys);
    }
}

TEST_F(Commands, GuardsSendNothing) {
    const RunningApplication other{88, "org.example.other", "Other"};
    const RunningApplication keepass{77, "org.keepassxc.KeePassXC", "KeePassXC"};
    const FakeNode password = FakeAccessibility::node(kAXPasswordTextRole);
    const FakeNode secureSubrole = FakeAccessibility::node(kAXTextFieldRole);
    secureSubrole->attributes.insert(kAXSubrole, QStringLiteral("AXSecureTextField"));
    struct Case {
        const char* name;
        std::function<void()> arrange;
        qint64 change;
    };
    const QList<Case> cases = {
        {"another application in front", [&] { fake.workspace.setFrontmost(other); }, -1},
        {"excluded application", [&] { fake.workspace.setFrontmost(keepass); }, -1},
        {"not trusted", [&] { fake.accessibility.setTrusted(false); }, -1},
        {"keyboard grabbed",
         [&] {
             fake.secureInput.setKeyboardGrabbed(true);
             // Probed after each change, here and in the loop's reset, so that the last probed
             // state matches the one just set.
             fake.secureInput.probeKeyboardGrab();
         },
         -1},
        {"password field focused", [&] { focusOn(password); }, -1},
        {"secure subrole focused", [&] { focusOn(secureSubrole); }, -1},
        {"clipboard changed since", [] {}, 0},
        {"application quit", [&] { fake.workspace.terminate(kEditorPid); }, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Puts back what an earlier row may have changed. The row's own arrangement comes after
        // it, or it would be overwritten.
        fake.workspace.setFrontmost(editor);
        fake.accessibility.setTrusted(true);
        fake.secureInput.setKeyboardGrabbed(false);
        fake.secureInput.probeKeyboardGrab();
        focusOn(field);
        c.arrange();
        // A 0 in the table is a marker, not a count: it becomes the current change count plus one,
        // which cannot match. The other rows pass -1 and skip this check.
        const qint64 change = c.change == 0 ? fake.pasteboards.general().changeCount() + 1 : -1;
        EXPECT_FALSE(performMenuCommand(sys, kEditorPid, nullptr, false, change));
        EXPECT_EQ(copyItem->presses, 0);
        // Compared with 0 and not with an earlier count, so a key sent in any previous row would
        // fail here too.
        EXPECT_EQ(keysPosted(), 0);
        // This row has to stay last, since rows placed after it would not run.
        if (QString(c.name) == "application quit") break;  // cannot be undone
    }
}

TEST_F(Commands, PasteGoesOnlyIntoTheVeryFieldRemembered) {
    EXPECT_FALSE(performMenuCommand(sys, kEditorPid, nullptr, true, -1));  // no field
    const FakeNode other = FakeAccessibility::node(kAXTextFieldRole);
    focusOn(other);
    // The focused element has a text field's role but is not the remembered one, so a matching
    // role is not enough for a paste.
    EXPECT_FALSE(performMenuCommand(sys, kEditorPid, field, true, -1));
    focusOn(field);
    EXPECT_TRUE(performMenuCommand(sys, kEditorPid, field, true, -1));
    EXPECT_EQ(pasteItem->presses, 1);
}

TEST_F(Commands, FocusedEditableElementTakesTextFieldsAndSettableContainersOnly) {
    // Text areas, text fields and combo boxes count without a settable selection, while web areas
    // and groups need one. Buttons and password fields are refused even with it. An absent enabled
    // attribute does not disqualify a field; only an explicit false does.
    const struct {
        const char* role;
        bool settable;
        std::optional<bool> enabled;
        bool editable;
    } cases[] = {
        {kAXTextAreaRole, false, {}, true},        {kAXTextFieldRole, false, true, true},
        {kAXComboBoxRole, false, {}, true},        {kAXTextFieldRole, false, false, false},
        {kAXWebAreaRole, true, {}, true},          {kAXWebAreaRole, false, {}, false},
        {kAXGroupRole, true, {}, true},            {"push button", true, {}, false},
        {kAXPasswordTextRole, true, {}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.role) + (c.settable ? " settable" : ""));
        FakeNode node = FakeAccessibility::node(c.role);
        if (c.settable) node->settable.insert(kAXSelectedText);
        // Left out when the row has no value, because absent and false lead to different results.
        if (c.enabled) node->attributes.insert(kAXEnabled, *c.enabled);
        focusOn(node);
        const AXElement found = focusedEditableElement(sys, kEditorPid);
        EXPECT_EQ(bool(found), c.editable);
        if (found) EXPECT_TRUE(found->isEqual(*node));
    }
    focusOn(field);
    // The focus is still set to this field, so the empty result comes from the element being gone.
    field->gone = true;  // the field disappeared
    EXPECT_FALSE(focusedEditableElement(sys, kEditorPid));
}

// The browser and the other listed identifier are both excluded, yet only the browser may still
// copy. The password manager is refused although the list passed in does not name it, and so is an
// empty identifier. An application that is not excluded may paste.
TEST_F(Commands, CommandAllowedLetsExcludedBrowsersCopyButNotPaste) {
    const QStringList excluded = {"com.google.Chrome", "org.example.secret"};
    EXPECT_TRUE(commandAllowed("com.google.Chrome", false, excluded));
    EXPECT_FALSE(commandAllowed("com.google.Chrome", true, excluded));
    EXPECT_FALSE(commandAllowed("org.example.secret", false, excluded));
    EXPECT_FALSE(commandAllowed("org.keepassxc.KeePassXC", false, excluded));
    EXPECT_FALSE(commandAllowed(QString(), false, excluded));
    EXPECT_TRUE(commandAllowed("org.xfce.mousepad", true, excluded));
}
