// SPDX-License-Identifier: GPL-3.0-or-later
// Which desktop services the program uses in which session, and what it tells the user.
#include <gtest/gtest.h>

#include "platform/desktop_session.h"

namespace {

TEST(DesktopSession, X11ServicesRunEverywhereElseAndWaylandIsTold) {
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
        {"data control without foreign toplevels",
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
        EXPECT_FALSE(choice.wayland);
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

// On wlroots the Wayland services run, with or without Xwayland, and the first start says
// which commands to bind. The KDE interfaces wlroots offers too do not make it KWin.
TEST(DesktopSession, WlrootsCompositorRunsTheWaylandServices) {
    const QStringList wlroots = {"wl_seat", "zwlr_data_control_manager_v1",
                                 "zwlr_foreign_toplevel_manager_v1",
                                 "org_kde_kwin_server_decoration_manager", "org_kde_kwin_idle"};
    for (const bool xwayland : {true, false}) {
        const DesktopChoice choice = chooseDesktopServices({true, xwayland, true, wlroots});
        EXPECT_TRUE(choice.wayland);
        EXPECT_FALSE(choice.kwin);
        EXPECT_FALSE(choice.forceX11);
        EXPECT_TRUE(choice.failure.isEmpty());
        for (const char* command : {"tarnel --open", "tarnel --save", "tarnel --copy-selection"})
            EXPECT_TRUE(choice.notice.contains(QLatin1String(command))) << command;
    }
}

}  // namespace

// KWin runs the Wayland services with its own shortcut and window services, Xwayland or not;
// without fake input the user is told that pasting goes through accessibility only.
TEST(DesktopSession, KWinRunsItsOwnServices) {
    const QStringList kwin = {"wl_seat", "zwlr_data_control_manager_v1",
                              "org_kde_kwin_server_decoration_manager", "org_kde_plasma_shell",
                              "kde_output_device_v2"};
    for (const bool fakeInput : {true, false}) {
        for (const bool xwayland : {true, false}) {
            SCOPED_TRACE(fakeInput ? "fake input" : "no fake input");
            QStringList globals = kwin;
            if (fakeInput) globals.append("org_kde_kwin_fake_input");
            const DesktopChoice choice = chooseDesktopServices({true, xwayland, true, globals});
            EXPECT_TRUE(choice.wayland);
            EXPECT_TRUE(choice.kwin);
            EXPECT_EQ(choice.fakeInput, fakeInput);
            EXPECT_FALSE(choice.forceX11);
            EXPECT_TRUE(choice.failure.isEmpty());
            EXPECT_EQ(choice.notice.isEmpty(), fakeInput) << choice.notice.toStdString();
            if (!fakeInput) EXPECT_TRUE(choice.notice.contains("trợ năng"));
        }
    }
    // KWin without data control is no KWin session of ours: Xwayland, as elsewhere.
    const DesktopChoice old =
        chooseDesktopServices({true, true, true, {"wl_seat", "org_kde_plasma_shell"}});
    EXPECT_FALSE(old.wayland);
    EXPECT_FALSE(old.kwin);
    EXPECT_TRUE(old.forceX11);
}

// GNOME's mutter offers no data control: the Wayland services run in their reduced mode, with
// or without Xwayland, and the first start says what that leaves out and what to bind.
TEST(DesktopSession, MutterRunsTheReducedGnomeServices) {
    const QStringList mutter = {"wl_seat", "wl_data_device_manager", "gtk_shell1",
                                "zwp_primary_selection_device_manager_v1", "xdg_activation_v1"};
    for (const bool xwayland : {true, false}) {
        const DesktopChoice choice = chooseDesktopServices({true, xwayland, true, mutter});
        EXPECT_TRUE(choice.wayland);
        EXPECT_TRUE(choice.gnome);
        EXPECT_FALSE(choice.kwin);
        EXPECT_FALSE(choice.forceX11);
        EXPECT_TRUE(choice.failure.isEmpty());
        EXPECT_TRUE(choice.notice.contains("chỉ đọc được clipboard khi cửa sổ của nó ở phía trước"));
        for (const char* command : {"tarnel --open", "tarnel --save", "tarnel --copy-selection"})
            EXPECT_TRUE(choice.notice.contains(QLatin1String(command))) << command;
    }
    // A compositor that offers data control beside the GTK shell is read through data control.
    const DesktopChoice withDataControl = chooseDesktopServices(
        {true, true, true, {"wl_seat", "gtk_shell1", "zwlr_data_control_manager_v1"}});
    EXPECT_FALSE(withDataControl.gnome);
}
