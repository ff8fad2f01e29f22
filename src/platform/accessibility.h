#pragma once

#include <QList>
#include <QString>
#include <QtGlobal>
#include <memory>
#include <optional>
#include <variant>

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
inline constexpr char kAXSelectedText[] = "AXSelectedText";  // text; settable when editable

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
// timeout; an application that does not answer costs at most that per call and the call
// fails. Nothing works until the process is trusted. Main thread only.
class Accessibility {
  public:
    virtual ~Accessibility() = default;

    // True when this process may use accessibility: the service is reachable and switched
    // on, and synthetic keys can be sent. False otherwise, and without any desktop service.
    virtual bool isProcessTrusted() = 0;

    // Switches the desktop's accessibility on for this process (applications started before
    // may need a restart to take part). True when the process is trusted afterwards.
    virtual bool requestTrust() = 0;

    // The application element of a process; null when the process takes no part in
    // accessibility, is gone, or the process is not trusted.
    virtual AXElement applicationElement(qint64 pid) = 0;

    // The longest any later call may wait for the application's answer.
    virtual void setMessagingTimeout(double seconds) = 0;

    // One attribute of an element (names above); std::nullopt when the element is null, has
    // no such attribute, is gone, or does not answer in time.
    virtual std::optional<AXValue> copyAttributeValue(const AXElement& element,
                                                      const QString& attribute) = 0;

    // Whether the attribute can be written; false for a null element or on any failure.
    virtual bool isAttributeSettable(const AXElement& element, const QString& attribute) = 0;

    // Performs an action (kAXPressAction); kAXErrorSuccess or one of the errors above.
    virtual int performAction(const AXElement& element, const QString& action) = 0;
};

// A desktop without accessibility: never trusted, nothing to read or press.
class NoAccessibility : public Accessibility {
  public:
    bool isProcessTrusted() override { return false; }
    bool requestTrust() override { return false; }
    AXElement applicationElement(qint64) override { return nullptr; }
    void setMessagingTimeout(double) override {}
    std::optional<AXValue> copyAttributeValue(const AXElement&, const QString&) override {
        return std::nullopt;
    }
    bool isAttributeSettable(const AXElement&, const QString&) override { return false; }
    int performAction(const AXElement&, const QString&) override { return kAXErrorFailure; }
};
