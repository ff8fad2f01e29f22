// SPDX-License-Identifier: GPL-3.0-or-later
// Text from the clipboard through the steps that decide what it is and whether it may be kept:
// decoding by type, the link test and the privacy rules. The judgement must also be quick on
// the longest text a capture accepts, so the input, repeated to kMaxTextUnits units, is judged
// once more against a time bound (TARNEL_FUZZ_TEXT_MS, milliseconds, 1000 by default: generous
// for an instrumented build on a busy machine, yet far below what a pattern or a step of
// quadratic cost takes; 0 turns the bound off).
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "capture/classify.h"
#include "capture/privacy.h"
#include "platform/pasteboard_types.h"

namespace {

const char* const kTypes[] = {
    NSPasteboardTypeString, NSPasteboardTypeRTF, "public.utf16-plain-text",
    "public.utf16-external-plain-text", "public.html", "public.url"};

qint64 boundMs() {
    static const qint64 bound = [] {
        const char* value = std::getenv("TARNEL_FUZZ_TEXT_MS");
        return value ? std::atoll(value) : qint64(1000);
    }();
    return bound;
}

void judge(const QString& text) {
    (void)looksSensitive(text);
    (void)textKind(text.trimmed());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    const QString type = QString::fromLatin1(kTypes[data[0] % std::size(kTypes)]);
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(data + 1),
                                                     qsizetype(size - 1));
    if (const std::optional<QString> text = decodeTextData(type, bytes)) judge(*text);

    // The same bytes as raw UTF-16 units: lone surrogates and any code unit at all.
    const QString units(reinterpret_cast<const QChar*>(data + 1), qsizetype((size - 1) / 2));
    judge(units);
    const QString fixed = withLoneSurrogatesReplaced(units);
    for (QChar c : fixed) {
        if (c.isSurrogate() && !c.isHighSurrogate() && !c.isLowSurrogate()) __builtin_trap();
    }

    if (boundMs() > 0 && !units.isEmpty()) {
        QString longest;
        longest.reserve(kMaxTextUnits);
        while (longest.size() < kMaxTextUnits) longest.append(units);
        longest.truncate(kMaxTextUnits);
        const auto start = std::chrono::steady_clock::now();
        (void)looksSensitive(longest);
        const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                            std::chrono::steady_clock::now() - start)
                            .count();
        if (ms > boundMs()) {
            std::fprintf(stderr, "privacy rules took %lld ms on %lld units\n",
                         static_cast<long long>(ms), static_cast<long long>(longest.size()));
            __builtin_trap();
        }
    }
    return 0;
}
