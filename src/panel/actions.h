// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Writing a stored item back to a pasteboard: text as a string, a picture under its own image
// type with its bytes unchanged, a file list as file URLs.

#include <QByteArray>
#include <QList>
#include <QString>
#include <QUrl>
#include <optional>

#include "capture/classify.h"  // fileListURLs

class Pasteboard;

// Clears `board` and writes the item's bytes as `kind` asks. False, with nothing written when
// the bytes are refused before writing, when the bytes or format are empty, text is not
// UTF-8, a file list is not sound, or the pasteboard refuses the write (then it may already
// be cleared). A picture is written under the type its bytes are in.
bool writeItem(Pasteboard& board, int kind, const QByteArray& bytes, const QString& format);
