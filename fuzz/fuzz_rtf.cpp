// SPDX-License-Identifier: GPL-3.0-or-later
// Rich text from any program: the reader must return without fault, in linear time.
#include <cstddef>
#include <cstdint>

#include "capture/rtf.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray rtf = QByteArray::fromRawData(reinterpret_cast<const char*>(data),
                                                   qsizetype(size));
    const std::optional<QString> text = rtfPlainText(rtf);
    // What the reader returns is text: never more units than input bytes can make.
    if (text && text->size() > qsizetype(size) * 2 + 16) __builtin_trap();
    return 0;
}
