// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/memory_settings.h"

// Reads typed values out of the in-memory hash by checking the stored variant's own type first. A
// missing key gives an invalid variant and ends like a wrong type: no value, the fallback or an
// empty list.
std::optional<qint64> MemorySettings::integer(const QString& key) {
    const QVariant v = values_.value(key);
    if (v.typeId() == QMetaType::LongLong || v.typeId() == QMetaType::Int) return v.toLongLong();
    bool ok = false;
    // Text counts only when all of it parses: "12" gives 12, "12x" nothing.
    const qint64 n = v.typeId() == QMetaType::QString ? v.toString().toLongLong(&ok) : 0;
    return ok ? std::optional<qint64>(n) : std::nullopt;
}

bool MemorySettings::boolean(const QString& key, bool fallback) {
    const QVariant v = values_.value(key);
    return v.typeId() == QMetaType::Bool ? v.toBool() : fallback;
}

std::optional<QString> MemorySettings::string(const QString& key) {
    const QVariant v = values_.value(key);
    if (v.typeId() == QMetaType::QString) return v.toString();
    return std::nullopt;
}

QStringList MemorySettings::stringList(const QString& key) {
    const QVariant v = values_.value(key);
    return v.typeId() == QMetaType::QStringList ? v.toStringList() : QStringList();
}
