// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QHash>
#include <QString>
#include <QStringList>
#include <optional>

// How a window's application is named: a stable identifier and a display name, from the
// window's own properties and the desktop files (freedesktop.org desktop entries).
// Pure logic over files; any thread, one object per thread.

// What an X11 window says about its application.
struct WindowFacts {
    QString resName;           // WM_CLASS instance name
    QString resClass;          // WM_CLASS class name
    QString gtkApplicationId;  // _GTK_APPLICATION_ID
    QString kdeDesktopFile;    // _KDE_NET_WM_DESKTOP_FILE
};

struct DesktopEntry {
    QString id;  // the file name without ".desktop"
    QString name;
    QString nameVi;
    QString startupWMClass;
};

// The desktop files of a list of folders (each one's "applications" sub-folder), the first
// folder winning for an id found twice.
class DesktopFiles {
  public:
    // dataDirs: $XDG_DATA_HOME first, then $XDG_DATA_DIRS, in the XDG base-directory order.
    explicit DesktopFiles(QStringList dataDirs);
    // The folders from the environment (defaults ~/.local/share, /usr/local/share:/usr/share).
    static QStringList standardDataDirs();

    std::optional<DesktopEntry> byId(const QString& id);
    // The entry whose StartupWMClass equals name (exactly).
    std::optional<DesktopEntry> byWMClass(const QString& name);

  private:
    void scan();
    QStringList dirs_;
    bool scanned_ = false;
    QHash<QString, DesktopEntry> byId_;
    QHash<QString, QString> byClass_;  // StartupWMClass -> id
};

// Reads one desktop file's [Desktop Entry] group; std::nullopt when it is not one.
std::optional<DesktopEntry> readDesktopEntry(const QString& path);

// The application's identifier and display name:
// Google Chrome's channels by their WM_CLASS class ("com.google.Chrome", ".beta", ".dev",
// ".canary"); else _GTK_APPLICATION_ID; else _KDE_NET_WM_DESKTOP_FILE; else the desktop file
// whose StartupWMClass is the instance or class name; else the lower-cased class.
// The name is the desktop file's Name[vi], then Name, else the class.
// Both are empty when the window says nothing.
std::pair<QString, QString> identifyApplication(const WindowFacts& facts, DesktopFiles& files);
