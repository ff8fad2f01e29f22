// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QtGlobal>
#include <functional>

// Identity of a hot key: a four-character signature and a number, handed back with every press.
struct HotKeyId {
    quint32 signature = 0;
    quint32 id = 0;

    bool operator==(const HotKeyId&) const = default;
};

// The four characters of a signature packed big-endian, as in 'TrNl'.
constexpr quint32 fourCharCode(const char (&code)[5]) {
    return (quint32(quint8(code[0])) << 24) | (quint32(quint8(code[1])) << 16) |
           (quint32(quint8(code[2])) << 8) | quint32(quint8(code[3]));
}

// The signature of this application's hot keys.
inline constexpr quint32 kHotKeySignature = fourCharCode("TrNl");

// A registration; 0 is never a valid one.
using HotKeyRef = quint64;

// System-wide hot keys: one letter key with a modifier combination, pressed in any application.
// Key codes and modifier masks are those of key_codes.h (kCommandKey and friends).
// Every method runs on the main thread; presses are delivered there too.
class HotKeys {
  public:
    using Handler = std::function<void(HotKeyId)>;

    virtual ~HotKeys() = default;

    // Registers keyCode with modifiers under id and stores the registration in *ref.
    // Returns false, with *ref set to 0 and nothing registered, when the combination is held
    // by another application, is already registered here, the key code is not a letter key,
    // the mask holds bits other than the four modifiers, or the desktop refuses hot keys.
    virtual bool registerHotKey(int keyCode, quint32 modifiers, HotKeyId id, HotKeyRef* ref) = 0;

    // Releases a registration. False for 0, an unknown or an already released ref.
    virtual bool unregisterHotKey(HotKeyRef ref) = 0;

    // The one handler that receives every press of a registered combination (once per press,
    // not for auto-repeats). An empty function drops presses.
    virtual void setHandler(Handler handler) = 0;

    // True from a hot key's press until its key is released: keystrokes sent meanwhile would
    // reach this process, not the application in front. False where presses hold nothing.
    virtual bool isHeld() const { return false; }

    // False where the presses arrive only while some of the desktop's windows are in front
    // (X11 hot keys under Xwayland, in a Wayland session): the user is then shown the
    // commands to bind to the desktop's own shortcuts instead.
    virtual bool reachEveryWindow() const { return true; }
    // False where no key reaches this process at all (a Wayland session without a shortcut
    // service): the commands bound to the desktop's shortcuts are then the only way.
    virtual bool reachAnyWindow() const { return true; }

    // True where the desktop runs commands on shortcuts kept in the user's settings and lets an
    // application add its own there (GNOME's custom shortcuts): the registered keys can then be
    // written there, once the user agreed, by bindDesktopShortcuts.
    virtual bool bindsDesktopShortcuts() const { return false; }
    // Writes every registered key into the desktop's settings as the shortcut of its command,
    // replacing what this application wrote there before. False where the settings cannot be
    // written.
    virtual bool bindDesktopShortcuts() { return false; }
};
