// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/accessible_secure_input.h"

#include "platform/accessibility.h"
#include "platform/workspace.h"

namespace {

// The messaging timeout of this one question.
constexpr double kTimeoutSeconds = 0.045;

// Matches by substring, ignoring case, so the role AXPasswordText and the subrole
// AXSecureTextField both count. A missing value or one that is not text counts as no match.
bool secureName(const std::optional<AXValue>& value) {
    const QString* text = value ? std::get_if<QString>(&*value) : nullptr;
    if (!text) return false;
    const QString lower = text->toLower();
    return lower.contains(QLatin1String("secure")) || lower.contains(QLatin1String("password"));
}

}  // namespace

// The keyboard is probed first and unconditionally, so its last result is renewed even when a
// password field would settle the answer.
bool AccessibleSecureInput::probeKeyboardGrab() {
    const bool grabbed = keyboard_.probeKeyboardGrab();
    return grabbed || passwordFocused();
}

bool AccessibleSecureInput::lastKeyboardGrab() const {
    return keyboard_.lastKeyboardGrab() || passwordFocused();
}

bool AccessibleSecureInput::passwordFocused() const {
    return passwordFieldFocused(accessibility_, workspace_);
}

bool passwordFieldFocused(Accessibility& accessibility, Workspace& workspace) {
    const std::optional<RunningApplication> front = workspace.frontmostApplication();
    // Leaves before any accessibility call when nothing is in front or this process is.
    if (!front || front->processIdentifier == workspace.currentApplication().processIdentifier)
        return false;
    if (!accessibility.isProcessTrusted()) return false;
    // Asked several times in one user action, it is looked up once.
    AccessibilityAction action(accessibility);
    const AXElement app = accessibility.applicationElement(front->processIdentifier);
    if (!app) return false;
    // Bounds the reads below to 45 ms each; the setting stays on the shared service after the
    // return.
    accessibility.setMessagingTimeout(kTimeoutSeconds);
    const std::optional<AXValue> focused =
        accessibility.copyAttributeValue(app, QString::fromLatin1(kAXFocusedUIElement));
    // Two nulls to rule out: no value or one of another type, then an element pointer that is
    // itself empty.
    const AXElement* element = focused ? std::get_if<AXElement>(&*focused) : nullptr;
    if (!element || !*element) return false;
    // The subrole is read only when the role does not match, which saves a message.
    return secureName(accessibility.copyAttributeValue(*element, QString::fromLatin1(kAXRole))) ||
           secureName(accessibility.copyAttributeValue(*element, QString::fromLatin1(kAXSubrole)));
}
