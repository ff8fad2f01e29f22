// SPDX-License-Identifier: GPL-3.0-or-later
// A capture handed over while the panel is open: it becomes the selected first row when the
// user was on the first row of an unfiltered list, and leaves a lower selection where it was.
#include "panel/panel_fixture.h"
#include "screenshot/shots.h"
#include "store/vips_fixtures.h"

namespace {

class PanelShotTest : public PanelTest {
  protected:
    void handOver(int width) {
        const QUuid uuid = QUuid::createUuid();
        fake.pasteboards.fakeNamed(shotPasteboardName(uuid))
            .setItem({{QString::fromLatin1(NSPasteboardTypePNG),
                       encodedImage(width, 10, Encoding::Png)}});
        ASSERT_TRUE(
            fake.messagePorts.send(QString::fromLatin1(kShotPortName), 3, shotMessage(uuid)));
    }
};

TEST_F(PanelShotTest, TheCaptureIsSelectedOnlyWhenTheFirstRowWas) {
    saveText("một");
    saveText("hai");
    tarnel->configureShots();
    open();
    ASSERT_EQ(selectedRow(), 0);

    handOver(10);
    ASSERT_EQ(tarnel->listed.rows.size(), 3);
    EXPECT_EQ(tarnel->listed.rows[0].source, "Pictavor");
    EXPECT_EQ(selectedRow(), 0);
    EXPECT_EQ(hint(), "Đã lưu trên máy");

    tarnel->selectIndex(2);  // "một"
    handOver(11);
    ASSERT_EQ(tarnel->listed.rows.size(), 4);
    EXPECT_EQ(tarnel->listed.rows[0].source, "Pictavor");
    EXPECT_EQ(tarnel->listed.rows[selectedRow()].title, "một");

    // With a search typed, the selection is left to the list as well.
    tarnel->views.search->setText(QStringLiteral("hai"));
    tarnel->selectIndex(0);
    handOver(12);
    EXPECT_EQ(titles(), QStringList{"hai"});
    EXPECT_EQ(selectedRow(), 0);
}

}  // namespace
