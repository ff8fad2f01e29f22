// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

#include "platform/pasteboard.h"

// Named pasteboards in a private directory: $XDG_RUNTIME_DIR/pasteboards/NAME/ holds one
// sub-directory per item ("0", "1", ...) with one file per type, the file named by the type
// with '%' written as "%25" and '/' as "%2F". A writer builds the whole directory under a
// temporary name and renames it into place, so a reader sees the old content or the new,
// never a mix. The change count is the directory's inode number (0 when it does not exist).
// Every level below the runtime folder is opened through the descriptor of the one above,
// never following a symbolic link, and only when it belongs to this user and is closed to
// others; anything else counts as no pasteboard (reads find nothing, writes fail). Removal
// works through descriptors as well, so an entry swapped for a link is never followed.

// True for a name that may become one directory name: not empty, at most 200 bytes of UTF-8,
// no '/', no "..", no NUL, not ".".
bool isValidPasteboardName(const QString& name);

// The directory of a named pasteboard; empty when the name is invalid or runtimeDir is empty.
QString namedPasteboardDirectory(const QString& runtimeDir, const QString& name);

// A type's file name, and back. typeFileName is empty for types that cannot be a file name
// ("", ".", ".."); typeFromFileName is empty for names that no type produces.
QString typeFileName(const QString& type);
QString typeFromFileName(const QString& fileName);

// A named pasteboard. Any thread, but one object is used by one thread at a time.
class DirectoryPasteboard : public Pasteboard {
  public:
    // directory: a path made by namedPasteboardDirectory.
    explicit DirectoryPasteboard(QString directory);

    // The pasteboard with that name under runtimeDir; nullptr when the name is invalid or
    // there is no runtime directory.
    static std::unique_ptr<DirectoryPasteboard> open(const QString& runtimeDir,
                                                     const QString& name);

    const QString& directory() const { return directory_; }

    qint64 changeCount() override;
    QStringList types() override;
    QList<QStringList> items() override;
    std::optional<QByteArray> data(const QString& type, qint64 maxBytes,
                                   PasteboardError* error = nullptr) override;
    std::optional<QString> string(const QString& type, qint64 maxBytes,
                                  PasteboardError* error = nullptr) override;
    std::optional<QList<QUrl>> fileURLs(qint64 maxBytes, PasteboardError* error = nullptr) override;
    bool clearAndWrite(const PasteboardItem& item) override;
    bool clearAndWriteFileURLs(const QList<QUrl>& urls) override;
    bool ownsIt() override;
    qint64 ownerProcess() override { return -1; }

    // Replaces the content with several items at once. False when any item is empty or has a
    // type that cannot be a file name, or on a file-system error; the old content then stays.
    bool writeItems(const QList<PasteboardItem>& items);

    // Removes the pasteboard. False when it existed and could not be removed.
    bool remove();

  private:
    // Descriptors (-1 on failure) of RUNTIME/pasteboards, made when create is set, and of
    // the pasteboard's folder. The caller closes them.
    int openFolder(bool create) const;
    int openBoard() const;
    // Descriptors of the item folders "0", "1", ... in order; the caller closes them.
    static QList<int> itemFolders(int board);

    QString directory_;
    QByteArray runtime_;
    QByteArray name_;
    qint64 written_ = 0;  // change count of our last write, 0 for none
};
