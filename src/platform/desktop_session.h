// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The kind of desktop session the program starts in, and which set of desktop services it
// can use there. Read once in main(), before the GUI starts, because the choice decides
// Qt's platform plugin.

#include <QString>
#include <QStringList>

struct DesktopSession {
    bool wayland = false;             // a Wayland session: WAYLAND_DISPLAY set, or XDG_SESSION_TYPE
    bool x11Display = false;          // an X display to connect to (an X server, or Xwayland)
    bool compositorAnswered = false;  // the Wayland compositor listed its globals
    QStringList waylandGlobals;       // the interfaces it offers, when it answered
};

// Reads the environment and, in a Wayland session, asks the compositor which interfaces it
// offers (one round trip, a few milliseconds). Any thread, before the GUI starts.
DesktopSession readDesktopSession();

// What the program does in a session.
struct DesktopChoice {
    bool wayland = false;    // run on the Wayland services, Qt on Wayland where it can
    bool forceX11 = false;   // run on the X11 services under Xwayland (QT_QPA_PLATFORM=xcb)
    bool kwin = false;       // with `wayland`: KWin's services (KGlobalAccel, scripts)
    bool fakeInput = false;  // with `kwin`: KWin lets this process send keys
    bool gnome = false;      // with `wayland`: GNOME's mutter, which hands the clipboard only
                             // to the focused client and gives no shortcut service
    QString notice;          // what will not work, told once; empty when all works
    QString failure;         // why the program cannot run here; empty when it can
};

// An X11 session runs the X11 services. KWin (KDE Plasma 5.27 or 6) with data control runs the
// Wayland services with KWin's own shortcut and window services; when KWin does not let this
// process send keys (its desktop entry was not installed), it tells the user once that pasting
// works through accessibility only. A Wayland session whose compositor lets a client read
// the clipboard and know the window in front without focus (wlroots' data control and foreign
// toplevels) runs the Wayland services, and tells the user once that the shortcuts are the
// desktop's to bind. GNOME's mutter, which offers none of that, runs the Wayland services in a
// reduced mode (the clipboard read through the focus, the application in front through
// accessibility, the shortcuts as GNOME's custom shortcuts) and tells the user once what that
// leaves out. Any other Wayland session runs the X11 services under Xwayland and tells the user
// what that leaves out; without Xwayland nothing can run there.
DesktopChoice chooseDesktopServices(const DesktopSession& session);
