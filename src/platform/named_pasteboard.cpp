// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/named_pasteboard.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <utility>
#include <vector>

#include "platform/pasteboard_text.h"

namespace {

// Keeps a pasteboard as a folder of numbered item folders, each with one file per type. Access
// starts at the runtime folder and goes down through open descriptors, with owner and mode checked
// at each folder. A write builds a complete new folder beside the current one and swaps it in
// under the board's name, so a half-written board never appears there. The board folder's inode
// number serves as the change count, and ownsIt compares it with the one noted after this object's
// last write. Results reach callers through an optional error pointer, which may be null.
void setError(PasteboardError* error, PasteboardError value) {
    if (error) *error = value;
}

// Nested deeper than this, a tree in the pasteboards folder is no pasteboard of ours.
constexpr int kMaxDepth = 4;

// A file descriptor, closed when it goes out of scope; -1 for none.
class Fd {
  public:
    // Takes over the descriptor, so the caller must not close it as well.
    explicit Fd(int fd = -1) : fd_(fd) {}
    ~Fd() {
        if (fd_ >= 0) ::close(fd_);
    }
    // The source is left at -1. Otherwise both destructors would close the same number, the second
    // perhaps after another open had reused it.
    Fd(Fd&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    Fd& operator=(Fd&& other) noexcept {
        if (this != &other) {
            if (fd_ >= 0) ::close(fd_);
            fd_ = std::exchange(other.fd_, -1);
        }
        return *this;
    }
    int get() const { return fd_; }
    explicit operator bool() const { return fd_ >= 0; }

  private:
    int fd_;
};

// A folder opened as what it is, never through a symbolic link, and only when it is ours and
// closed to others: a folder somebody else made or opened up may hold anything.
Fd openPrivateDirectory(int parent, const QByteArray& name) {
    // Owner and mode are read from the opened descriptor, not from the name, so the folder that is
    // checked is the one that is used, even if the name is swapped meanwhile.
    Fd fd(::openat(parent, name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    struct stat st {};
    if (!fd || ::fstat(fd.get(), &st) != 0) return Fd();
    // No permission bit may be set for group or others: 0700 & 077 is 0 and passes, 0750 & 077 is
    // 050 and is refused.
    if (st.st_uid != ::geteuid() || (st.st_mode & 077) != 0) {
        errno = EPERM;
        return Fd();
    }
    return fd;
}

// The entries of an open folder, without "." and "..".
QList<QByteArray> entries(int directory) {
    QList<QByteArray> out;
    // The stream takes over the descriptor it is given and closes it in the end, so it gets a
    // duplicate and the caller's stays open. Duplicates share one read position, which is why the
    // stream is rewound before reading.
    const int copy = ::dup(directory);
    // A folder that cannot be listed looks empty to the callers.
    if (copy < 0) return out;
    DIR* dir = ::fdopendir(copy);
    if (!dir) {
        ::close(copy);
        return out;
    }
    ::rewinddir(dir);
    while (const dirent* entry = ::readdir(dir)) {
        const QByteArray name(entry->d_name);
        if (name != "." && name != "..") out.append(name);
    }
    ::closedir(dir);
    return out;
}

// Judges a symbolic link as itself, so a link to a regular file does not count.
bool isRegularFileAt(int directory, const QByteArray& name) {
    struct stat st {};
    return ::fstatat(directory, name.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0 &&
           S_ISREG(st.st_mode);
}

// Reads a whole file of at most maxBytes; the size is checked before reading, and a file
// that grows while it is read is refused as well.
std::optional<QByteArray> readBounded(int directory, const QByteArray& name, qint64 maxBytes,
                                      PasteboardError* error) {
    // Non-blocking, so that a FIFO or device put in place of a file cannot hold the caller
    // in open(); anything but a regular file is refused below.
    Fd fd(::openat(directory, name.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK));
    if (!fd) {
        // The difference matters to data and fileURLs: they go on to the next item after Missing,
        // but stop at any other error.
        setError(error, errno == ENOENT ? PasteboardError::Missing : PasteboardError::Failed);
        return std::nullopt;
    }
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) {
        setError(error, PasteboardError::Failed);
        return std::nullopt;
    }
    if (st.st_size > maxBytes) {
        setError(error, PasteboardError::TooLarge);
        return std::nullopt;
    }
    QByteArray bytes(qsizetype(st.st_size), Qt::Uninitialized);
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::read(fd.get(), bytes.data() + done, size_t(bytes.size() - done));
        if (n < 0 && errno == EINTR) continue;
        // The file ended early or could not be read; the length check below turns both into
        // Failed.
        if (n <= 0) break;
        done += n;
    }
    // Asks for one byte past the size noted before: getting it means the file has grown since.
    char extra;
    const bool grew = done == bytes.size() && ::read(fd.get(), &extra, 1) > 0;
    if (done != bytes.size() || grew) {
        setError(error, PasteboardError::Failed);
        return std::nullopt;
    }
    setError(error, PasteboardError::None);
    return bytes;
}

// Writes a new file; false when the name is taken, by a link or anything else.
bool writeFileAt(int directory, const QByteArray& name, const QByteArray& bytes) {
    const int fd = ::openat(directory, name.constData(),
                            O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += n;
    }
    // Closing can report a late write error, so its result counts. It stands first in the
    // condition so that the descriptor is released after a short write too.
    return ::close(fd) == 0 && done == bytes.size();
}

// Removes an entry of an open folder and, for a folder, what it holds. Everything is
// reached through the descriptors of the folders above it, never by path, so an entry
// swapped for a symbolic link meanwhile is removed itself, never followed.
bool removeAt(int parent, const QByteArray& name, int depth = 0) {
    // Tried as a file first; Linux answers EISDIR for a folder, which leads on to the steps below.
    // An entry that is already gone counts as removed.
    if (::unlinkat(parent, name.constData(), 0) == 0 || errno == ENOENT) return true;
    // A board has depth 0, its items 1 and their files 2. Folders are entered down to depth 4; one
    // at depth 5 makes the whole removal fail.
    if (errno != EISDIR || depth > kMaxDepth) return false;
    {
        Fd fd(::openat(parent, name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (!fd) {
            // No longer a folder: whatever took its place is removed itself.
            return ::unlinkat(parent, name.constData(), 0) == 0 || errno == ENOENT;
        }
        for (const QByteArray& entry : entries(fd.get())) {
            if (!removeAt(fd.get(), entry, depth + 1)) return false;
        }
    }
    // Only an empty folder can be removed this way, so an entry added after the listing makes this
    // fail.
    return ::unlinkat(parent, name.constData(), AT_REMOVEDIR) == 0 || errno == ENOENT;
}

// A fresh private folder with an unguessable name inside an open folder.
QByteArray makeTemporaryDirectory(int parent) {
    for (int attempt = 0; attempt < 16; ++attempt) {
        // 64 random bits in base 36 take at most 13 characters.
        const QByteArray name =
            ".new-" + QByteArray::number(QRandomGenerator::system()->generate64(), 36);
        if (::mkdirat(parent, name.constData(), 0700) == 0) return name;
        // Only a taken name is worth another try; any other error would come back with the next
        // name as well.
        if (errno != EEXIST) break;
    }
    return {};
}

}  // namespace

bool isValidPasteboardName(const QString& name) {
    // The name must stay a single folder name below "pasteboards". Two dots are refused anywhere,
    // so "a..b" fails too, and a zero character would end the name early in the system calls.
    if (name.isEmpty() || name == QStringLiteral(".") || name.contains(u'/') ||
        name.contains(QStringLiteral("..")) || name.contains(QChar(0))) {
        return false;
    }
    // Counted in UTF-8 bytes, as file systems limit names, so "é" counts as 2.
    return name.toUtf8().size() <= 200;
}

QString namedPasteboardDirectory(const QString& runtimeDir, const QString& name) {
    if (runtimeDir.isEmpty() || !isValidPasteboardName(name)) return {};
    return QDir::cleanPath(runtimeDir) + QStringLiteral("/pasteboards/") + name;
}

QString typeFileName(const QString& type) {
    // These cannot be used as a file name; the empty result is what callers test for to refuse the
    // type.
    if (type.isEmpty() || type == QStringLiteral(".") || type == QStringLiteral("..") ||
        type.contains(QChar(0)))
        return {};
    QString out = type;
    // The percent sign has to go first: after the slash step, the % of a new "%2F" would be
    // escaped again and "a/b" would end as "a%252Fb".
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
        // Near the end this holds fewer than two characters, so a cut-off "%2" matches neither
        // code and is refused.
        const QStringView code = QStringView(fileName).mid(i + 1, 2);
        if (code.compare(QStringLiteral("2F"), Qt::CaseInsensitive) == 0) {
            out += u'/';
        } else if (code == QStringLiteral("25")) {
            out += u'%';
        } else {
            return {};
        }
        // Skips the two code characters; the loop's own step skips the percent sign.
        i += 2;
    }
    // Accepts only the spelling typeFileName writes, so two files cannot stand for one type:
    // "a%2fb" decodes to "a/b", which encodes as "a%2Fb", and is refused.
    return typeFileName(out) == fileName ? out : QString();
}

DirectoryPasteboard::DirectoryPasteboard(QString directory) : directory_(std::move(directory)) {
    // directory is RUNTIME/pasteboards/NAME.
    const qsizetype slash = directory_.lastIndexOf(u'/');
    // For "/r/pasteboards/n" slash is 14 and parent is 2, so the runtime folder is "/r" and the
    // name "n".
    const qsizetype parent = slash > 0 ? directory_.lastIndexOf(u'/', slash - 1) : -1;
    // A path without those parts leaves both members empty, which openFolder answers with -1.
    if (parent <= 0) return;
    runtime_ = QFile::encodeName(directory_.left(parent));
    name_ = QFile::encodeName(directory_.mid(slash + 1));
}

int DirectoryPasteboard::openFolder(bool create) const {
    if (runtime_.isEmpty() || name_.isEmpty()) return -1;
    Fd runtime(::open(runtime_.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    struct stat st {};
    if (!runtime || ::fstat(runtime.get(), &st) != 0 || st.st_uid != ::geteuid() ||
        (st.st_mode & 077) != 0)
        return -1;
    // The result is ignored because the folder usually exists already; the checked open that
    // follows decides in either case.
    if (create) ::mkdirat(runtime.get(), "pasteboards", 0700);
    Fd folder = openPrivateDirectory(runtime.get(), "pasteboards");
    // The local Fd closes its descriptor on return, so the caller receives a duplicate that it has
    // to close.
    return folder ? ::dup(folder.get()) : -1;
}

int DirectoryPasteboard::openBoard() const {
    Fd folder(openFolder(false));
    if (!folder) return -1;
    Fd board = openPrivateDirectory(folder.get(), name_);
    return board ? ::dup(board.get()) : -1;
}

// Touches nothing on disk: a board that does not exist yet can be opened, and its folder appears
// with the first write.
std::unique_ptr<DirectoryPasteboard> DirectoryPasteboard::open(const QString& runtimeDir,
                                                               const QString& name) {
    const QString dir = namedPasteboardDirectory(runtimeDir, name);
    if (dir.isEmpty()) return nullptr;
    return std::make_unique<DirectoryPasteboard>(dir);
}

qint64 DirectoryPasteboard::changeCount() {
    Fd board(openBoard());
    struct stat st {};
    if (!board || ::fstat(board.get(), &st) != 0) return 0;
    // During a write the old and the new folder exist side by side, so their inode numbers differ
    // and the swap changes the count. Zero stands for no readable board.
    return qint64(st.st_ino);
}

QList<int> DirectoryPasteboard::itemFolders(int board) {
    QList<int> out;
    QList<int> numbers;
    for (const QByteArray& entry : entries(board)) {
        bool ok = false;
        const int n = entry.toInt(&ok);
        // Writing the number back refuses other spellings, so "01" is not taken for item 1.
        if (ok && n >= 0 && QByteArray::number(n) == entry) numbers.append(n);
    }
    // Sorted as numbers, so item 2 comes before item 10; sorted as names it would come after.
    std::sort(numbers.begin(), numbers.end());
    for (int n : numbers) {
        Fd item = openPrivateDirectory(board, QByteArray::number(n));
        // The list holds bare descriptors that nothing closes by itself, so callers must hand each
        // one to an Fd.
        if (item) out.append(::dup(item.get()));
    }
    return out;
}

QList<QStringList> DirectoryPasteboard::items() {
    QList<QStringList> out;
    Fd board(openBoard());
    if (!board) return out;
    for (int raw : itemFolders(board.get())) {
        Fd item(raw);
        QStringList types;
        QList<QByteArray> files = entries(item.get());
        // The system lists a folder in no set order; sorting makes the order of types repeatable.
        std::sort(files.begin(), files.end());
        for (const QByteArray& file : files) {
            if (!isRegularFileAt(item.get(), file)) continue;
            const QString type = typeFromFileName(QFile::decodeName(file));
            if (!type.isEmpty()) types.append(type);
        }
        // An item without a usable file still adds its empty list, so the item count matches the
        // folders opened.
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
    const QByteArray file = QFile::encodeName(typeFileName(type));
    // A type that has no file name opens nothing and ends as Missing.
    Fd board(file.isEmpty() ? -1 : openBoard());
    if (board) {
        std::optional<QByteArray> found;
        bool done = false;
        for (int raw : itemFolders(board.get())) {
            Fd item(raw);
            // The loop runs on after the result is found so that each remaining descriptor passes
            // through an Fd and is closed; leaving early would leak them.
            if (done) continue;
            PasteboardError why = PasteboardError::None;
            auto bytes = readBounded(item.get(), file, maxBytes, &why);
            // The first item that has the file decides, even when reading it fails: a file over
            // the limit gives TooLarge, not the bytes of a later item.
            if (bytes || why != PasteboardError::Missing) {
                setError(error, why);
                found = std::move(bytes);
                done = true;
            }
        }
        if (done) return found;
    }
    setError(error, PasteboardError::Missing);
    return std::nullopt;
}

std::optional<QString> DirectoryPasteboard::string(const QString& type, qint64 maxBytes,
                                                   PasteboardError* error) {
    return pasteboardString(type, data(type, maxBytes, error), error);
}

std::optional<QList<QUrl>> DirectoryPasteboard::fileURLs(qint64 maxBytes, PasteboardError* error) {
    const QByteArray file = QFile::encodeName(typeFileName(QLatin1String(NSPasteboardTypeFileURL)));
    QList<QUrl> urls;
    qint64 budget = maxBytes;
    Fd board(openBoard());
    std::vector<Fd> items;
    if (board) {
        // Every descriptor gets its owner before the first read, so the early returns below also
        // close the ones not reached.
        for (int raw : itemFolders(board.get())) items.emplace_back(raw);
    }
    for (const Fd& item : items) {
        PasteboardError why = PasteboardError::None;
        auto bytes = readBounded(item.get(), file, budget, &why);
        if (!bytes) {
            if (why == PasteboardError::Missing) continue;
            setError(error, why);
            return std::nullopt;
        }
        // The limit covers all items together: with 100 bytes allowed and 60 read, the next file
        // may have 40.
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
        // Each file becomes an item of its own, so three files fill the item folders 0, 1 and 2.
        items.append({{QLatin1String(NSPasteboardTypeFileURL), url.toEncoded()}});
    }
    return !items.isEmpty() && writeItems(items);
}

bool DirectoryPasteboard::writeItems(const QList<PasteboardItem>& items) {
    if (items.isEmpty()) return false;
    // Everything is checked before the disk is touched, so a refused item leaves the current
    // content as it was.
    for (const PasteboardItem& item : items) {
        if (item.isEmpty()) return false;
        for (const auto& [type, bytes] : item) {
            if (typeFileName(type).isEmpty()) return false;
        }
    }
    Fd folder(openFolder(true));
    if (!folder) return false;
    const QByteArray temporary = makeTemporaryDirectory(folder.get());
    if (temporary.isEmpty()) return false;
    bool ok = true;
    {
        Fd building = openPrivateDirectory(folder.get(), temporary);
        ok = bool(building);
        for (qsizetype i = 0; ok && i < items.size(); ++i) {
            const QByteArray number = QByteArray::number(i);
            ok = ::mkdirat(building.get(), number.constData(), 0700) == 0;
            Fd item = ok ? openPrivateDirectory(building.get(), number) : Fd();
            ok = ok && item;
            for (const auto& [type, bytes] : items[i]) {
                // A failed step skips the remaining types, and the unfinished folder is removed
                // below without having been swapped in.
                if (!ok) break;
                const QByteArray file = QFile::encodeName(typeFileName(type));
                // A type listed twice keeps its first bytes.
                if (isRegularFileAt(item.get(), file)) continue;
                ok = writeFileAt(item.get(), file, bytes);
            }
        }
    }
    if (ok) {
        // Swap atomically with the old content when there is one, then drop the old.
        if (::renameat2(folder.get(), temporary.constData(), folder.get(), name_.constData(),
                        RENAME_EXCHANGE) != 0) {
            // An exchange needs both names to exist. On the first write there is no board yet, and
            // a plain rename puts the new folder in place; the removal below then finds nothing
            // left under the temporary name.
            ok = ::renameat(folder.get(), temporary.constData(), folder.get(),
                            name_.constData()) == 0;
        }
    }
    // After the swap this is the old content, which may have been a link put there by others.
    removeAt(folder.get(), temporary);
    // Read after the swap, when the board's name leads to the new folder. A failed write keeps the
    // earlier number.
    if (ok) written_ = changeCount();
    return ok;
}

bool DirectoryPasteboard::remove() {
    Fd folder(openFolder(false));
    if (!folder) {
        // Nothing of ours to remove, unless the folder is there and not ours to open.
        struct stat st {};
        return !runtime_.isEmpty() &&
               ::lstat((runtime_ + "/pasteboards").constData(), &st) != 0 && errno == ENOENT;
    }
    return removeAt(folder.get(), name_);
}

bool DirectoryPasteboard::ownsIt() {
    // Zero is also the count of an absent board; without the first test, 0 would equal 0 and a
    // missing board would count as owned.
    return written_ != 0 && written_ == changeCount();
}
