// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QSettings>

#include "platform/settings.h"

// The user defaults in QSettings (organisation "dovrane", application "tarnel"):
// ~/.config/dovrane/tarnel.conf, written through at once.
class UserDefaults : public Settings {
  public:
    UserDefaults();
    // Defaults in a given file, for tests.
    explicit UserDefaults(const QString& path);

    bool contains(const QString& key) override;
    std::optional<qint64> integer(const QString& key) override;
    bool boolean(const QString& key, bool fallback) override;
    std::optional<QString> string(const QString& key) override;
    QStringList stringList(const QString& key) override;
    void setInteger(const QString& key, qint64 value) override;
    void setBoolean(const QString& key, bool value) override;
    void setString(const QString& key, const QString& value) override;
    void setStringList(const QString& key, const QStringList& value) override;
    void remove(const QString& key) override;

  private:
    void write(const QString& key, const QVariant& value);
    QSettings settings_;
};
