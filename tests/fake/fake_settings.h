#pragma once

#include <QHash>
#include <QVariant>

#include "platform/settings.h"

// In-memory user defaults with the same reading rules as the real ones.
class FakeSettings : public Settings {
  public:
    // Stores a raw value of any type, as another version of the program might have.
    void setRaw(const QString& key, const QVariant& value) { values_[key] = value; }
    const QHash<QString, QVariant>& values() const { return values_; }

    bool contains(const QString& key) override { return values_.contains(key); }
    std::optional<qint64> integer(const QString& key) override;
    bool boolean(const QString& key, bool fallback) override;
    std::optional<QString> string(const QString& key) override;
    QStringList stringList(const QString& key) override;
    void setInteger(const QString& key, qint64 value) override { values_[key] = value; }
    void setBoolean(const QString& key, bool value) override { values_[key] = value; }
    void setString(const QString& key, const QString& value) override { values_[key] = value; }
    void setStringList(const QString& key, const QStringList& value) override {
        values_[key] = value;
    }
    void remove(const QString& key) override { values_.remove(key); }

  private:
    QHash<QString, QVariant> values_;
};
