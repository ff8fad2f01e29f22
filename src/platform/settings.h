// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QStringList>
#include <optional>

// The user defaults' keys.
namespace defaults {
inline constexpr char showKey[] = "showKey";
inline constexpr char saveKey[] = "saveKey";
inline constexpr char selectionKey[] = "selectionKey";
inline constexpr char historyRegistered[] = "historyRegistered";
inline constexpr char selectionRegistered[] = "selectionRegistered";
inline constexpr char commandCActive[] = "commandCActive";
inline constexpr char selectionAccessAtLaunch[] = "selectionAccessAtLaunch";
inline constexpr char clipboardBlocked[] = "clipboardBlocked";
inline constexpr char paste[] = "paste";
inline constexpr char excluded[] = "excluded";
inline constexpr char skipChromeImages[] = "skipChromeImages";
inline constexpr char chromeMenuException[] = "chromeMenuException";
inline constexpr char ocr[] = "ocr";
inline constexpr char skipPictavor[] = "skipPictavor";
// The panel was shown once at a launch with no tray to open it from.
inline constexpr char trayMissingShown[] = "trayMissingShown";
}  // namespace defaults

// The user defaults: typed values under string keys, written at once.
// Main thread only. A value that cannot be read as the asked type answers as if it were
// absent (an integer written as text, as an INI file keeps it, still reads as an integer).
class Settings {
  public:
    virtual ~Settings() = default;

    virtual bool contains(const QString& key) = 0;

    // The stored integer; std::nullopt when absent or not an integer.
    virtual std::optional<qint64> integer(const QString& key) = 0;
    // The stored boolean; fallback when absent or not a boolean.
    virtual bool boolean(const QString& key, bool fallback) = 0;
    // The stored string; std::nullopt when absent or not a string.
    virtual std::optional<QString> string(const QString& key) = 0;
    // The stored array of strings; empty when absent or not an array of strings.
    virtual QStringList stringList(const QString& key) = 0;

    virtual void setInteger(const QString& key, qint64 value) = 0;
    virtual void setBoolean(const QString& key, bool value) = 0;
    virtual void setString(const QString& key, const QString& value) = 0;
    // An empty array removes the key (it reads back as empty).
    virtual void setStringList(const QString& key, const QStringList& value) = 0;
    virtual void remove(const QString& key) = 0;
};
