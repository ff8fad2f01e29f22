// SPDX-License-Identifier: GPL-3.0-or-later
// A small reader that turns RTF into its plain text, for rich text that
// arrives on the clipboard without a plain-text form.
//
// It understands groups, control words and symbols, \'hh bytes in the
// document's code page (\ansicpg, 1252 when absent), \uN characters with the
// \ucN count of replacement characters skipped after them, \par, \line, \tab
// and the common typographic words, \bin data, and it drops destinations that
// hold no body text (font, colour and style tables, document information,
// pictures, \* groups and the like).
//
// Work is linear in the input: no recursion, and groups nested deeper than a
// fixed limit are read as skipped content, so hostile nesting costs neither
// stack nor unbounded memory.
#pragma once

#include <optional>

#include <QByteArray>
#include <QString>

// The plain text of an RTF document, or std::nullopt when `rtf` does not start
// (after white space) with "{\rtf".
std::optional<QString> rtfPlainText(const QByteArray& rtf);
