// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QHash>
#include <QString>
#include <optional>
#include <utility>

#include "platform/command_hot_keys.h"

// A combination as GNOME's keyboard settings write it: "<Super><Shift>v" (Command is Control,
// Control is Super, Option is Alt). Empty when the key code is no letter key or the mask holds
// other bits.
QString gnomeAccelerator(int keyCode, quint32 modifiers);
// The key code and modifier mask of such a text; std::nullopt when it names no letter key
// with modifiers Tarnel knows (also for the empty text, which GNOME writes for "disabled").
std::optional<std::pair<int, quint32>> parseGnomeAccelerator(const QString& accelerator);
// The command line a shortcut runs: the executable, quoted for GNOME's shell-like parsing,
// then the option.
QString gnomeShortcutCommand(const QString& executable, const QString& option);

// The hot keys of GNOME on Wayland, which gives no application a shortcut service: the keys are
// the user's custom shortcuts (org.gnome.settings-daemon.plugins.media-keys, custom-keybindings)
// running `tarnel --open`, `--save` and `--copy-selection`, which reach the running copy through
// its reopen socket. Registrations are checked against the custom shortcuts of others (a key
// one of them holds is refused, as a key grabbed by another client is on X11) and written only
// by bindDesktopShortcuts, under paths of Tarnel's own. No press comes through here.
// Main thread only.
class GnomeShortcuts : public CommandHotKeys {
  public:
    struct Command {
        QString option;  // "--open"
        QString name;    // shown in GNOME's keyboard settings
    };
    // executable: the program the shortcuts run.
    GnomeShortcuts(QHash<quint32, Command> commands, QString executable);

    // Whether GNOME's settings schemas are installed.
    bool isValid() const;

    bool registerHotKey(int keyCode, quint32 modifiers, HotKeyId id, HotKeyRef* ref) override;
    bool bindsDesktopShortcuts() const override { return isValid(); }
    bool bindDesktopShortcuts() override;

    // The settings folder of one of Tarnel's shortcuts.
    static QString pathFor(const QString& option);

  private:
    QHash<quint32, Command> commands_;
    QString executable_;
};
