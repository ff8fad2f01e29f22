// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

// The user's folders. Thread-safe (values fixed at construction).
class Paths {
  public:
    virtual ~Paths() = default;

    // The Application Support folder: $XDG_DATA_HOME, else ~/.local/share.
    // Empty when neither can be determined.
    virtual QString applicationSupport() = 0;

    // The private runtime folder: $XDG_RUNTIME_DIR. When it is unset, or not the user's own
    // and closed to others, a private folder of our own under the temporary folder
    // ("tarnel-runtime-UID", or when another user holds that name, one made with mkdtemp);
    // empty only when none can be had, and callers then keep no runtime files.
    virtual QString runtimeDirectory() = 0;

    // The user's configuration folder: $XDG_CONFIG_HOME, else ~/.config. Empty when neither
    // can be determined.
    virtual QString configDirectory() { return {}; }
};
