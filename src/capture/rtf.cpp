// SPDX-License-Identifier: GPL-3.0-or-later
#include "capture/rtf.h"

#include <algorithm>
#include <string_view>
#include <vector>

#include <QStringDecoder>

namespace {

// Deeper groups are still counted, so braces stay balanced, but their content
// is dropped.
constexpr size_t kMaxDepth = 256;

// Destinations whose text is not part of the document body.
// (List text, the fallback rendering of bullets and numbers, is kept.)
constexpr std::string_view kSkippedDestinations[] = {"fonttbl",
                                                     "colortbl",
                                                     "stylesheet",
                                                     "info",
                                                     "pict",
                                                     "object",
                                                     "objdata",
                                                     "themedata",
                                                     "colorschememapping",
                                                     "latentstyles",
                                                     "datastore",
                                                     "xmlnstbl",
                                                     "listtable",
                                                     "listoverridetable",
                                                     "rsidtbl",
                                                     "generator",
                                                     "filetbl",
                                                     "revtbl",
                                                     "header",
                                                     "headerl",
                                                     "headerr",
                                                     "headerf",
                                                     "footer",
                                                     "footerl",
                                                     "footerr",
                                                     "footerf",
                                                     "footnote",
                                                     "shppict",
                                                     "nonshppict",
                                                     "fldinst",
                                                     "bkmkstart",
                                                     "bkmkend",
                                                     "pgdsctbl"};

bool isSkippedDestination(std::string_view word) {
    return std::find(std::begin(kSkippedDestinations), std::end(kSkippedDestinations), word) !=
           std::end(kSkippedDestinations);
}

// Single characters that some control words stand for.
char16_t wordCharacter(std::string_view word) {
    if (word == "par" || word == "line" || word == "sect" || word == "page" || word == "row")
        return u'\n';
    if (word == "tab" || word == "cell") return u'\t';
    if (word == "emdash") return u'\u2014';
    if (word == "endash") return u'\u2013';
    if (word == "bullet") return u'\u2022';
    if (word == "lquote") return u'\u2018';
    if (word == "rquote") return u'\u2019';
    if (word == "ldblquote") return u'\u201C';
    if (word == "rdblquote") return u'\u201D';
    if (word == "emspace") return u'\u2003';
    if (word == "enspace") return u'\u2002';
    if (word == "qmspace") return u'\u2005';
    return 0;
}

QByteArray codePageName(int codePage) {
    switch (codePage) {
        case 65001:
            return "UTF-8";
        case 932:
            return "Shift_JIS";
        case 936:
            return "GBK";
        case 949:
            return "EUC-KR";
        case 950:
            return "Big5";
        case 10000:
            return "macintosh";
        default:
            return "windows-" + QByteArray::number(codePage);
    }
}

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

bool isLetter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

struct GroupState {
    bool skip = false;
    int unicodeSkip = 1;  // \ucN: replacement characters that follow each \uN
};

class Reader {
  public:
    explicit Reader(std::string_view in) : in(in) {}

    QString read() {
        while (pos < in.size()) {
            const char c = in[pos++];
            if (c == '{') {
                openGroup();
            } else if (c == '}') {
                closeGroup();
            } else if (c == '\\') {
                controlSequence();
            } else if (c == '\r' || c == '\n') {
                // Line breaks in the source are not text.
            } else {
                plainByte(c);
            }
        }
        flush();
        return out;
    }

  private:
    bool skipping() const { return overflow > 0 || state.skip; }

    void openGroup() {
        pendingSkip = 0;
        if (overflow > 0 || stack.size() >= kMaxDepth) {
            ++overflow;
            return;
        }
        stack.push_back(state);
    }

    void closeGroup() {
        pendingSkip = 0;
        if (overflow > 0) {
            --overflow;
            return;
        }
        if (stack.empty()) return;  // an unmatched brace
        flush();
        state = stack.back();
        stack.pop_back();
    }

    // Consumes one character of the replacement text that follows \uN;
    // true when it was consumed that way.
    bool consumeReplacement() {
        if (pendingSkip == 0) return false;
        --pendingSkip;
        return true;
    }

    void plainByte(char c) {
        if (skipping() || consumeReplacement()) return;
        bytes.append(c);
    }

    void appendUnit(char16_t unit) {
        flush();
        out.append(QChar(unit));
    }

