// SPDX-License-Identifier: GPL-3.0-or-later
// One user action's accessibility: everything a shortcut, a paste or the panel's opening asks
// of the application in front shares one allowance of time and messages, and each question is
// asked once, with the password-field check of secure input wired in as the program wires it.
#include "platform/accessible_secure_input.h"
#include "platform/settings.h"
#include "selection_fixture.h"

namespace {

// Every node reachable from `node` through element-valued attributes.
void everyNode(const FakeNode& node, const std::function<void(FakeElement&)>& visit) {
    visit(*node);
    for (const AXValue& value : std::as_const(node->attributes)) {
        if (const AXElement* one = std::get_if<AXElement>(&value))
            everyNode(std::static_pointer_cast<FakeElement>(*one), visit);
        if (const AXElements* list = std::get_if<AXElements>(&value))
            for (const AXElement& e : *list)
                everyNode(std::static_pointer_cast<FakeElement>(e), visit);
    }
}

}  // namespace

class OneAction : public SelectionTest {
  protected:
    void SetUp() override {
        SelectionTest::SetUp();
        tarnel = std::make_unique<Tarnel>(services);
        tarnel->store = Memory::initAt(QStringLiteral(":memory:"));
        ASSERT_TRUE(tarnel->store);
        tarnel->registered.hotShow = tarnel->registered.hotSave = tarnel->registered.hotSelection =
            true;
    }

    AccessibleSecureInput secure{fake.secureInput, fake.accessibility, fake.workspace};
    PlatformServices services{
        fake.pasteboards, fake.workspace,     fake.settings,      fake.paths,
        fake.instance,    fake.clock,         fake.timers,        fake.statusItem,
        fake.hotKeys,     fake.keyObserver,   fake.mouseObserver, fake.syntheticKeys,
        secure,           fake.accessibility, fake.messagePorts,  fake.notifications};
};

// An application that answers every question in 40 ms, just under the 45 ms timeout, or never:
// each action waits on it for at most the one allowance, and on one that never answers for
// one timeout, where asking every check afresh took up to 0.7 s.
TEST_F(OneAction, EveryActionWaitsAtMostOneAllowanceOnASlowOrHungApplication) {
    fake.settings.setBoolean(defaults::paste, true);
    const struct {
        const char* name;
        std::function<void()> act;
    } actions[] = {
        {"opening the panel",
         [&] {
             tarnel->show();
             tarnel->close();
         }},
        {"copying the selection", [&] { tarnel->copySelection(); }},
        {"saving the clipboard", [&] { tarnel->saveNow(); }},
        {"pasting into the field",
         [&] { performMenuCommand(services, kEditorPid, field, true, -1); }},
    };
    for (const qint64 answerMs : {40, 10'000}) {
        everyNode(app, [&](FakeElement& node) { node.answerMs = answerMs; });
        for (const auto& action : actions) {
            SCOPED_TRACE(std::string(action.name) + (answerMs > 45 ? ", never answers" : ", slow"));
            const qint64 start = fake.clock.uptimeMs();
            action.act();
            const qint64 waited = fake.clock.uptimeMs() - start;
            EXPECT_GT(waited, 0);
            EXPECT_LE(waited, answerMs > 45 ? 45 : qint64(kAccessibilityActionSeconds * 1000));
        }
    }
}

// An application that answers at once but whose Edit menu never ends: the action stops at its
// cap of messages, and the synthetic keys go instead.
TEST_F(OneAction, TheMessagesOfOneActionAreCapped) {
    QList<FakeNode> items;
    for (int i = 0; i < kAccessibilityActionMessages + 500; ++i)
        items.append(FakeAccessibility::item(QStringLiteral("Mục %1").arg(i)));
    items.append(copyItem);
    install({FakeAccessibility::menu(QStringLiteral("Edit"), items)});

    EXPECT_TRUE(performMenuCommand(services, kEditorPid, nullptr, false, -1));
    EXPECT_LE(fake.accessibility.messages(), kAccessibilityActionMessages);
    EXPECT_EQ(copyItem->presses, 0);
    EXPECT_EQ(keysPosted(), 1);
}

// The copy asks whether a password field has the focus when the shortcut comes, before and
// after the menu search: the focused field and its role are read once, and a password field
// still stops the copy.
TEST_F(OneAction, TheFocusedFieldIsLookedUpOncePerAction) {
    tarnel->copySelection();
    EXPECT_EQ(copyItem->presses, 1);
    EXPECT_EQ(fake.accessibility.reads().count(QString::fromLatin1(kAXFocusedUIElement)), 1);
    EXPECT_EQ(fake.accessibility.reads().count(QString::fromLatin1(kAXRole)), 1);

    // The next action asks afresh.
    focusOn(FakeAccessibility::node(QString::fromLatin1(kAXPasswordTextRole)));
    tarnel->cancelCopy();
    tarnel->copySelection();
    EXPECT_EQ(copyItem->presses, 1);
    EXPECT_EQ(keysPosted(), 0);
    EXPECT_EQ(fake.accessibility.reads().count(QString::fromLatin1(kAXFocusedUIElement)), 2);
}
