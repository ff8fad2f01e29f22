// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QList>
#include <QString>
#include <QtGlobal>
#include <memory>
#include <optional>
#include <variant>

class Clock;

// One accessible object of another application: the application itself, a window, a text
// field, a menu or a menu item. Elements are compared with isEqual, never by address.
class AccessibleElement {
  public:
    virtual ~AccessibleElement() = default;
    // The very same object of the same application.
    virtual bool isEqual(const AccessibleElement& other) const = 0;
};

using AXElement = std::shared_ptr<AccessibleElement>;
using AXElements = QList<AXElement>;

// An attribute's value: a flag, a number, a text, one element or a list of elements.
using AXValue = std::variant<bool, qint64, QString, AXElement, AXElements>;

// Attribute names, with what each one holds.
inline constexpr char kAXMenuBar[] = "AXMenuBar";  // application: its menu bar (element)
// the elements inside: a menu bar's top-level menus; a top-level menu's one menu; a menu's items
inline constexpr char kAXChildren[] = "AXChildren";
inline constexpr char kAXTitle[] = "AXTitle";  // the name, trimmed, mnemonic marks removed
// a menu item's command letter (upper case) and modifiers (kAXMenuItemModifier* bits; 0 is
// Ctrl alone); both missing when the item has no key binding
inline constexpr char kAXMenuItemCmdChar[] = "AXMenuItemCmdChar";
inline constexpr char kAXMenuItemCmdModifiers[] = "AXMenuItemCmdModifiers";
inline constexpr char kAXEnabled[] = "AXEnabled";                    // flag
inline constexpr char kAXFocusedUIElement[] = "AXFocusedUIElement";  // application: element
inline constexpr char kAXRole[] = "AXRole";                          // text
inline constexpr char kAXSubrole[] = "AXSubrole";                    // text
inline constexpr char kAXSelectedText[] = "AXSelectedText";          // text; settable when editable

// Role names of the text fields and containers a paste can go into, and of password fields.
inline constexpr char kAXTextAreaRole[] = "AXTextArea";
inline constexpr char kAXTextFieldRole[] = "AXTextField";
inline constexpr char kAXComboBoxRole[] = "AXComboBox";
inline constexpr char kAXGroupRole[] = "AXGroup";
inline constexpr char kAXWebAreaRole[] = "AXWebArea";
inline constexpr char kAXPasswordTextRole[] = "AXPasswordText";
inline constexpr char kAXSecureTextFieldSubrole[] = "AXSecureTextField";

// Menu item modifier bits: Shift, Alt, Super, and "Ctrl is not part of the binding".
inline constexpr qint64 kAXMenuItemModifierShift = 1;
inline constexpr qint64 kAXMenuItemModifierOption = 2;
inline constexpr qint64 kAXMenuItemModifierControl = 4;
inline constexpr qint64 kAXMenuItemModifierNoCommand = 8;

// The one action: an item's default action (a menu item's activation).
inline constexpr char kAXPressAction[] = "AXPress";

// Results of performAction.
inline constexpr int kAXErrorSuccess = 0;
inline constexpr int kAXErrorFailure = -25200;
inline constexpr int kAXErrorCannotComplete = -25204;     // no answer in time
inline constexpr int kAXErrorActionUnsupported = -25206;  // the element has no such action
inline constexpr int kAXErrorNotImplemented = -25208;     // the application offers no actions

// The desktop's accessibility service: reading other applications' menus and focused fields,
// and pressing their menu items. Every call is synchronous and bounded by the messaging
// timeout; an application that does not answer costs at most that per message and the call
// fails. Every call also belongs to one user action (AccessibilityAction below), whose
// allowance of time and messages bounds all its calls together, and which asks each question
// once. Nothing works until the process is trusted. Main thread only.
class Accessibility {
  public:
    explicit Accessibility(Clock& clock) : clock_(clock) {}
    virtual ~Accessibility();
    Accessibility(const Accessibility&) = delete;
    Accessibility& operator=(const Accessibility&) = delete;

    // True when this process may use accessibility: the service is reachable and switched
    // on, and synthetic keys can be sent. False otherwise, and without any desktop service.
    virtual bool isProcessTrusted() = 0;

