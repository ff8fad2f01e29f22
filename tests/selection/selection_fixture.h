// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A controller on the fake platform whose application in front is a text editor with an Edit
// menu (Copy Ctrl+C, Paste Ctrl+V) and a focused text area, all on the fake accessibility tree.

#include <gtest/gtest.h>

#include "fake/fake_platform.h"
#include "platform/key_codes.h"
#include "platform/pasteboard_types.h"
#include "selection/commands.h"

class SelectionTest : public ::testing::Test {
  protected:
    static constexpr qint64 kEditorPid = 77;

    void SetUp() override {
        tarnel = std::make_unique<Tarnel>(fake.services());
        tarnel->store = Memory::initAt(QStringLiteral(":memory:"));
        ASSERT_TRUE(tarnel->store);
        fake.workspace.setFrontmost(editor);
        fake.syntheticKeys.setFrontmostPid(kEditorPid);
        field = FakeAccessibility::node(QString::fromLatin1(kAXTextAreaRole));
        copyItem = FakeAccessibility::item(QStringLiteral("Copy"), u'C');
        pasteItem = FakeAccessibility::item(QStringLiteral("Paste"), u'V');
        install({FakeAccessibility::menu(QStringLiteral("File"), {}),
                 FakeAccessibility::menu(QStringLiteral("Edit"), {copyItem, pasteItem})});
    }
    void TearDown() override { tarnel.reset(); }

    // Replaces the editor's menus (its focused field stays).
    void install(const QList<FakeNode>& menus) {
        app = FakeAccessibility::application(menus, field);
        fake.accessibility.addApplication(kEditorPid, app);
    }
    void focusOn(const FakeNode& node) {
        app->attributes.insert(QString::fromLatin1(kAXFocusedUIElement), AXElement(node));
    }

    // The editor copies `text` to the clipboard.
    void editorCopies(const QString& text) {
        fake.pasteboards.fakeGeneral().setItem(
            {{QString::fromLatin1(NSPasteboardTypeString), text.toUtf8()}});
    }
    // Titles and sources of the saved items, newest first.
    QStringList saved() {
        QStringList out;
        for (const ItemRow& row : tarnel->store->find(QString(), 0, false))
            out.append(row.title + QStringLiteral(" · ") + row.source);
        return out;
    }
    int keysPosted() const { return int(fake.syntheticKeys.posted().size()); }
    QString statusMessage() const { return fake.statusItem.toolTip_; }

    FakePlatform fake;
    PlatformServices sys = fake.services();
    std::unique_ptr<Tarnel> tarnel;
    RunningApplication editor{kEditorPid, QStringLiteral("org.xfce.mousepad"),
                              QStringLiteral("Mousepad")};
    FakeNode app, field, copyItem, pasteItem;
};
