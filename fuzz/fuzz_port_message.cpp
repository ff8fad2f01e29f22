// SPDX-License-Identifier: GPL-3.0-or-later
// A packet on the screenshot port, from any local program of the user's: the parser must take
// exactly the canonical UUID text and nothing else, and what it takes must name the capture
// pasteboard the companion wrote.
#include <cstddef>
#include <cstdint>

#include "platform/named_pasteboard.h"
#include "screenshot/shots.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray message = QByteArray::fromRawData(reinterpret_cast<const char*>(data),
                                                       qsizetype(size));
    const std::optional<QUuid> uuid = parseShotMessage(message);
    if (!uuid) return 0;
    // Only 36 bytes of UUID text pass, and they read back as the same UUID.
    if (message.size() != 36 || uuid->isNull() && message != "00000000-0000-0000-0000-000000000000")
        __builtin_trap();
    if (shotMessage(*uuid).compare(message, Qt::CaseInsensitive) != 0) __builtin_trap();
    if (parseShotMessage(shotMessage(*uuid)) != uuid) __builtin_trap();
    // The pasteboard it names is always a valid name: no path can be built out of a message.
    if (!isValidPasteboardName(shotPasteboardName(*uuid))) __builtin_trap();
    return 0;
}
