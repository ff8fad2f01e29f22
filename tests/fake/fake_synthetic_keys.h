// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <utility>
#include <vector>

#include "platform/synthetic_keys.h"

// Records the keystrokes that would reach the application in front. A keystroke for a process
// that is not in front (see setFrontmostPid) is refused, as on the desktop.
class FakeSyntheticKeys : public SyntheticKeys {
  public:
    bool post(Keystroke keystroke, qint64 pid) override {
        if (!available_ || pid <= 0 || pid != frontmostPid_) return false;
        posted_.push_back({keystroke, pid});
        return true;
    }

    // Test controls.
    void setFrontmostPid(qint64 pid) { frontmostPid_ = pid; }
    void setAvailable(bool available) { available_ = available; }
    const std::vector<std::pair<Keystroke, qint64>>& posted() const { return posted_; }

  private:
    std::vector<std::pair<Keystroke, qint64>> posted_;
    qint64 frontmostPid_ = 0;
    bool available_ = true;
};
