// SPDX-License-Identifier: GPL-3.0-or-later
// Text helpers shared by the history store and the panel: SQLite string
// binding, the length cut that keeps composed characters whole, and the
// folded search key. Plain functions without state; safe on any thread.
#pragma once

#include <sqlite3.h>
#include <QString>

// The UTF-8 text of `column` in the current row of `stmt`; the empty string
// when the column is NULL.
QString columnString(sqlite3_stmt* stmt, int column);

// Binds the whole UTF-8 text of `text` (U+0000 included, measured by its
// length) to the 1-based parameter `index`, copied by SQLite. A null QString
// binds NULL. Returns SQLite's status.
int bindText(sqlite3_stmt* stmt, int index, const QString& text);

// `text` itself when it has at most `limit` UTF-16 units; otherwise its prefix
// up to the end of the grapheme cluster holding the limit-th unit, so a cut
// never splits a surrogate pair, a letter from its combining marks or an
// emoji sequence (the result may then be a few units longer than `limit`).
// A cluster is kept whole only up to kMaxClusterOverrun units past the limit:
// a longer one (a letter carrying thousands of marks) is cut there, outside a
// surrogate pair, so the result never exceeds limit + kMaxClusterOverrun.
QString clipText(const QString& text, qsizetype limit);

// How far past its limit clipText may go to keep a composed character whole;
// the longest emoji sequences in use are well under it.
inline constexpr qsizetype kMaxClusterOverrun = 32;

// The folded form used for every stored search text and every query: lower
// case (locale independent), diacritics removed, "đ" as "d", "_" as a space
// (a query "Hà_Nội" is two words, as "Hà Nội" is). Never null, so it can be bound as SQL text
// even for an empty input.
QString searchKey(const QString& text);

// The words of a query: its searchKey with the white space at its ends
// dropped and every run of white space inside made one space. "" when the
// query holds no word (only spaces, say), which matches everything.
QString searchWords(const QString& query);

// True when every word of `words` (as searchWords gives them) occurs
// somewhere in the folded text `folded`, in any order; true for "". Every
// text that contains the whole folded query contains each of its words.
bool containsWords(const QString& folded, const QString& words);