    void flush() {
        if (bytes.isEmpty()) return;
        if (!decoder.isValid()) {
            decoder =
                QStringDecoder(codePageName(codePage).constData(), QStringDecoder::Flag::Stateless);
            if (!decoder.isValid())
                decoder = QStringDecoder("windows-1252", QStringDecoder::Flag::Stateless);
        }
        out.append(decoder.decode(bytes));
        bytes.clear();
    }

    void controlSequence() {
        if (pos >= in.size()) return;
        const char c = in[pos];
        if (!isLetter(c)) {
            ++pos;
            controlSymbol(c);
            return;
        }
        const size_t start = pos;
        while (pos < in.size() && isLetter(in[pos])) ++pos;
        const std::string_view word = in.substr(start, pos - start);
        bool hasNumber = false;
        bool negative = false;
        long long number = 0;
        if (pos < in.size() && in[pos] == '-' && pos + 1 < in.size() && isDigit(in[pos + 1])) {
            negative = true;
            ++pos;
        }
        while (pos < in.size() && isDigit(in[pos])) {
            hasNumber = true;
            number = std::min<long long>(number * 10 + (in[pos] - '0'), 1LL << 40);
            ++pos;
        }
        if (negative) number = -number;
        if (pos < in.size() && in[pos] == ' ') ++pos;  // the delimiter belongs to the word
        controlWord(word, hasNumber, number);
    }

    void controlSymbol(char c) {
        switch (c) {
            case '\'': {
                int value = -1;
                if (pos + 1 < in.size()) {
                    const int high = hexValue(in[pos]);
                    const int low = hexValue(in[pos + 1]);
                    if (high >= 0 && low >= 0) value = high * 16 + low;
                }
                if (value < 0) return;
                pos += 2;
                if (skipping() || consumeReplacement()) return;
                bytes.append(char(value));
                return;
            }
            case '*':
                state.skip = true;
                return;
            case '\\':
            case '{':
            case '}':
                plainByte(c);
                return;
            case '\r':
            case '\n':
                literal(u'\n');
                return;
            case '~':
                literal(u'\u00A0');
                return;
            case '_':
                literal(u'\u2011');
                return;
            case '-':  // an optional hyphen is not text
            default:
                if (!skipping()) consumeReplacement();
                return;
        }
    }

    void literal(char16_t unit) {
        if (skipping() || consumeReplacement()) return;
        appendUnit(unit);
    }

    void controlWord(std::string_view word, bool hasNumber, long long number) {
        if (word == "bin") {
            // Binary data: skipped whatever the group, never read as text.
            const size_t length = hasNumber && number > 0 ? size_t(number) : 0;
            pos += std::min(length, in.size() - pos);
            return;
        }
        if (overflow > 0) return;
        if (isSkippedDestination(word)) {
            state.skip = true;
            return;
        }
        if (word == "ansicpg" && hasNumber) {
            flush();
            codePage = int(number);
            decoder = QStringDecoder();
            return;
        }
        if (word == "uc" && hasNumber) {
            state.unicodeSkip = int(std::clamp<long long>(number, 0, 16));
            return;
        }
        if (state.skip) return;
        if (word == "u" && hasNumber) {
            long long value = number < 0 ? number + 65536 : number;
            if (value > 0 && value <= 0xFFFF) appendUnit(char16_t(value));
            pendingSkip = state.unicodeSkip;
            return;
        }
        if (const char16_t unit = wordCharacter(word)) {
            literal(unit);
            return;
        }
        consumeReplacement();
    }

    std::string_view in;
    size_t pos = 0;
    QString out;
    QByteArray bytes;  // text bytes in the code page, decoded on the next flush
    std::vector<GroupState> stack;
    GroupState state;
    size_t overflow = 0;  // groups open beyond kMaxDepth
    int pendingSkip = 0;  // replacement characters still to drop after \uN
    int codePage = 1252;
    QStringDecoder decoder;  // for codePage, made on first use
};

}  // namespace

std::optional<QString> rtfPlainText(const QByteArray& rtf) {
    const std::string_view in(rtf.constData(), size_t(rtf.size()));
    const size_t start = in.find_first_not_of(" \t\r\n");
    if (start == std::string_view::npos || in.substr(start, 5) != "{\\rtf") return std::nullopt;
    return Reader(in.substr(start)).read();
}
