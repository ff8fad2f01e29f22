// SPDX-License-Identifier: GPL-3.0-or-later
#include "store/text.h"

#include <QList>
#include <QTextBoundaryFinder>

QString columnString(sqlite3_stmt* stmt, int column) {
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, column));
    if (!text) return QStringLiteral("");
    return QString::fromUtf8(text, sqlite3_column_bytes(stmt, column));
}

int bindText(sqlite3_stmt* stmt, int index, const QString& text) {
    if (text.isNull()) return sqlite3_bind_null(stmt, index);
    const QByteArray bytes = text.toUtf8();
    // Bound by its length, so a text holding U+0000 is bound whole.
    return sqlite3_bind_text64(stmt, index, bytes.constData(), sqlite3_uint64(bytes.size()),
                               SQLITE_TRANSIENT, SQLITE_UTF8);
}

QString clipText(const QString& text, qsizetype limit) {
    if (text.size() <= limit) return text;
    if (limit <= 0) return QStringLiteral("");
    QTextBoundaryFinder clusters(QTextBoundaryFinder::Grapheme, text);
    clusters.setPosition(limit);
    if (clusters.isAtBoundary()) return text.left(limit);
    const qsizetype end = clusters.toNextBoundary();
    qsizetype cut = end < 0 ? text.size() : end;
    if (cut > limit + kMaxClusterOverrun) {
        // One letter under thousands of marks: keep what fits, never half a pair.
        cut = limit + kMaxClusterOverrun;
        if (text.at(cut - 1).isHighSurrogate() && text.at(cut).isLowSurrogate()) --cut;
    }
    return text.left(cut);
}

QString searchKey(const QString& text) {
    // Decompose after lower-casing so every accent becomes a separate
    // non-spacing mark; dropping those marks folds "ệ" to "e" and "ư" to "u".
    const QString decomposed = text.toLower().normalized(QString::NormalizationForm_D);
    QString folded;
    folded.reserve(decomposed.size());
    for (qsizetype i = 0; i < decomposed.size(); ++i) {
        const QChar c = decomposed.at(i);
        char32_t point = c.unicode();
        const bool pair = c.isHighSurrogate() && i + 1 < decomposed.size() &&
                          decomposed.at(i + 1).isLowSurrogate();
        if (pair) point = QChar::surrogateToUcs4(c, decomposed.at(i + 1));
        if (QChar::category(point) == QChar::Mark_NonSpacing) {
            if (pair) ++i;
            continue;
        }
        if (pair) {
            folded.append(c).append(decomposed.at(++i));
        } else {
            // The stroke of "đ" is part of the letter, not a combining mark. An underscore
            // joins words in addresses and file names ("Hà_Nội"), where a reader sees two.
            folded.append(point == 0x0111 ? QChar(u'd') : point == u'_' ? QChar(u' ') : c);
        }
    }
    folded = folded.normalized(QString::NormalizationForm_C);
    return folded.isNull() ? QStringLiteral("") : folded;
}

QString searchWords(const QString& query) {
    // An input method commits a word with the space after it, so a query typed with one
    // often ends in a space that is no part of what the user looks for.
    const QString words = searchKey(query).simplified();
    return words.isNull() ? QStringLiteral("") : words;
}

bool containsWords(const QString& folded, const QString& words) {
    for (const QStringView word : QStringView(words).split(u' ', Qt::SkipEmptyParts))
        if (!folded.contains(word)) return false;
    return true;
}
