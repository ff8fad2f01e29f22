// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

// The rule that only one copy of the application runs per user session.
class SingleInstance {
  public:
    virtual ~SingleInstance() = default;

    // Takes the instance lock for the life of this object. False when another running copy
    // holds it, or the lock cannot be made; the caller then exits. Main thread.
    virtual bool acquire() = 0;

    // Why the last acquire() failed, as a message for the user, when it was not another
    // running copy (no private runtime folder, a lock file that cannot be made); empty when
    // another copy holds the lock or nothing failed.
    virtual QString failure() const { return {}; }
};
