// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The "--ocr" and "--fast" mode: one encoded picture on standard input, its words on standard
// output, recognised by Tesseract with the Vietnamese and English models.
//
// Protocol: standard input holds 1 to 16,777,216 bytes of one picture in a format the image
// helpers decode (PNG, JPEG, TIFF, WebP, GIF, HEIC, AVIF; at most 40,000,000 pixels). Standard
// output receives UTF-8 text without a trailing newline: each recognised text line that is
// not empty, in reading order, followed by one space; nothing when no text was found or when
// the text looks like a credential. Output is written once, at the end. The exit status is 0
// when recognition ran (also with empty output) and 1 on any failure; the caller arms the
// process alarm (2 s accurate, 5 s fast) whose default action ends a run that takes longer.

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <optional>

// Largest input the worker accepts, in bytes.
inline constexpr qint64 kMaxRecognitionInput = 16'777'216;
// The text stops growing once it holds this many UTF-16 units (a line is never cut).
inline constexpr qsizetype kRecognizedTextUnits = 8192;
// Environment variable and value that keep the recogniser on one thread. It must be in the
// environment when the process starts: the threading runtime reads it while loading.
inline constexpr char kOneThreadVariable[] = "OMP_THREAD_LIMIT";
inline constexpr char kOneThreadValue[] = "1";

// The worker's standard output for recognised lines: each line with surrounding white space
// trimmed, when not empty, followed by one space, stopping after the line that brings the text
// to kRecognizedTextUnits; empty when that text looks like a credential.
QString recognizedText(const QStringList& lines);

// Recognises the text lines of an encoded picture, in reading order. `fast` works on a
// smaller picture without the language dictionaries. nullopt when the bytes are empty, over
// kMaxRecognitionInput, not a picture the helpers decode, over the pixel bound, or when the
// recogniser cannot start. Safe on any thread; each call loads its own recogniser.
std::optional<QStringList> recognizeLines(const QByteArray& picture, bool fast);

// Recognises the picture read from standard input, writes its text to standard output and
// answers the process's exit status: 0 when recognition ran (also with no text), 1 on
// failure. Started without the one-thread variable, it first runs itself again with it.
int runRecognitionWorker(bool fast);
