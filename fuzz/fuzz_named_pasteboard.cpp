// SPDX-License-Identifier: GPL-3.0-or-later
// A named pasteboard is a directory that any program of the user can fill. The input is a
// small script that builds such a tree (item folders, type files, links, pipes, folders in
// place of files, odd names); the reader must then list and read it without fault, never
// follow a link out of the tree, never block on a pipe, and keep to its size bounds.
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>

#include <QDir>
#include <QFile>

#include "capture/privacy.h"
#include "platform/named_pasteboard.h"
#include "platform/pasteboard_types.h"

namespace {

constexpr qint64 kBound = 65536;

struct Input {
    const uint8_t* data;
    size_t size;
    size_t at = 0;
    bool empty() const { return at >= size; }
    uint8_t byte() { return at < size ? data[at++] : 0; }
    QByteArray bytes() {
        const size_t n = std::min<size_t>(byte(), size - std::min(at, size));
        QByteArray out(reinterpret_cast<const char*>(data + at), qsizetype(n));
        at += n;
        return out;
    }
};

const QString& root() {
    static const QString path = [] {
        QByteArray pattern = QDir::tempPath().toLocal8Bit() + "/tarnel-fuzz-XXXXXX";
        return QString::fromLocal8Bit(mkdtemp(pattern.data()));
    }();
    return path;
}

// An item folder name: mostly small numbers, sometimes names the reader must skip.
QString itemName(Input& in) {
    const uint8_t b = in.byte();
    static const char* const odd[] = {"01", "-1", "a", "2147483648", " 1", "1 "};
    if (b < 200) return QString::number(b % 8);
    return QString::fromLatin1(odd[b % std::size(odd)]);
}

// A file name inside an item folder: a real type's file name, or raw bytes.
QString fileName(Input& in) {
    static const char* const types[] = {NSPasteboardTypeString, NSPasteboardTypeFileURL,
                                        NSPasteboardTypeRTF, "public.png",
                                        "org.nspasteboard.ConcealedType"};
    const uint8_t b = in.byte();
    if (b < 128) return typeFileName(QString::fromLatin1(types[b % std::size(types)]));
    QString name = QString::fromUtf8(in.bytes());
    name.replace(u'/', u'_');
    name.remove(QChar(0));
    if (name.isEmpty() || name == QStringLiteral(".") || name == QStringLiteral("..")) {
        name = QStringLiteral("x");
    }
    return name;
}

void build(const QString& board, Input& in) {
    QDir().mkpath(board);
    int steps = 0;
    while (!in.empty() && ++steps < 64) {
        const uint8_t op = in.byte() % 6;
        const QString item = board + u'/' + itemName(in);
        if (op != 0) QDir().mkpath(item);
        const QString path = item + u'/' + fileName(in);
        const QByteArray native = QFile::encodeName(path);
        // Each name is made once: writing into a pipe made before would block this builder.
        struct stat st {};
        if (::lstat(native.constData(), &st) == 0) continue;
        switch (op) {
            case 0:
                QDir().mkpath(item);
                break;
            case 1: {
                QFile file(path);
                if (file.open(QIODevice::WriteOnly)) file.write(in.bytes());
                break;
            }
            case 2: {
                static const char* const targets[] = {"/dev/zero", "..", "/etc/passwd", "0"};
                (void)symlink(targets[in.byte() % std::size(targets)], native.constData());
                break;
            }
            case 3:
                (void)mkfifo(native.constData(), 0600);
                break;
            case 4:
                QDir().mkpath(path);
                break;
            case 5: {
                // A file too large for the reader's bound, without writing its bytes.
                const int fd = ::open(native.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
                if (fd >= 0) {
                    (void)ftruncate(fd, off_t(kBound) + in.byte());
                    ::close(fd);
                }
                break;
            }
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Input in{data, size};
    const QString board = root() + QStringLiteral("/board");
    QDir(board).removeRecursively();
    build(board, in);

    DirectoryPasteboard pasteboard(board);
    (void)pasteboard.changeCount();
    (void)hasPrivateContent(pasteboard);
    for (const QString& type : pasteboard.types()) {
        if (typeFromFileName(typeFileName(type)) != type) __builtin_trap();
        PasteboardError error = PasteboardError::None;
        const std::optional<QByteArray> bytes = pasteboard.data(type, kBound, &error);
        if (bytes && bytes->size() > kBound) __builtin_trap();
        (void)pasteboard.string(type, kBound, &error);
    }
    PasteboardError error = PasteboardError::None;
    if (const auto urls = pasteboard.fileURLs(kBound, &error)) {
        for (const QUrl& url : *urls) {
            if (!url.isLocalFile()) __builtin_trap();
        }
    }
    QDir(board).removeRecursively();
    return 0;
}
