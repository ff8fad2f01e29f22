// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QList>

#include "platform/hot_keys.h"

// The hot keys of a desktop that lets no application see the keys typed into others, and
// offers no shortcut service of its own (a wlroots compositor): the user binds the desktop's
// own shortcuts to the commands `tarnel --open`, `--save` and `--copy-selection`, which reach
// the running copy through its reopen socket. Registrations are kept so that the chosen
// combinations stay valid and distinct, but no press ever comes through here.
class CommandHotKeys : public HotKeys {
  public:
    bool registerHotKey(int keyCode, quint32 modifiers, HotKeyId id, HotKeyRef* ref) override;
    bool unregisterHotKey(HotKeyRef ref) override;
    void setHandler(Handler) override {}
    bool reachEveryWindow() const override { return false; }
    bool reachAnyWindow() const override { return false; }

  protected:
    struct Registration {
        HotKeyRef ref;
        int keyCode;
        quint32 modifiers;
        HotKeyId id;
    };
    const QList<Registration>& registrations() const { return registrations_; }

  private:
    QList<Registration> registrations_;
    HotKeyRef next_ = 1;
};
