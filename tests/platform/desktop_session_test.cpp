// SPDX-License-Identifier: GPL-3.0-or-later
// Which desktop services the program uses in which session, and what it tells the user.
#include <gtest/gtest.h>

#include "platform/desktop_session.h"

namespace {

TEST(DesktopSession, X11ServicesRunEverywhereAnXDisplayIsAndWaylandIsTold) {
    const QStringList withDataControl = {"wl_seat", "zwlr_data_control_manager_v1"};
    const QStringList withExtDataControl = {"ext_data_control_manager_v1"};
    const QStringList without = {"wl_seat", "xdg_wm_base"};
    const struct {
        const char* name;
        DesktopSession session;
        bool forceX11;
        const char* noticeStart;  // nullptr: no notice
        bool fails;
    } cases[] = {
        {"X11 session", {false, true, false, {}}, false, nullptr, false},
        {"wlroots via Xwayland",
         {true, true, true, withDataControl},
         true,
         "Tarnel chưa có bản chạy trực tiếp trên Wayland",
         false},
        {"newer data control",
         {true, true, true, withExtDataControl},
         true,
         "Tarnel chưa có bản chạy trực tiếp trên Wayland",
         false},
        {"no data control",
         {true, true, true, without},
         true,
         "Trình quản lý cửa sổ này không cho ứng dụng đọc clipboard",
         false},
        {"compositor silent",
         {true, true, false, {}},
         true,
         "Trình quản lý cửa sổ này không cho ứng dụng đọc clipboard",
         false},
        {"no Xwayland", {true, false, true, withDataControl}, false, nullptr, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const DesktopChoice choice = chooseDesktopServices(c.session);
        EXPECT_EQ(choice.forceX11, c.forceX11);
        EXPECT_EQ(!choice.failure.isEmpty(), c.fails);
        if (c.noticeStart) {
            EXPECT_TRUE(choice.notice.startsWith(QString::fromUtf8(c.noticeStart)))
                << choice.notice.toStdString();
            // What does not work, and what to bind instead.
            EXPECT_TRUE(choice.notice.contains("phím tắt của Tarnel không hoạt động"));
            EXPECT_TRUE(choice.notice.contains("tarnel --open"));
        } else {
            EXPECT_TRUE(choice.notice.isEmpty());
        }
    }
}

}  // namespace