    // Switches the desktop's accessibility on for this process (applications started before
    // may need a restart to take part). True when the process is trusted afterwards.
    virtual bool requestTrust() = 0;

    // The application element of a process; null when the process takes no part in
    // accessibility, is gone, or the process is not trusted.
    AXElement applicationElement(qint64 pid);

    // The longest any later message may wait for the application's answer.
    void setMessagingTimeout(double seconds);
    qint64 messagingTimeoutMs() const { return timeoutMs_; }

    // One attribute of an element (names above); std::nullopt when the element is null, has
    // no such attribute, is gone, or does not answer in time.
    std::optional<AXValue> copyAttributeValue(const AXElement& element, const QString& attribute);

    // Whether the attribute can be written; false for a null element or on any failure.
    bool isAttributeSettable(const AXElement& element, const QString& attribute);

    // Performs an action (kAXPressAction); kAXErrorSuccess or one of the errors above.
    // Never answered from memory.
    int performAction(const AXElement& element, const QString& action);

  protected:
    // The calls above as an implementation makes them, for a non-null element, without the
    // action's memory.
    virtual AXElement findApplication(qint64 pid) = 0;
    virtual std::optional<AXValue> readAttribute(const AXElement& element,
                                                 const QString& attribute) = 0;
    virtual bool readSettable(const AXElement& element, const QString& attribute) = 0;
    virtual int press(const AXElement& element, const QString& action) = 0;

    // Asked by an implementation before each message it sends: the longest the message may
    // wait for its answer, in milliseconds (the messaging timeout, cut to what the action has
    // left), counted as one of the action's messages. 0 when the action's time or messages
    // are spent, or a message went unanswered: the message is not sent and the call fails as
    // one that was not answered.
    qint64 messageWaitMs();
    // True once messageWaitMs would answer 0; loops over children stop there.
    bool actionSpent();

  private:
    friend class AccessibilityAction;
    struct Action;
    double actionSecondsLeft();

    Clock& clock_;
    qint64 timeoutMs_ = 45;
    Action* action_ = nullptr;
};

// What one user action (a shortcut, a menu command, a paste, one timed check) may spend on
// other applications' accessibility, all its calls together: the time spent waiting inside
// the calls, and the messages sent. The allowance is of waiting time rather than a deadline,
// so this program's own work between two lookups (building the panel) does not eat it.
// 0.2 s is the Edit-menu search's 0.15 s and one 45 ms read more; 1000 messages let a search
// through 400 elements of an application that answers at once finish.
inline constexpr double kAccessibilityActionSeconds = 0.2;
inline constexpr int kAccessibilityActionMessages = 1000;

// One user action's use of accessibility, open while this object lives. Every call on the
// service draws on the action's one allowance (above); once it is spent, or once one message
// has gone unanswered for its whole wait (an application that let the timeout pass will not
// answer the next question in time either), calls fail at once, as calls the application did
// not answer. Within the action each question is asked once:
// the application element of a process, each attribute of an element and whether it is
// settable are answered again from memory, so checks that look at the same focused field
// twice cost one lookup. An action opened while another is open joins it; a call made with
// no action open is an action of its own. Main thread only.
class AccessibilityAction {
  public:
    explicit AccessibilityAction(Accessibility& accessibility);
    ~AccessibilityAction();
    AccessibilityAction(const AccessibilityAction&) = delete;
    AccessibilityAction& operator=(const AccessibilityAction&) = delete;

  private:
    Accessibility& accessibility_;
    bool outermost_ = false;
};

// A desktop without accessibility: never trusted, nothing to read or press.
class NoAccessibility : public Accessibility {
  public:
    using Accessibility::Accessibility;
    bool isProcessTrusted() override { return false; }
    bool requestTrust() override { return false; }

  protected:
    AXElement findApplication(qint64) override { return nullptr; }
    std::optional<AXValue> readAttribute(const AXElement&, const QString&) override {
        return std::nullopt;
    }
    bool readSettable(const AXElement&, const QString&) override { return false; }
    int press(const AXElement&, const QString&) override { return kAXErrorFailure; }
};
