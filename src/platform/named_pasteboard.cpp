#include "platform/named_pasteboard.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <QDir>
#include <QFile>
#include <algorithm>
#include <cerrno>
#include <cstdio>

#include "platform/pasteboard_text.h"

namespace {

void setError(PasteboardError* error, PasteboardError value) {
    if (error) *error = value;
}

// Reads a whole file of at most maxBytes; the size is checked before reading, and a file
// that grows while it is read is refused as well.
std::optional<QByteArray> readBounded(const QString& path, qint64 maxBytes,
                                      PasteboardError* error) {
    const QByteArray native = QFile::encodeName(path);
    // Non-blocking, so that a FIFO or device put in place of a file cannot hold the caller
    // in open(); anything but a regular file is refused below.
    const int fd = ::open(native.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0) {
        setError(error, errno == ENOENT ? PasteboardError::Missing : PasteboardError::Failed);
        return std::nullopt;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        setError(error, PasteboardError::Failed);
        return std::nullopt;
    }
    if (st.st_size > maxBytes) {
        ::close(fd);
        setError(error, PasteboardError::TooLarge);
        return std::nullopt;
    }
    QByteArray bytes(qsizetype(st.st_size), Qt::Uninitialized);
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::read(fd, bytes.data() + done, size_t(bytes.size() - done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += n;
    }
    char extra;
    const bool grew = done == bytes.size() && ::read(fd, &extra, 1) > 0;
    ::close(fd);
    if (done != bytes.size() || grew) {
        setError(error, PasteboardError::Failed);
        return std::nullopt;
    }
    setError(error, PasteboardError::None);
    return bytes;
}

bool writeFile(const QString& path, const QByteArray& bytes) {
    const QByteArray native = QFile::encodeName(path);
    const int fd = ::open(native.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += n;
    }
    return ::close(fd) == 0 && done == bytes.size();
}

// Creates every missing folder of path with mode 0700.
bool makePrivatePath(const QString& path) {
    QString built;
    for (const QString& part : path.split(u'/', Qt::SkipEmptyParts)) {
        built += u'/' + part;
        const QByteArray native = QFile::encodeName(built);
        if (::mkdir(native.constData(), 0700) != 0 && errno != EEXIST) return false;
    }
    return true;
}

// Removes a folder and what it holds. A symbolic link in its place is removed itself, never
// followed: the folder's contents elsewhere stay untouched.
bool removeTree(const QString& path) {
    struct stat st {};
    const QByteArray native = QFile::encodeName(path);
    if (::lstat(native.constData(), &st) != 0) return errno == ENOENT;
    if (!S_ISDIR(st.st_mode)) return ::unlink(native.constData()) == 0;
    return QDir(path).removeRecursively();
}

}  // namespace

bool isValidPasteboardName(const QString& name) {
    if (name.isEmpty() || name == QStringLiteral(".") || name.contains(u'/') ||
        name.contains(QStringLiteral("..")) || name.contains(QChar(0))) {
        return false;
    }
    return name.toUtf8().size() <= 200;
}

QString namedPasteboardDirectory(const QString& runtimeDir, const QString& name) {
    if (runtimeDir.isEmpty() || !isValidPasteboardName(name)) return {};
    return QDir::cleanPath(runtimeDir) + QStringLiteral("/pasteboards/") + name;
}

QString typeFileName(const QString& type) {
    if (type.isEmpty() || type == QStringLiteral(".") || type == QStringLiteral("..") ||
        type.contains(QChar(0)))
        return {};
    QString out = type;
    out.replace(u'%', QStringLiteral("%25"));
    out.replace(u'/', QStringLiteral("%2F"));
    return out;
}

QString typeFromFileName(const QString& fileName) {
    QString out;
    for (qsizetype i = 0; i < fileName.size(); ++i) {
        if (fileName[i] != u'%') {
            out += fileName[i];
            continue;
        }
        const QStringView code = QStringView(fileName).mid(i + 1, 2);
        if (code.compare(QStringLiteral("2F"), Qt::CaseInsensitive) == 0) {
            out += u'/';
        } else if (code == QStringLiteral("25")) {
            out += u'%';
        } else {
            return {};
        }
        i += 2;
    }
    return typeFileName(out) == fileName ? out : QString();
}

DirectoryPasteboard::DirectoryPasteboard(QString directory) : directory_(std::move(directory)) {}

std::unique_ptr<DirectoryPasteboard> DirectoryPasteboard::open(const QString& runtimeDir,
                                                               const QString& name) {
    const QString dir = namedPasteboardDirectory(runtimeDir, name);
    if (dir.isEmpty()) return nullptr;
    return std::make_unique<DirectoryPasteboard>(dir);
}

qint64 DirectoryPasteboard::changeCount() {
    // Read only through real folders: a link put in place of the pasteboard, or of the folder
    // of pasteboards, is never followed to content somewhere else.
    struct stat st {};
    const QString parent = directory_.left(directory_.lastIndexOf(u'/'));
    if (::lstat(QFile::encodeName(parent).constData(), &st) != 0 || !S_ISDIR(st.st_mode) ||
        ::lstat(QFile::encodeName(directory_).constData(), &st) != 0 || !S_ISDIR(st.st_mode)) {
        return 0;
    }
    return qint64(st.st_ino);
}

QStringList DirectoryPasteboard::itemDirectories() {
    if (changeCount() == 0) return {};
    QDir dir(directory_);
    QList<int> numbers;
    for (const QString& entry :
         dir.entryList(QDir::Dirs | QDir::NoSymLinks | QDir::NoDotAndDotDot)) {
        bool ok = false;
        const int n = entry.toInt(&ok);
        if (ok && n >= 0 && QString::number(n) == entry) numbers.append(n);
    }
    std::sort(numbers.begin(), numbers.end());
    QStringList out;
    for (int n : numbers) out.append(directory_ + u'/' + QString::number(n));
    return out;
}

QList<QStringList> DirectoryPasteboard::items() {
    QList<QStringList> out;
    for (const QString& item : itemDirectories()) {
        QStringList types;
        for (const QString& file : QDir(item).entryList(QDir::Files, QDir::Name)) {
            const QString type = typeFromFileName(file);
            if (!type.isEmpty()) types.append(type);
        }
        out.append(types);
    }
    return out;
}

QStringList DirectoryPasteboard::types() {
    QStringList out;
    for (const QStringList& item : items()) {
        for (const QString& type : item) {
            if (!out.contains(type)) out.append(type);
        }
    }
    return out;
}

std::optional<QByteArray> DirectoryPasteboard::data(const QString& type, qint64 maxBytes,
                                                    PasteboardError* error) {
    const QString file = typeFileName(type);
    if (!file.isEmpty()) {
        for (const QString& item : itemDirectories()) {
            PasteboardError why = PasteboardError::None;
            auto bytes = readBounded(item + u'/' + file, maxBytes, &why);
            if (bytes || why != PasteboardError::Missing) {
                setError(error, why);
                return bytes;
            }
        }
    }
    setError(error, PasteboardError::Missing);
    return std::nullopt;
}

std::optional<QString> DirectoryPasteboard::string(const QString& type, qint64 maxBytes,
                                                   PasteboardError* error) {
    return pasteboardString(type, data(type, maxBytes, error), error);
}

std::optional<QList<QUrl>> DirectoryPasteboard::fileURLs(qint64 maxBytes, PasteboardError* error) {
    const QString file = typeFileName(QLatin1String(NSPasteboardTypeFileURL));
    QList<QUrl> urls;
    qint64 budget = maxBytes;
    for (const QString& item : itemDirectories()) {
        PasteboardError why = PasteboardError::None;
        auto bytes = readBounded(item + u'/' + file, budget, &why);
        if (!bytes) {
            if (why == PasteboardError::Missing) continue;
            setError(error, why);
            return std::nullopt;
        }
        budget -= bytes->size();
        auto parsed = parseFileList(*bytes);
        if (!parsed) {
            setError(error, PasteboardError::Failed);
            return std::nullopt;
        }
        urls += *parsed;
    }
    if (urls.isEmpty()) {
        setError(error, PasteboardError::Missing);
        return std::nullopt;
    }
    setError(error, PasteboardError::None);
    return urls;
}

bool DirectoryPasteboard::clearAndWrite(const PasteboardItem& item) {
    return writeItems({item});
}

bool DirectoryPasteboard::clearAndWriteFileURLs(const QList<QUrl>& urls) {
    QList<PasteboardItem> items;
    for (const QUrl& url : urls) {
        if (!url.isLocalFile()) return false;
        items.append({{QLatin1String(NSPasteboardTypeFileURL), url.toEncoded()}});
    }
    return !items.isEmpty() && writeItems(items);
}

bool DirectoryPasteboard::writeItems(const QList<PasteboardItem>& items) {
    if (items.isEmpty()) return false;
    for (const PasteboardItem& item : items) {
        if (item.isEmpty()) return false;
        for (const auto& [type, bytes] : item) {
            if (typeFileName(type).isEmpty()) return false;
        }
    }
    const qsizetype slash = directory_.lastIndexOf(u'/');
    const QString parent = directory_.left(slash);
    if (!makePrivatePath(parent)) return false;

    QByteArray pattern = QFile::encodeName(parent + QStringLiteral("/.new-XXXXXX"));
    if (!::mkdtemp(pattern.data())) return false;
    const QString temporary = QFile::decodeName(pattern);
    bool ok = true;
    for (qsizetype i = 0; ok && i < items.size(); ++i) {
        const QString itemDir = temporary + u'/' + QString::number(i);
        ok = ::mkdir(QFile::encodeName(itemDir).constData(), 0700) == 0;
        for (const auto& [type, bytes] : items[i]) {
            if (!ok) break;
            // A type listed twice keeps its first bytes.
            const QString path = itemDir + u'/' + typeFileName(type);
            if (QFile::exists(path)) continue;
            ok = writeFile(path, bytes);
        }
    }
    const QByteArray target = QFile::encodeName(directory_);
    if (ok) {
        // Swap atomically with the old content when there is one, then drop the old.
        if (::renameat2(AT_FDCWD, pattern.constData(), AT_FDCWD, target.constData(),
                        RENAME_EXCHANGE) != 0) {
            ok = ::rename(pattern.constData(), target.constData()) == 0;
        }
    }
    // After the swap this is the old content, which may have been a link put there by others.
    removeTree(temporary);
    if (ok) written_ = changeCount();
    return ok;
}

bool DirectoryPasteboard::remove() {
    return removeTree(directory_);
}

bool DirectoryPasteboard::ownsIt() {
    return written_ != 0 && written_ == changeCount();
}
