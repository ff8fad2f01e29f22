// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/desktop_session.h"

namespace {

// The interfaces through which a Wayland client may read and write the clipboard while it has
// no focus.
constexpr const char* kDataControl[] = {"zwlr_data_control_manager_v1",
                                        "ext_data_control_manager_v1"};

bool offersDataControl(const DesktopSession& session) {
    for (const char* name : kDataControl)
        if (session.waylandGlobals.contains(QLatin1String(name))) return true;
    return false;
}

// What the Wayland services need: the clipboard through wlroots' data control and the window
// in front through its foreign toplevels.
bool offersWlrootsServices(const DesktopSession& session) {
    return session.waylandGlobals.contains(QLatin1String("zwlr_data_control_manager_v1")) &&
           session.waylandGlobals.contains(QLatin1String("zwlr_foreign_toplevel_manager_v1"));
}

// KWin tells itself by interfaces that only it offers (wlroots offers some of KDE's older ones,
// its server-side decorations and idle times): Plasma's shell and KDE's output devices, which
// KWin offers every client, and its fake input.
bool isKWin(const DesktopSession& session) {
    for (const char* name :
         {"org_kde_plasma_shell", "kde_output_device_v2", "org_kde_kwin_fake_input"})
        if (session.waylandGlobals.contains(QLatin1String(name))) return true;
    return false;
}

// GNOME's compositor tells itself by the GTK shell interface, which only it offers.
bool isMutter(const DesktopSession& session) {
    return session.waylandGlobals.contains(QLatin1String("gtk_shell1"));
}

}  // namespace

DesktopChoice chooseDesktopServices(const DesktopSession& session) {
    DesktopChoice choice;
    if (!session.wayland) return choice;
    if (isKWin(session) &&
        session.waylandGlobals.contains(QLatin1String("zwlr_data_control_manager_v1"))) {
        choice.wayland = true;
        choice.kwin = true;
        choice.fakeInput =
            session.waylandGlobals.contains(QLatin1String("org_kde_kwin_fake_input"));
        if (!choice.fakeInput)
            choice.notice = QStringLiteral(
                "KWin chưa cho Tarnel gửi phím Ctrl+V, nên Tarnel chỉ dán được vào ứng dụng "
                "có hỗ trợ trợ năng. Hãy mở Tarnel từ bản đã cài đặt: tệp .desktop của nó xin "
                "KWin quyền này.");
        return choice;
    }
    if (offersWlrootsServices(session)) {
        choice.wayland = true;
        choice.notice = QStringLiteral(
            "Trên Wayland, Tarnel không tự nhận phím tắt. Hãy gán phím tắt của máy tính cho "
            "các lệnh:\n\ntarnel --open  (mở danh sách)\ntarnel --save  (lưu clipboard)\n"
            "tarnel --copy-selection  (chép phần chọn)\n\nVí dụ với sway, trong tệp cấu hình:\n"
            "bindsym Mod4+Shift+v exec tarnel --open");
        return choice;
    }
    if (isMutter(session) && !offersDataControl(session)) {
        choice.wayland = true;
        choice.gnome = true;
        choice.notice = QStringLiteral(
            "Trên GNOME (Wayland), ứng dụng chỉ đọc được clipboard khi cửa sổ của nó ở phía "
            "trước. Tarnel đọc clipboard khi bảng lịch sử mở, và khi lưu bằng phím tắt thì "
            "mượn phía trước trong chốc lát.\n\nPhím tắt của Tarnel là phím tắt tự chọn của "
            "GNOME: mở Phím tắt Tarnel và bấm Áp dụng để thêm chúng vào Cài đặt › Bàn phím, "
            "hoặc tự gán phím cho các lệnh:\n\ntarnel --open  (mở danh sách)\ntarnel --save  "
            "(lưu clipboard)\ntarnel --copy-selection  (chép phần chọn)\n\nDán trực tiếp chỉ "
            "hoạt động với ứng dụng có hỗ trợ trợ năng, và “Dùng chung Ctrl+C” không có trên "
            "GNOME.");
        return choice;
    }
    if (!session.x11Display) {
        choice.failure = QStringLiteral(
            "Tarnel cần X11 hoặc Xwayland, nhưng phiên Wayland này không có màn hình X11 "
            "(biến DISPLAY trống).");
        return choice;
    }
    choice.forceX11 = true;
    const QString why =
        offersDataControl(session)
            ? QStringLiteral(
                  "Tarnel chưa có bản chạy trực tiếp trên Wayland, nên đang chạy "
                  "qua Xwayland.")
            : QStringLiteral(
                  "Trình quản lý cửa sổ này không cho ứng dụng đọc clipboard khi "
                  "cửa sổ của nó không ở phía trước, nên Tarnel chạy qua Xwayland.");
    choice.notice =
        why + QStringLiteral(
                  "\n\nKhi cửa sổ phía trước là một ứng dụng Wayland, phím tắt của Tarnel không "
                  "hoạt động, và clipboard Tarnel đọc được có thể trống hoặc là nội dung cũ. "
                  "Với ứng dụng X11, mọi thứ vẫn hoạt động.\n\nĐể mở bảng lịch sử bằng phím, "
                  "hãy gán một phím tắt của máy tính cho lệnh “tarnel --open”.");
    return choice;
}
