// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/key_names.h"

#include <QStringList>

namespace {

// Bits in the order the names are written.
enum : unsigned { kSuper = 1, kCtrl = 2, kAlt = 4, kShift = 8 };

// Zero stands for an ordinary character, so keyNames uses the result both as the bit to collect
// and as its test for the end of a run.
unsigned glyphBit(QChar c) {
    switch (c.unicode()) {
        case 0x2318:
            return kCtrl;  // ⌘
        case 0x2303:
            return kSuper;  // ⌃
        case 0x2325:
            return kAlt;  // ⌥
        case 0x21E7:
            return kShift;  // ⇧
        default:
            return 0;
    }
}

bool isKeyNameChar(QChar c) {
    return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9');
}

}  // namespace

QString keyNames(const QString& text) {
    QString out;
    out.reserve(text.size() + 16);
    qsizetype i = 0;
    while (i < text.size()) {
        if (!glyphBit(text[i])) {
            out += text[i++];
            continue;
        }
        // Collecting the run as bits drops repeats and the typed order: ⌘⇧⌘ gives 2 | 8 = 10,
        // written Ctrl+Shift.
        unsigned bits = 0;
        while (i < text.size() && glyphBit(text[i])) bits |= glyphBit(text[i++]);
        QStringList parts;
        if (bits & kSuper) parts << QStringLiteral("Super");
        if (bits & kCtrl) parts << QStringLiteral("Ctrl");
        if (bits & kAlt) parts << QStringLiteral("Alt");
        if (bits & kShift) parts << QStringLiteral("Shift");
        // The name may be empty: in "⌘," the comma is no name character, so "Ctrl" stands alone
        // and the next pass copies the comma.
        const qsizetype keyStart = i;
        while (i < text.size() && isKeyNameChar(text[i])) ++i;
        if (i > keyStart) parts << text.mid(keyStart, i - keyStart);
        out += parts.join(u'+');
    }
    return out;
}
