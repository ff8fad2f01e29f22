// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/memory_settings.h"

// In-memory user defaults with the same reading rules as the real ones, and a way to plant
// values of any type.
class FakeSettings : public MemorySettings {
  public:
    // Stores a raw value of any type, as another version of the program might have.
    void setRaw(const QString& key, const QVariant& value) { values_[key] = value; }
    const QHash<QString, QVariant>& values() const { return values_; }
};
