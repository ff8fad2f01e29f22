// SPDX-License-Identifier: GPL-3.0-or-later
// File lists from outside: text/uri-list and copied-files lists from the clipboard, and the
// binary property lists stored for file items (the history file can be edited by anyone who
// owns it). Whatever a reader accepts must survive a write and a second read unchanged.
#include <cstddef>
#include <cstdint>

#include "capture/classify.h"
#include "platform/pasteboard_text.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(data),
                                                     qsizetype(size));
    (void)uriListNamesAFile(bytes);
    if (const std::optional<QList<QUrl>> files = parseFileList(bytes)) {
        if (files->isEmpty()) __builtin_trap();
        (void)fileListTitle(*files);
        const std::optional<QList<QUrl>> again = parseFileList(uriList(*files));
        if (!again || *again != *files) __builtin_trap();
    }
    if (const std::optional<QList<QUrl>> files = fileListURLs(bytes)) {
        if (files->isEmpty()) __builtin_trap();
        (void)fileListTitle(*files);
        const std::optional<QList<QUrl>> again = fileListURLs(fileListData(*files));
        if (!again || *again != *files) __builtin_trap();
    }
    return 0;
}
