// SPDX-License-Identifier: GPL-3.0-or-later
// Floor of the panel figures (bench/live_side_by_side.sh): a bare Qt 6 program that grabs
// Super+Shift+V on the root window and, on its press, shows a plain 640 × 500 window titled
// "Tarnel floor" (frameless, on top, a tool window like the panel); Escape hides it again.
// Prints "ready" once the grab is held, "taken" and exits 1 when another client holds it.
#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>

#include <QAbstractNativeEventFilter>
#include <QApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QWidget>
#include <cstdio>

namespace {

class Window : public QWidget {
  public:
    Window() : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint) {
        setWindowTitle(QStringLiteral("Tarnel floor"));
        setFixedSize(640, 500);
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.fillRect(rect(), QColor(0x1e1f24));
        p.setPen(Qt::white);
        p.drawText(QRect(20, 20, 600, 30), QStringLiteral("Lịch sử clipboard"));
    }
    void keyPressEvent(QKeyEvent* event) override {
        if (event->key() == Qt::Key_Escape) hide();
    }
};

class Hotkey : public QAbstractNativeEventFilter {
  public:
    Hotkey(xcb_keycode_t key, Window* window) : key_(key), window_(window) {}
    bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override {
        if (type != "xcb_generic_event_t") return false;
        auto* event = static_cast<xcb_generic_event_t*>(message);
        if ((event->response_type & 0x7f) != XCB_KEY_PRESS) return false;
        if (reinterpret_cast<xcb_key_press_event_t*>(event)->detail != key_) return false;
        window_->show();
        window_->raise();
        window_->activateWindow();
        return true;
    }

  private:
    xcb_keycode_t key_;
    Window* window_;
};

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    auto* x11 = app.nativeInterface<QNativeInterface::QX11Application>();
    if (!x11) return 2;
    xcb_connection_t* c = x11->connection();
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    xcb_key_symbols_t* symbols = xcb_key_symbols_alloc(c);
    xcb_keycode_t* codes = xcb_key_symbols_get_keycode(symbols, 'v');
    const xcb_keycode_t key = codes ? codes[0] : 0;
    free(codes);
    xcb_key_symbols_free(symbols);
    if (!key) return 2;
    // The four variants of Num Lock (Mod2) and Caps Lock.
    bool taken = false;
    for (int extra : {0, int(XCB_MOD_MASK_LOCK), int(XCB_MOD_MASK_2),
                      int(XCB_MOD_MASK_LOCK | XCB_MOD_MASK_2)}) {
        xcb_generic_error_t* error = xcb_request_check(
            c, xcb_grab_key_checked(c, 1, root, uint16_t(XCB_MOD_MASK_4 | XCB_MOD_MASK_SHIFT | extra), key,
                                    XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC));
        if (error) taken = true;
        free(error);
    }
    if (taken) {
        std::puts("taken");
        return 1;
    }
    Window window;
    Hotkey hotkey(key, &window);
    app.installNativeEventFilter(&hotkey);
    std::puts("ready");
    std::fflush(stdout);
    return app.exec();
}
