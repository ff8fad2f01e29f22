// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/secure_input.h"

// A settable keyboard-grab answer; counts probes so tests can check nothing probes on a timer.
class FakeSecureInput : public SecureInput {
  public:
    bool probeKeyboardGrab() override {
        ++probes_;
        last_ = grabbed_;
        return last_;
    }
    bool lastKeyboardGrab() const override { return last_; }

    // Test controls.
    void setKeyboardGrabbed(bool grabbed) { grabbed_ = grabbed; }
    int probes() const { return probes_; }

  private:
    bool grabbed_ = false;
    bool last_ = false;
    int probes_ = 0;
};
