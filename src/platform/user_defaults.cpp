// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/user_defaults.h"

// QSettings keeps values as text in its INI file: an integer comes back as a string, a list
// of one string as that string, an empty list as an invalid value. The readers below accept
// those forms and nothing else.

UserDefaults::UserDefaults() : settings_(QStringLiteral("dovrane"), QStringLiteral("tarnel")) {}

UserDefaults::UserDefaults(const QString& path) : settings_(path, QSettings::IniFormat) {}

bool UserDefaults::contains(const QString& key) {
    return settings_.contains(key);
}

std::optional<qint64> UserDefaults::integer(const QString& key) {
    const QVariant v = settings_.value(key);
    if (v.typeId() == QMetaType::LongLong || v.typeId() == QMetaType::Int) return v.toLongLong();
    if (v.typeId() != QMetaType::QString) return std::nullopt;
    bool ok = false;
    const qint64 n = v.toString().toLongLong(&ok);
    return ok ? std::optional<qint64>(n) : std::nullopt;
}

bool UserDefaults::boolean(const QString& key, bool fallback) {
    const QVariant v = settings_.value(key);
    if (v.typeId() == QMetaType::Bool) return v.toBool();
    if (v.typeId() == QMetaType::QString) {
        if (v.toString() == QLatin1String("true")) return true;
        if (v.toString() == QLatin1String("false")) return false;
    }
    return fallback;
}

std::optional<QString> UserDefaults::string(const QString& key) {
    const QVariant v = settings_.value(key);
    if (v.typeId() == QMetaType::QString) return v.toString();
    return std::nullopt;
}

QStringList UserDefaults::stringList(const QString& key) {
    const QVariant v = settings_.value(key);
    if (v.typeId() == QMetaType::QStringList) return v.toStringList();
    if (v.typeId() == QMetaType::QString) return {v.toString()};
    return {};
}

void UserDefaults::write(const QString& key, const QVariant& value) {
    settings_.setValue(key, value);
    settings_.sync();
}

void UserDefaults::setInteger(const QString& key, qint64 value) {
    write(key, value);
}
void UserDefaults::setBoolean(const QString& key, bool value) {
    write(key, value);
}
void UserDefaults::setString(const QString& key, const QString& value) {
    write(key, value);
}
void UserDefaults::setStringList(const QString& key, const QStringList& value) {
    // QSettings writes an empty list as "@Invalid()", which reads like a broken file to anyone
    // who opens it; an absent key reads as the same empty list.
    if (value.isEmpty())
        remove(key);
    else
        write(key, value);
}

void UserDefaults::remove(const QString& key) {
    settings_.remove(key);
    settings_.sync();
}
