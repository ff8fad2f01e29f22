// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include "platform/hot_keys.h"

// The key of a combination as KDE's shortcut service stores it: a Qt key code with Qt's
// modifier bits (Command is Ctrl, Control is Meta, Option is Alt). 0 when the key code is no
// letter key or the mask holds other bits.
int kdeShortcutKey(int keyCode, quint32 modifiers);

// The hot keys of a KDE Plasma session, through its global-shortcut service (KGlobalAccel,
// org.kde.kglobalaccel on the session bus; KWin itself on Wayland), spoken over D-Bus:
// - each registration is an action of the component "tarnel", named after its id, and set to
//   its key alone, whatever was saved for it before;
// - a key the service already gives another component is refused: the registration fails and
//   leaves nothing behind, as a key grabbed by another client does on X11;
// - presses arrive as the component's globalShortcutPressed signal; they reach Tarnel whatever
//   window is in front, and a change made in the shortcuts dialog takes effect at once.
// Main thread only.
class KGlobalAccelHotKeys : public QObject, public HotKeys {
    Q_OBJECT
  public:
    // The action name and the name shown in the desktop's shortcut settings, for each id.
    struct ActionName {
        QString name;
        QString label;
    };
    explicit KGlobalAccelHotKeys(QHash<quint32, ActionName> actions);
    ~KGlobalAccelHotKeys() override;

    // True when the shortcut service is on the session bus.
    bool isValid() const { return valid_; }

    bool registerHotKey(int keyCode, quint32 modifiers, HotKeyId id, HotKeyRef* ref) override;
    bool unregisterHotKey(HotKeyRef ref) override;
    void setHandler(Handler handler) override { handler_ = std::move(handler); }
    bool reachAnyWindow() const override { return valid_; }
    bool reachEveryWindow() const override { return valid_; }

  private slots:
    void pressed(const QString& component, const QString& action, qlonglong timestamp);

  private:
    struct Registration {
        HotKeyRef ref;
        int key;
        HotKeyId id;
        QStringList action;  // component, action, and their names as shown
    };
    QStringList actionOf(HotKeyId id) const;
    void listen();

    QHash<quint32, ActionName> actions_;
    QList<Registration> registrations_;
    HotKeyRef next_ = 1;
    Handler handler_;
    bool valid_ = false;
    bool listening_ = false;
};
