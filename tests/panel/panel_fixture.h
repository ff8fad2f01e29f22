// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A controller on the fake platform with an in-memory store, and helpers to drive its panel
// with keys the way the application-wide key filter would.

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QWindow>

#include "fake/fake_platform.h"
#include "panel/drawing.h"
#include "panel/history_table.h"
#include "panel/shelf.h"
#include "platform/pasteboard_types.h"

class PanelTest : public ::testing::Test {
  protected:
    void SetUp() override {
        tarnel = std::make_unique<Tarnel>(fake.services());
        tarnel->store = Memory::initAt(QStringLiteral(":memory:"));
        ASSERT_TRUE(tarnel->store);
        tarnel->registered.showKey = 151;
        tarnel->registered.saveKey = 28;
        tarnel->registered.selectionKey = 132;
        tarnel->registered.hotShow = tarnel->registered.hotSave = tarnel->registered.hotSelection =
            true;
        fake.workspace.setFrontmost(
            RunningApplication{77, QStringLiteral("org.example.editor"), QStringLiteral("Editor")});
    }
    void TearDown() override { tarnel.reset(); }

    // Saves a text item whose title is its text; `age` seconds old.
    void saveText(const QString& text, int age = 0) {
        ASSERT_TRUE(tarnel->store->save(text.toUtf8(), kTextItem, text,
                                        QString::fromLatin1(NSPasteboardTypeString),
                                        QStringLiteral("Notes")));
        ageNewest(age);
    }

    // Makes the newest item `age` seconds old.
    void ageNewest(int age) {
        if (age <= 0) return;
        const QByteArray sql = QStringLiteral(
                                   "UPDATE clip SET created=unixepoch()-%1 WHERE "
                                   "id=(SELECT max(id) FROM clip)")
                                   .arg(age)
                                   .toUtf8();
        ASSERT_TRUE(tarnel->store->exec(sql.constData()));
    }

    // Opens the panel and makes it the active window, as the desktop does.
    void open() {
        tarnel->show();
        ASSERT_TRUE(tarnel->views.panel);
        QApplication::setActiveWindow(tarnel->views.panel);
        QApplication::processEvents();
        ASSERT_TRUE(tarnel->views.panel->isActiveWindow());
    }

    bool press(int key, Qt::KeyboardModifiers mods = Qt::NoModifier, const QString& text = {},
               bool repeat = false) {
        QKeyEvent event(QEvent::KeyPress, key, mods, text, repeat);
        return tarnel->route(&event,
                             tarnel->views.panel ? tarnel->views.panel->windowHandle() : nullptr);
    }

    QStringList titles() const {
        QStringList list;
        for (const ItemRow& row : tarnel->listed.rows) list.append(row.title);
        return list;
    }
    int selectedRow() const {
        return tarnel->views.table ? tarnel->views.table->selectedRow() : -2;
    }
    QString hint() const { return tarnel->views.hint ? tarnel->views.hint->text() : QString(); }
    // The text now on the fake general clipboard, empty when it holds no text.
    QString clipboardText() {
        const auto text = fake.pasteboards.fakeGeneral().string(
            QString::fromLatin1(NSPasteboardTypeString), 1 << 20);
        return text.value_or(QString());
    }

    FakePlatform fake;
    std::unique_ptr<Tarnel> tarnel;
};
