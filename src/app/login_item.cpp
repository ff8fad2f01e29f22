// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/login_item.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

#include "app/tarnel.h"
#include "platform/paths.h"

namespace {

// The backslash escape of desktop-entry string values.
QString escapeString(QString value) {
    return value.replace(u'\\', QLatin1String("\\\\"));
}

// A string value as the session reads it: \s, \n, \t, \r and \\ undone.
QString unescapeString(const QString& value) {
    QString out;
    for (qsizetype i = 0; i < value.size(); ++i) {
        const QChar c = value[i];
        if (c != u'\\' || i + 1 == value.size()) {
            out += c;
            continue;
        }
        const QChar next = value[++i];
        if (next == u's')
            out += u' ';
        else if (next == u'n')
            out += u'\n';
        else if (next == u't')
            out += u'\t';
        else if (next == u'r')
            out += u'\r';
        else if (next == u'\\')
            out += u'\\';
        else
            out += QString(c) + next;
    }
    return out;
}

// The file a program word names: an absolute path as it is, a bare name through PATH, as the
// session looks it up; empty when there is no such executable file.
QString programFile(const QString& program) {
    if (program.isEmpty()) return {};
    const QString file =
        QDir::isAbsolutePath(program) ? program : QStandardPaths::findExecutable(program);
    const QFileInfo info(file);
    return !file.isEmpty() && info.isFile() && info.isExecutable() ? info.canonicalFilePath()
                                                                   : QString();
}

bool hasControlCharacters(const QString& text) {
    for (const QChar c : text) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7f) return true;
    }
    return false;
}

// Reads the [Desktop Entry] group's value of `key`; empty when absent.
QString entryValue(const QByteArray& entry, QByteArrayView key) {
    bool inEntry = false;
    for (QByteArray line : entry.split('\n')) {
        line = line.trimmed();
        if (line.startsWith('[')) {
            inEntry = line == "[Desktop Entry]";
            continue;
        }
        const qsizetype equals = line.indexOf('=');
        if (!inEntry || equals < 0 || line.left(equals).trimmed() != key) continue;
        return QString::fromUtf8(line.mid(equals + 1).trimmed());
    }
    return {};
}

}  // namespace

QString loginItemPath(const QString& configDirectory) {
    if (!QDir::isAbsolutePath(configDirectory)) return {};
    return QDir(configDirectory).filePath(QStringLiteral("autostart/tarnel.desktop"));
}

bool opensAtLogin(const QString& configDirectory, const QString& executable) {
    QFile file(loginItemPath(configDirectory));
    // An entry larger than any real one is not read; the session would not start it either.
    if (file.fileName().isEmpty() || !QFileInfo(file).isFile() || file.size() > 64 * 1024 ||
        !file.open(QIODevice::ReadOnly)) {
        return false;
    }
    const QByteArray entry = file.readAll();
    if (entryValue(entry, "Hidden") == QLatin1String("true") ||
        entryValue(entry, "X-GNOME-Autostart-enabled") == QLatin1String("false"))
        return false;
    // The session skips an entry whose TryExec program is missing.
    const QString tryExec = unescapeString(entryValue(entry, "TryExec"));
    if (!tryExec.isEmpty() && programFile(tryExec).isEmpty()) return false;
    const QString program = programFile(execProgram(entryValue(entry, "Exec")));
    return !program.isEmpty() && program == QFileInfo(executable).canonicalFilePath();
}

QString execValue(const QString& executable) {
    if (!QDir::isAbsolutePath(executable) || hasControlCharacters(executable) ||
        executable.contains(u'%'))
        return {};
    static const QString reserved = QStringLiteral(" \t\"'\\><~|&;$*?#()`");
    QString argument;
    bool quote = false;
    for (const QChar c : executable) {
        if (reserved.contains(c)) quote = true;
        // Inside double quotes these four keep their meaning unless escaped.
        if (c == u'"' || c == u'`' || c == u'$' || c == u'\\') argument += u'\\';
        argument += c;
    }
    if (quote) argument = u'"' + argument + u'"';
    return escapeString(argument);
}

QString execProgram(const QString& exec) {
    const QString value = unescapeString(exec);
    qsizetype i = 0;
    while (i < value.size() && (value[i] == u' ' || value[i] == u'\t')) ++i;
    QString program;
    if (i < value.size() && value[i] == u'"') {
        bool closed = false;
        for (++i; i < value.size() && !closed; ++i) {
            const QChar c = value[i];
            if (c == u'\\' && i + 1 < value.size() &&
                QStringView(u"\"`$\\").contains(value[i + 1])) {
                program += value[++i];
            } else if (c == u'"') {
                closed = true;
            } else {
                program += c;
            }
        }
        if (!closed || (i < value.size() && value[i] != u' ' && value[i] != u'\t')) return {};
    } else {
        while (i < value.size() && value[i] != u' ' && value[i] != u'\t') program += value[i++];
    }
    return program.contains(u'%') ? QString() : program;
}

std::optional<QString> setOpensAtLogin(const QString& configDirectory, bool on,
                                       const QString& executable) {
    const QString path = loginItemPath(configDirectory);
    if (!on) {
        if (path.isEmpty() || (!QFileInfo(path).isSymLink() && !QFileInfo::exists(path)) ||
            QFile::remove(path)) {
            return std::nullopt;
        }
        return QStringLiteral("Không thể tắt mở cùng phiên đăng nhập");
    }

    const QString failed = QStringLiteral("Không thể bật mở cùng phiên đăng nhập");
    const QString exec = execValue(executable);
    if (path.isEmpty() || exec.isEmpty() || !QDir().mkpath(QFileInfo(path).path())) return failed;
    const QString entry = QStringLiteral(
                              "[Desktop Entry]\n"
                              "Type=Application\n"
                              "Name=Tarnel\n"
                              "Comment=Lưu lại những gì bạn sao chép và tìm lại chúng trong một "
                              "bảng nổi\n"
                              "Exec=%1\n"
                              "TryExec=%2\n"
                              "Icon=tarnel\n"
                              "Terminal=false\n"
                              "StartupNotify=false\n"
                              "X-GNOME-Autostart-enabled=true\n")
                              .arg(exec, escapeString(executable));
    // A link in the entry's place is removed, never followed into the file it names; the entry
    // is written beside and renamed over the old one, so no half-written entry is left behind.
    if (QFileInfo(path).isSymLink() && !QFile::remove(path)) return failed;
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(entry.toUtf8()) < 0 || !file.commit()) {
        return failed;
    }
    return std::nullopt;
}

bool Tarnel::startsAtLogin() {
    return opensAtLogin(sys.paths.configDirectory(), QCoreApplication::applicationFilePath());
}

void Tarnel::toggleLogin() {
    const auto message = setOpensAtLogin(sys.paths.configDirectory(), !startsAtLogin(),
                                         QCoreApplication::applicationFilePath());
    if (!message) return;
    show();
    notify(*message);
}
