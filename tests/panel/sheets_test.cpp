// SPDX-License-Identifier: GPL-3.0-or-later
// The panel's two sheets, the shortcuts form and the clearing question: attached to the panel
// inside its window, covering it, in its colours, named for screen readers and complete from
// the keyboard (Tab and Shift+Tab stay inside, Return answers, Esc cancels).
#include <QCheckBox>
#include <QComboBox>

#include "panel/sheet.h"
#include "panel_fixture.h"
#include "platform/settings.h"

namespace {

class SheetTest : public PanelTest {
  protected:
    void SetUp() override {
        PanelTest::SetUp();
        tarnel->configure();
    }

    // Presses and releases a key where the keyboard focus is, as the window system would.
    void key(int k, Qt::KeyboardModifiers mods = Qt::NoModifier) {
        QWidget* target = QApplication::focusWidget();
        ASSERT_TRUE(target);
        const QString text = k == Qt::Key_Space ? QStringLiteral(" ") : QString();
        QKeyEvent press(QEvent::KeyPress, k, mods, text);
        QApplication::sendEvent(target, &press);
        if (QApplication::focusWidget() != target) return;
        QKeyEvent release(QEvent::KeyRelease, k, mods, text);
        QApplication::sendEvent(target, &release);
    }
    // What a screen reader says of the focused control.
    QString focused() const {
        QWidget* w = QApplication::focusWidget();
        if (!w) return QStringLiteral("(none)");
        if (!w->accessibleName().isEmpty()) return w->accessibleName();
        if (auto* button = qobject_cast<QAbstractButton*>(w)) return button->text();
        return QString::fromLatin1(w->metaObject()->className());
    }
    Sheet* sheet() const { return qobject_cast<Sheet*>(tarnel->views.sheet.data()); }

