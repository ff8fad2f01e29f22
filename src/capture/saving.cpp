// SPDX-License-Identifier: GPL-3.0-or-later
#include "capture/saving.h"

#include "capture/held_saves.h"

// Defined here, where HeldSaves is complete, as destroying `held` requires.
SavesInFlight::SavesInFlight() = default;
SavesInFlight::~SavesInFlight() = default;
