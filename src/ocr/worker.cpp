// SPDX-License-Identifier: GPL-3.0-or-later
#include "ocr/worker.h"

#include <unistd.h>

#include <QImage>
#include <QPainter>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "capture/privacy.h"
#include "ocr/text_module.h"
#include "store/image.h"
#include "store/modules.h"

namespace {

// Longer side of the picture handed to the recogniser. Accurate runs keep screenshots up to
// 1440p whole and shrink larger pictures (4K screens draw their text large enough); fast runs
// keep 1080p whole, below which shrinking loses too many words, and shrink the rest further.
constexpr int kAccurateSide = 2560;
constexpr int kFastSide = 1920;

// Reads standard input to its end, at most `limit` + 1 bytes so that an overlong input is
// recognised without holding all of it. nullopt on a read error.
std::optional<QByteArray> readInput(qint64 limit) {
    QByteArray bytes;
    char buffer[65536];
    while (bytes.size() <= limit) {
        const ssize_t got = ::read(STDIN_FILENO, buffer, sizeof buffer);
        if (got == 0) return bytes;
        if (got < 0) {
            if (errno == EINTR) continue;
            return std::nullopt;
        }
        bytes.append(buffer, qsizetype(got));
    }
    return bytes;
}

bool writeOutput(const QByteArray& bytes) {
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t put =
            ::write(STDOUT_FILENO, bytes.constData() + done, size_t(bytes.size() - done));
        if (put < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        done += put;
    }
    return true;
}

// The picture as 8-bit grey, transparent parts on white: a black text on a transparent
// background stays readable, where dropping the alpha would leave black on black.
QImage greyOnWhite(const QImage& picture) {
    if (!picture.hasAlphaChannel()) return picture.convertToFormat(QImage::Format_Grayscale8);
    QImage flat(picture.size(), QImage::Format_RGB32);
    flat.fill(Qt::white);
    QPainter painter(&flat);
    painter.drawImage(0, 0, picture);
    painter.end();
    return flat.convertToFormat(QImage::Format_Grayscale8);
}

}  // namespace

QString recognizedText(const QStringList& lines) {
    QString text;
    for (const QString& line : lines) {
        const QString trimmed = line.trimmed();
        if (trimmed.isEmpty()) continue;
        text += trimmed;
        text += u' ';
        if (text.size() >= kRecognizedTextUnits) break;
    }
    return looksSensitive(text) ? QString() : text;
}

std::optional<QStringList> recognizeLines(const QByteArray& picture, bool fast) {
    if (picture.isEmpty() || picture.size() > kMaxRecognitionInput) return std::nullopt;
    const QImage decoded = makeThumbnail(picture, fast ? kFastSide : kAccurateSide);
    if (decoded.isNull()) return std::nullopt;
    const QImage grey = greyOnWhite(decoded);

    using Lines = decltype(&tarnelTextLines);
    static const auto textLines =
        reinterpret_cast<Lines>(moduleSymbol(kTextModuleFile, "tarnelTextLines"));
    QStringList lines;
    if (!textLines || !textLines(grey, fast, kRecognizedTextUnits, &lines)) return std::nullopt;
    return lines;
}

int runRecognitionWorker(bool fast) {
    const char* threads = std::getenv(kOneThreadVariable);
    if (!threads || std::strcmp(threads, kOneThreadValue) != 0) {
        // The threading runtime has already read its limit; only a new start applies one.
        // When that fails, recognition runs with the default threads.
        setenv(kOneThreadVariable, kOneThreadValue, 1);
        char self[] = "/proc/self/exe";
        char mode[8];
        std::strcpy(mode, fast ? "--fast" : "--ocr");
        char* const arguments[] = {self, mode, nullptr};
        execv(self, arguments);
    }
    // The module files of the program that started this worker: after an upgrade, the files
    // that fit this executable (which is that program's own), whatever sits at their paths.
    inheritModules();

    const std::optional<QByteArray> input = readInput(kMaxRecognitionInput);
    if (!input || input->isEmpty() || input->size() > kMaxRecognitionInput) return 1;
    const std::optional<QStringList> lines = recognizeLines(*input, fast);
    if (!lines) return 1;
    const QString text = recognizedText(*lines);
    if (!text.isEmpty() && !writeOutput(text.toUtf8())) return 1;
    return 0;
}