    // The sheet is part of the panel's window, covers the whole panel and holds the focus.
    void expectAttached() {
        Sheet* s = sheet();
        ASSERT_TRUE(s);
        EXPECT_FALSE(s->isWindow());
        EXPECT_EQ(s->window(), tarnel->views.panel.data());
        EXPECT_TRUE(s->isVisible());
        EXPECT_EQ(s->geometry(), tarnel->views.panel->rect());
        const QPoint onTheList =
            tarnel->views.table->mapTo(tarnel->views.panel, tarnel->views.table->rect().center());
        QWidget* under = tarnel->views.panel->childAt(onTheList);
        EXPECT_TRUE(under == s || s->isAncestorOf(under)) << "a click would reach the panel";
        EXPECT_TRUE(s->isAncestorOf(QApplication::focusWidget()));
        EXPECT_EQ(s->palette().color(QPalette::Window), panelPalette().color(QPalette::Window));
        EXPECT_EQ(s->palette().color(QPalette::ButtonText),
                  panelPalette().color(QPalette::ButtonText));
    }
};

TEST_F(SheetTest, TheClearingQuestionAnswersTheKeyboard) {
    struct Case {
        const char* name;
        QList<QPair<int, Qt::KeyboardModifiers>> keys;
        bool cleared;
    };
    const Case cases[] = {
        {"Esc", {{Qt::Key_Escape, {}}}, false},
        {"Return on the default Hủy", {{Qt::Key_Return, {}}}, false},
        {"Tab, Return", {{Qt::Key_Tab, {}}, {Qt::Key_Return, {}}}, true},
        {"Tab, Space", {{Qt::Key_Tab, {}}, {Qt::Key_Space, {}}}, true},
        {"Tab, Tab wraps back to Hủy",
         {{Qt::Key_Tab, {}}, {Qt::Key_Tab, {}}, {Qt::Key_Return, {}}},
         false},
        {"Shift+Tab wraps to Xóa lịch sử",
         {{Qt::Key_Backtab, Qt::ShiftModifier}, {Qt::Key_Enter, {}}},
         true},
        {"Tab, Esc", {{Qt::Key_Tab, {}}, {Qt::Key_Escape, {}}}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(tarnel->store->exec("DELETE FROM clip"));
        saveText(QStringLiteral("giữ lại"), 300);
        ASSERT_TRUE(tarnel->store->exec("UPDATE clip SET pinned=1"));
        saveText(QStringLiteral("một"), 200);
        saveText(QStringLiteral("hai"), 100);
        open();
        tarnel->wipe();
        expectAttached();
        EXPECT_EQ(sheet()->accessibleName(), QStringLiteral("Xóa lịch sử chưa ghim?"));
        EXPECT_EQ(
            sheet()->accessibleDescription(),
            QStringLiteral("Mục đã ghim và clipboard hiện tại vẫn được giữ. Không thể hoàn tác."));
        EXPECT_EQ(focused(), QStringLiteral("Hủy"));
        // Keys meant for the list do nothing while the question is open.
        EXPECT_FALSE(press(Qt::Key_Down));
        for (const auto& [k, mods] : c.keys) key(k, mods);
        QApplication::processEvents();
        EXPECT_FALSE(tarnel->views.sheet);
        EXPECT_TRUE(tarnel->panelVisible());
        EXPECT_TRUE(tarnel->views.search->hasFocus());
        EXPECT_EQ(titles(),
                  c.cleared ? QStringList{"giữ lại"} : (QStringList{"giữ lại", "hai", "một"}));
        tarnel->close();
    }
}

TEST_F(SheetTest, TheShortcutsSheetAnswersTheKeyboard) {
    open();
    tarnel->shortcuts();
    expectAttached();
    EXPECT_EQ(sheet()->accessibleName(), QStringLiteral("Phím tắt Tarnel"));
    // Tab walks every control once, in reading order, and comes back to the first.
    QStringList order{focused()};
    for (int i = 0; i < 9; ++i) {
        key(Qt::Key_Tab);
        order.append(focused());
    }
    EXPECT_EQ(order, (QStringList{"Mở Tarnel: phím bổ trợ", "Mở Tarnel: chữ",
                                  "Chép phần chọn: phím bổ trợ", "Chép phần chọn: chữ",
                                  "Lưu clipboard: phím bổ trợ", "Lưu clipboard: chữ",
                                  "Dùng chung Ctrl+C với lệnh Sao chép", "Hủy", "Áp dụng",
                                  "Mở Tarnel: phím bổ trợ"}));
    key(Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(focused(), QStringLiteral("Áp dụng"));

    // Esc leaves everything as it was, whatever was changed on the way.
    key(Qt::Key_Tab);
    key(Qt::Key_Tab);  // the letter of "Mở Tarnel"
    key(Qt::Key_Down);
    key(Qt::Key_Escape);
    EXPECT_FALSE(tarnel->views.sheet);
    EXPECT_FALSE(fake.settings.contains(defaults::showKey));
    EXPECT_TRUE(tarnel->views.search->hasFocus());

    // Return applies from any control: Super+Shift+W opens the panel now.
    tarnel->shortcuts();
    key(Qt::Key_Tab);
    ASSERT_EQ(focused(), QStringLiteral("Mở Tarnel: chữ"));
    key(Qt::Key_Down);
    key(Qt::Key_Return);
    EXPECT_FALSE(tarnel->views.sheet);
    EXPECT_EQ(fake.settings.integer(defaults::showKey), 152);
    EXPECT_EQ(hint(), QStringLiteral("Đã cập nhật phím tắt"));
    EXPECT_TRUE(tarnel->views.search->hasFocus());
}

// A panel widened by the side preview keeps its sheet over all of it, centred on the list.
TEST_F(SheetTest, TheSheetFollowsThePanelsSize) {
    open();
    tarnel->wipe();
    ASSERT_TRUE(sheet());
    tarnel->views.panel->setFixedSize(kPanelWidth + 300, kPanelHeight);
    EXPECT_EQ(sheet()->geometry(), tarnel->views.panel->rect());
    const int middle = tarnel->views.canvas->geometry().center().x();
    EXPECT_NEAR(sheet()->card()->geometry().center().x(), middle, 1);
    tarnel->close();
    EXPECT_FALSE(tarnel->views.sheet);
}

}  // namespace
