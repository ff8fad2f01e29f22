// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <memory>

#include "platform/synthetic_keys.h"

class FakeInput;
class Workspace;

// Synthetic keystrokes on KWin through its fake input (org_kde_kwin_fake_input), which KWin
// grants to the application whose desktop entry asks for it. The application in front is the
// workspace's.
// Main thread only.
class KWinSyntheticKeys : public SyntheticKeys {
  public:
    // workspace tells the application in front; it outlives this object.
    explicit KWinSyntheticKeys(Workspace& workspace);
    ~KWinSyntheticKeys() override;

    // False, with nothing sent, for pid <= 0, when another process is in front (or the
    // workspace cannot tell the process), or when KWin does not grant fake input.
    bool post(Keystroke keystroke, qint64 pid) override;

  private:
    Workspace& workspace_;
    std::unique_ptr<FakeInput> input_;  // made on first use, again after a break
};
