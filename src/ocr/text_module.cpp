// SPDX-License-Identifier: GPL-3.0-or-later
#include "ocr/text_module.h"

#include <memory>
#include <string>
#include <vector>

#include <tesseract/baseapi.h>
#include <tesseract/resultiterator.h>

namespace {

// The models, most wanted first; Tesseract's own default is English.
constexpr const char* kLanguages = "vie+eng";
constexpr const char* kDefaultLanguage = "eng";

// Dictionary loading that fast runs turn off; read only while the recogniser starts.
constexpr const char* kDictionaryVariables[] = {"load_system_dawg",  "load_freq_dawg",
                                                "load_punc_dawg",    "load_number_dawg",
                                                "load_unambig_dawg", "load_bigram_dawg"};

// Starts a recogniser on the installed models; false when none loads.
bool startRecognizer(tesseract::TessBaseAPI& api, bool fast) {
    std::vector<std::string> names;
    std::vector<std::string> values;
    if (fast) {
        for (const char* name : kDictionaryVariables) {
            names.emplace_back(name);
            values.emplace_back("0");
        }
    }
    for (const char* languages : {kLanguages, kDefaultLanguage}) {
        if (api.Init(nullptr, languages, tesseract::OEM_LSTM_ONLY, nullptr, 0, &names, &values,
                     false) == 0)
            return true;
    }
    return false;
}

}  // namespace

extern "C" bool tarnelTextLines(const QImage& grey, bool fast, qsizetype enoughUnits,
                                QStringList* lines) {
    if (grey.format() != QImage::Format_Grayscale8 || !lines) return false;
    tesseract::TessBaseAPI api;
    if (!startRecognizer(api, fast)) return false;
    // Its notes (the resolution it guessed, and so on) would only clutter standard error.
    api.SetVariable("debug_file", "/dev/null");
    // Light text on a dark background (title bars, terminals, dark themes) needs this pass.
    api.SetVariable("tessedit_do_invert", fast ? "0" : "1");
    api.SetPageSegMode(tesseract::PSM_AUTO);
    api.SetImage(grey.constBits(), grey.width(), grey.height(), 1, int(grey.bytesPerLine()));
    if (api.Recognize(nullptr) != 0) return false;

    std::unique_ptr<tesseract::ResultIterator> line(api.GetIterator());
    if (line && !line->Empty(tesseract::RIL_TEXTLINE)) {
        qsizetype units = 0;
        do {
            std::unique_ptr<char[]> text(line->GetUTF8Text(tesseract::RIL_TEXTLINE));
            if (!text) continue;
            lines->append(QString::fromUtf8(text.get()));
            units += lines->last().trimmed().size();
            // The text is full by now; further lines would only be thrown away.
            if (units >= enoughUnits) break;
        } while (line->Next(tesseract::RIL_TEXTLINE));
    }
    return true;
}
