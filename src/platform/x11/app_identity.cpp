// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/x11/app_identity.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>

namespace {

// Turns what a window says about itself into an application identifier and a display name, with
// the help of the installed desktop files. readDesktopEntry parses one file; DesktopFiles reads
// its folders at the first lookup and then answers from two maps, by id and by StartupWMClass.
// identifyApplication tries the window's facts in a fixed order, and the first to yield an
// identifier decides. The name comes from the matching entry, else from the window's class.
struct ChromeChannel {
    const char* wmClass;
    const char* identifier;
};

// Classes are compared whole and with case, so Google-chrome does not also match
// Google-chrome-beta.
constexpr ChromeChannel kChromeChannels[] = {
    {"Google-chrome", "com.google.Chrome"},
    {"Google-chrome-beta", "com.google.Chrome.beta"},
    {"Google-chrome-unstable", "com.google.Chrome.dev"},
    {"Google-chrome-canary", "com.google.Chrome.canary"},
};

// Desktop files escape \s, \n, \t, \r and \\ in string values.
QString unescape(const QString& value) {
    QString out;
    for (qsizetype i = 0; i < value.size(); ++i) {
        // A backslash at the very end has nothing to escape and is kept.
        if (value[i] != u'\\' || i + 1 == value.size()) {
            out += value[i];
            continue;
        }
        // The escaped character is consumed here, so two backslashes followed by s give one
        // backslash and an s, not a space. An unknown escape just loses its backslash.
        const QChar next = value[++i];
        if (next == u's')
            out += u' ';
        else if (next == u'n')
            out += u'\n';
        else if (next == u't')
            out += u'\t';
        else if (next == u'r')
            out += u'\r';
        else
            out += next;
    }
    return out;
}

}  // namespace

std::optional<DesktopEntry> readDesktopEntry(const QString& path) {
    // A missing file has size 0 and is turned away by open instead. The limit is 1 MiB, and a file
    // of exactly that size still passes.
    QFile file(path);
    // A desktop entry is small; anything huge is not one.
    if (file.size() > (1 << 20) || !file.open(QIODevice::ReadOnly)) return std::nullopt;
    DesktopEntry entry;
    // Only the last suffix is cut: org.gnome.Files.desktop gives org.gnome.Files.
    entry.id = QFileInfo(path).completeBaseName();
    bool inEntry = false, found = false;
    while (!file.atEnd()) {
        const QString line = QString::fromUtf8(file.readLine()).trimmed();
        if (line.startsWith(u'[')) {
            // Other groups, such as desktop actions, have Name keys of their own, which must not
            // replace the entry's.
            inEntry = line == QLatin1String("[Desktop Entry]");
            found |= inEntry;
            continue;
        }
        if (!inEntry || line.startsWith(u'#')) continue;
        // The first equals sign separates, so a value may contain more of them. A line without
        // one, or with an empty key, is skipped.
        const qsizetype eq = line.indexOf(u'=');
        if (eq <= 0) continue;
        const QString key = line.left(eq).trimmed();
        // Trimmed before unescaping, so spaces written as escapes at either end of the value
        // survive.
        const QString value = unescape(line.mid(eq + 1).trimmed());
        if (key == QLatin1String("Name"))
            entry.name = value;
        else if (key == QLatin1String("Name[vi]"))
            entry.nameVi = value;
        else if (key == QLatin1String("StartupWMClass"))
            entry.startupWMClass = value;
    }
    // The group alone makes the entry count; its names may still be empty, and callers check for
    // that.
    if (!found) return std::nullopt;
    return entry;
}

DesktopFiles::DesktopFiles(QStringList dataDirs) : dirs_(std::move(dataDirs)) {}

QStringList DesktopFiles::standardDataDirs() {
    QString home = qEnvironmentVariable("XDG_DATA_HOME");
    if (home.isEmpty()) home = QDir::homePath() + QLatin1String("/.local/share");
    QString rest = qEnvironmentVariable("XDG_DATA_DIRS");
    if (rest.isEmpty()) rest = QStringLiteral("/usr/local/share:/usr/share");
    // The user's folder comes first, which gives its files precedence in scan.
    return QStringList{home} + rest.split(u':', Qt::SkipEmptyParts);
}

void DesktopFiles::scan() {
    // Set whatever is found, so empty folders are not read again at each lookup.
    scanned_ = true;
    for (const QString& dir : dirs_) {
        QDir apps(dir + QLatin1String("/applications"));
        for (const QString& name : apps.entryList({QStringLiteral("*.desktop")}, QDir::Files)) {
            // Drops the 8 characters of the suffix: firefox.desktop becomes firefox.
            const QString id = name.chopped(8);
            // The first folder holding a readable entry for an id wins. One that could not be
            // parsed was not inserted, so a later folder may still supply it.
            if (byId_.contains(id)) continue;
            auto entry = readDesktopEntry(apps.filePath(name));
            if (!entry) continue;
            byId_.insert(id, *entry);
            if (!entry->startupWMClass.isEmpty() && !byClass_.contains(entry->startupWMClass)) {
                byClass_.insert(entry->startupWMClass, id);
            }
        }
    }
}

std::optional<DesktopEntry> DesktopFiles::byId(const QString& id) {
    if (!scanned_) scan();
    auto it = byId_.constFind(id);
    if (it == byId_.constEnd()) return std::nullopt;
    return *it;
}

std::optional<DesktopEntry> DesktopFiles::byWMClass(const QString& name) {
    if (!scanned_) scan();
    auto it = byClass_.constFind(name);
    if (name.isEmpty() || it == byClass_.constEnd()) return std::nullopt;
    // Classes are recorded only for ids already in byId_, so this second lookup finds its entry.
    return byId(*it);
}

std::pair<QString, QString> identifyApplication(const WindowFacts& facts, DesktopFiles& files) {
    QString identifier;
    std::optional<DesktopEntry> entry;
    for (const ChromeChannel& channel : kChromeChannels) {
        if (facts.resClass == QLatin1String(channel.wmClass)) {
            identifier = QLatin1String(channel.identifier);
        }
    }
    if (identifier.isEmpty() && !facts.gtkApplicationId.isEmpty()) {
        identifier = facts.gtkApplicationId;
        // The identifier stands even when no file has this id; the entry is then looked for again
        // further down.
        entry = files.byId(identifier);
    }
    if (identifier.isEmpty() && !facts.kdeDesktopFile.isEmpty()) {
        identifier = facts.kdeDesktopFile;
        // The suffix is optional: org.kde.kate.desktop and org.kde.kate give the same identifier.
        if (identifier.endsWith(QLatin1String(".desktop"))) identifier.chop(8);
        entry = files.byId(identifier);
    }
    if (identifier.isEmpty()) {
        // The instance name is tried before the class, and the identifier becomes the id of the
        // file that matches.
        entry = files.byWMClass(facts.resName);
        if (!entry) entry = files.byWMClass(facts.resClass);
        if (entry) identifier = entry->id;
    }
    // With no desktop file to go by, a class such as Gimp becomes gimp.
    if (identifier.isEmpty()) identifier = facts.resClass.toLower();
    // Reached by Chrome's channels, lowercased classes and ids without a file. An entry found by
    // class here supplies only the name; the identifier stays as chosen.
    if (!entry && !identifier.isEmpty()) {
        entry = files.byId(identifier);
        if (!entry) entry = files.byWMClass(facts.resClass);
    }
    QString name;
    if (entry) name = !entry->nameVi.isEmpty() ? entry->nameVi : entry->name;
    if (name.isEmpty()) name = facts.resClass;
    return {identifier, name};
}
