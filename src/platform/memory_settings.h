// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QHash>
#include <QVariant>

#include "platform/settings.h"

// User defaults kept in memory only, with the same reading rules as the stored ones: for runs
// that must never read or write the user's own settings (the benchmark), and as the base of
// the tests' fake. Main thread only.
class MemorySettings : public Settings {
  public:
    bool contains(const QString& key) override { return values_.contains(key); }
    std::optional<qint64> integer(const QString& key) override;
    bool boolean(const QString& key, bool fallback) override;
    std::optional<QString> string(const QString& key) override;
    QStringList stringList(const QString& key) override;
    void setInteger(const QString& key, qint64 value) override { values_[key] = value; }
    void setBoolean(const QString& key, bool value) override { values_[key] = value; }
    void setString(const QString& key, const QString& value) override { values_[key] = value; }
    void setStringList(const QString& key, const QStringList& value) override {
        if (value.isEmpty())
            values_.remove(key);
        else
            values_[key] = value;
    }
    void remove(const QString& key) override { values_.remove(key); }

  protected:
    QHash<QString, QVariant> values_;
};
