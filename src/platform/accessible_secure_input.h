// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/secure_input.h"

class Accessibility;
class Workspace;

// True when the focused element of the application in front (not this process) is a password
// field. Asks the accessibility service afresh; false when it cannot tell.
bool passwordFieldFocused(Accessibility& accessibility, Workspace& workspace);

// Secure keyboard input as a whole: the keyboard half (another application holding the
// keyboard, asked of `keyboard` with its own rules: probed only at user actions) joined by the
// accessibility half, a password field focused in the application in front, which is asked
// afresh on every call (it costs no keystroke). This process's own windows never count.
// Main thread only.
class AccessibleSecureInput : public SecureInput {
  public:
    AccessibleSecureInput(SecureInput& keyboard, Accessibility& accessibility,
                          Workspace& workspace)
        : keyboard_(keyboard), accessibility_(accessibility), workspace_(workspace) {}

    bool probeKeyboardGrab() override;
    bool lastKeyboardGrab() const override;

    // True when the focused element of the application in front is a password field.
    bool passwordFocused() const;

  private:
    SecureInput& keyboard_;
    Accessibility& accessibility_;
    Workspace& workspace_;
};
