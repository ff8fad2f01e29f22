// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QHash>
#include <QString>
#include <functional>
#include <memory>

#include "platform/accessibility.h"
#include "platform/x11/accessibility_status.h"

typedef struct _AtspiAccessible AtspiAccessible;
typedef struct _AtspiEventListener AtspiEventListener;
typedef struct _AtspiEvent AtspiEvent;
class Clock;

// Accessibility through AT-SPI 2 (libatspi) on the desktop's accessibility bus.
// - Trusted: the session bus answers for the accessibility bus, org.a11y.Status.IsEnabled is
//   true (asked once, then followed through its change signal: AccessibilityStatus), and
//   synthetic keys can be sent (by default: the X display has XTest). requestTrust sets
//   IsEnabled.
// - The application of a process is the bus's application with that process id.
// - The focused element is followed through focus events and confirmed by the FOCUSED state;
//   for an application that took the focus before we listened, a bounded search of its
//   active window finds it.
// - Roles: text → AXTextArea (multi-line) or AXTextField, entry → AXTextField, combo box →
//   AXComboBox, password text → AXPasswordText with the subrole AXSecureTextField, document
//   web → AXWebArea, panel and section → AXGroup; others keep their AT-SPI name.
// - AXEnabled is the ENABLED or SENSITIVE state; AXSelectedText is settable for an editable
//   element with the EditableText interface.
// - A top-level menu that holds its items itself (GTK) is presented as a menu-bar item with
//   one menu, as a toolkit with popup menus (Qt) shows it.
// - Command keys come from the first action's key binding: GTK's third ';'-separated field
//   ("<Primary>c"; <Primary> and <Control> are Ctrl) or Qt's "Ctrl+C".
// - AXPress is the first action (GTK's "click", Qt's "Press").
// Every message carries the messaging timeout (atspi_set_timeout), cut to what the user
// action has left; once that is spent, no message is sent, inside the searches' loops too.
// Main thread only; focus events arrive through the main loop.
class AtspiAccessibility : public Accessibility {
  public:
    // keysPresent tells whether synthetic keys can be sent; empty: the X display has XTest.
    explicit AtspiAccessibility(Clock& clock, std::function<bool()> keysPresent = {});
    ~AtspiAccessibility() override;
    AtspiAccessibility(const AtspiAccessibility&) = delete;
    AtspiAccessibility& operator=(const AtspiAccessibility&) = delete;

    bool isProcessTrusted() override;
    bool requestTrust() override;

    // The application of another process that has the active window (a top-level window with
    // the ACTIVE state), where the desktop tells it no other way (GNOME on Wayland): its process
    // and the name its toolkit gives it. std::nullopt when none is active, accessibility is off,
    // or the allowance of the action it joins (its own, otherwise) is spent.
    struct ActiveApplication {
        qint64 processIdentifier = -1;
        QString name;
    };
    std::optional<ActiveApplication> activeApplication();

  protected:
    AXElement findApplication(qint64 pid) override;
    std::optional<AXValue> readAttribute(const AXElement& element,
                                         const QString& attribute) override;
    bool readSettable(const AXElement& element, const QString& attribute) override;
    int press(const AXElement& element, const QString& action) override;

  private:
    static void focusEvent(AtspiEvent* event, void* self);
    bool connect();
    friend struct AtspiSend;
    std::function<bool()> keysPresent_;
    // Before each message: false when the action has nothing left; otherwise its wait is set.
    bool send();
    AXElement focusedOf(AtspiAccessible* app);
    AXElement menuBarOf(AtspiAccessible* app);
    std::optional<AXValue> children(const AXElement& element);

    AccessibilityStatus status_;
    bool connected_ = false;
    qint64 appliedMs_ = 0;  // the wait libatspi was last given
    AtspiEventListener* listener_ = nullptr;
    // The last element that took the focus, per application (by bus name).
    QHash<QString, AtspiAccessible*> focused_;
};

// The command letter and modifier bits (kAXMenuItemModifier*) of a key binding as AT-SPI
// reports it: GTK's "mnemonic;full path;accelerator" ("p;<Alt>e:p;<Primary>v") or Qt's
// "Ctrl+V". std::nullopt when there is no accelerator or its key is not a single letter.
struct MenuKey {
    QChar letter;
    qint64 modifiers = 0;
    bool operator==(const MenuKey&) const = default;
};
std::optional<MenuKey> parseKeyBinding(const QString& binding);

// A menu name as the user reads it: trimmed, '&' mnemonic marks removed ("&&" is one '&').
QString menuTitle(const QString& name);
