// SPDX-License-Identifier: GPL-3.0-or-later
// The text recogniser module (libtarnel-text.so, on Tesseract), which the recognition worker
// loads: Tesseract and the libraries it links would otherwise cost every launch of the
// application, which never recognises text itself.
#pragma once

#include <QImage>
#include <QStringList>

// Recognises the lines of `grey` (8-bit grey) with the installed models: the accurate
// recogniser, or with `fast` the one without dictionaries. Stops once the lines hold
// `enoughUnits` units. False when no model loads or recognition fails.
extern "C" bool tarnelTextLines(const QImage& grey, bool fast, qsizetype enoughUnits,
                                QStringList* lines);
