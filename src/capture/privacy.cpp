// SPDX-License-Identifier: GPL-3.0-or-later
#include "capture/privacy.h"

#include <QRegularExpression>

#include "platform/pasteboard.h"

namespace {

template <size_t N>
bool containsAny(const QString& lowered, const std::array<const char*, N>& needles) {
    for (const char* needle : needles) {
        if (lowered.contains(QLatin1String(needle))) return true;
    }
    return false;
}

// One group of alternatives, matched anywhere in the whole text. No multi-line
// option: ^ and $ stand for the ends of the text, so the bare-code alternative
// only fires when the code is all there is. Card numbers are found apart
// (hasCardNumber), because a card number must also pass the Luhn check.
//
// The address alternative is written so that each "://" is scanned once: the
// first colon after at least one character is the best one to take, and after
// it the first "@" past one more character. It finds a match exactly when
// "://[^\s/]+:[^\s/]+@" does, without that form's quadratic backtracking on a
// long run of colons.
const QString& sensitiveSource() {
    static const QString source = QStringLiteral(
        "(?:"
        // 1. The begin line of a PEM private key of any key type.
        "-----BEGIN [^\\r\\n]*PRIVATE KEY-----"
        // 2. Service tokens: Google Cloud API keys; AWS access key ids; OpenAI,
        // Anthropic and Hugging Face API keys; GitHub tokens and fine-grained
        // personal access tokens; Slack tokens.
        "|\\b(?:AIza|AKIA|ASIA|ABIA|ACCA|sk-proj-|sk-svcacct-|sk-admin-|sk-None-|sk-ant-|hf_"
        "|ghp_|gho_|ghu_|ghs_|ghr_|github_pat_|xoxb-|xoxp-|xoxa-|xoxr-|xoxs-)[A-Za-z0-9_-]{12,}"
        // A bare "sk-" key is one random run of at least 20 characters holding a
        // digit or a capital letter, which a hyphenated name like
        // "sk-learn-contrib-extras" does not. The key starts its run of key
        // characters, so a long run such as "sk-sk-sk-…" is scanned once, not
        // once for every "sk-" in it.
        "|\\b(?<![A-Za-z0-9_-])sk-(?=[A-Za-z0-9_-]*(?-i:[0-9A-Z]))[A-Za-z0-9_-]{20,}"
        // 3. Credential assignments, in English and Vietnamese.
        "|\\b(?:api[_ -]?key|password|access[_ -]?token|secret|authorization"
        "|m(?:ật|at)[_ -]?kh(?:ẩu|au))['\"]?\\s*[:=]"
        // A Vietnamese password named more closely ("mật khẩu wifi:", "mật khẩu của bạn
        // là ..."): up to four words within the sentence, then ":", "=" or "là". After "là",
        // an ordinary sentence goes on with a word ("mật khẩu là một chuỗi ký tự"), so only
        // a value of four or more characters holding a digit, a symbol or a capital inside
        // a word counts.
        "|\\bm(?:ật|at)[_ -]?kh(?:ẩu|au)(?:[ \\t]++[^\\s.,;!?:=]++){0,4}"
        "(?:[ \\t]*+['\"]?[ \\t]*+[:=]"
        "|[ \\t]++là[ \\t]++(?=\\S{4})(?=\\S*?(?:\\d|[!@#$%^&*_+=~/\\\\-]|(?-i:\\p{Ll}\\p{Lu}))))"
        // 4. Bearer credentials.
        "|\\bbearer\\s+\\S{8,}"
        // 5. One-time codes, in English and Vietnamese (the names banks and services give
        // them, with or without the diacritics their text messages often drop). Up to 24
        // other characters may come first, enough for "Mã OTP của Quý khách là 123456";
        // the digits may come in groups ("482 913").
        "|\\b(?:otp|verification code|m[ãa] (?:x[áa]c (?:minh|th[ựu]c|nh[ậa]n)|b[ảa]o m[ậa]t"
        "|k[íi]ch ho[ạa]t|[đd][ăa]ng nh[ậa]p))\\D{0,24}\\d(?:[ -]?\\d){3,7}"
        // 6. A bare code.
        "|^\\s*\\d{4,8}\\s*$"
        // 7. A user name and password in an address.
        "|://[^\\s/][^\\s/:]*+:[^\\s/][^\\s/@]*+@"
        ")");
    return source;
}

const QRegularExpression& sensitivePattern() {
    static const QRegularExpression pattern = [] {
        QRegularExpression compiled(sensitiveSource(),
                                    QRegularExpression::CaseInsensitiveOption |
                                        QRegularExpression::UseUnicodePropertiesOption);
        compiled.optimize();
        return compiled;
    }();
    return pattern;
}

// A letter, digit, mark or underscore: what the pattern's \b takes for part of a word.
// A character that starts a new piece of text for composition: a starter that
// never joins the character before it (not a mark, not a Hangul vowel or final
// consonant, and not the second half of a surrogate pair).
bool startsPiece(const QString& text, qsizetype i) {
    const QChar c = text.at(i);
    if (c.isLowSurrogate()) return false;
    const char32_t code = c.isHighSurrogate() && i + 1 < text.size()
                              ? QChar::surrogateToUcs4(c, text.at(i + 1))
                              : char32_t(c.unicode());
    return QChar::combiningClass(code) == 0 && !QChar::isMark(code) &&
           !(code >= 0x1160 && code <= 0x11FF);
}

// The composed form (NFC) of the text, normalized piece by piece. The toolkit's
// composition takes time that grows with the square of the length of what it is
// given when marks follow starters; cut at starters into pieces of about
// kPiece units, the whole takes linear time. As in the stream-safe text format,
// a run of more than 30 combining marks is cut after the 30th, so a run of
// marks in mixed classes cannot take quadratic time to order either; such text
// is never a real word.
QString composedForm(const QString& text) {
    constexpr qsizetype kPiece = 64;
    constexpr qsizetype kMaxMarks = 30;
    const qsizetype n = text.size();
    QString out;
    out.reserve(n);
    qsizetype start = 0;
    qsizetype marks = 0;
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text.at(i);
        if (!c.isLowSurrogate()) marks = c.combiningClass() != 0 ? marks + 1 : 0;
        const bool cut = i > start && !c.isLowSurrogate() &&
                         ((i - start >= kPiece && startsPiece(text, i)) || marks > kMaxMarks ||
                          i - start >= 4 * kPiece);
        if (cut) {
            out += QStringView(text)
                       .mid(start, i - start)
                       .toString()
                       .normalized(QString::NormalizationForm_C);
            start = i;
            if (marks > kMaxMarks) marks = 1;
        }
    }
    out += QStringView(text).mid(start).toString().normalized(QString::NormalizationForm_C);
    return out;
}

bool isWordUnit(QChar c) {
    return c.isLetterOrNumber() || c.isMark() || c == u'_';
}

bool isCardSeparator(QChar c) {
    return c == u' ' || c == u'-';
}

// The Luhn check every card number passes: from the right, every second digit
// doubled (its digits summed), the total a multiple of ten.
bool passesLuhn(const int* digits, qsizetype count) {
    int total = 0;
    for (qsizetype i = 0; i < count; ++i) {
        int digit = digits[count - 1 - i];
        if (i % 2 == 1) {
            digit *= 2;
            if (digit > 9) digit -= 9;
        }
        total += digit;
    }
    return total % 10 == 0;
}

constexpr qsizetype kCardMinDigits = 13;
constexpr qsizetype kCardMaxDigits = 19;

// True when the text holds 13 to 19 digits, each but the last optionally
// followed by one space or hyphen, standing alone as a word at both ends and
// passing the Luhn check. Every such stretch of a longer run of digits is
// tried, so a card number followed by its expiry ("4111 1111 1111 1111 12")
// is still found.
bool hasCardNumber(const QString& text) {
    const qsizetype n = text.size();
    QList<int> digits;
    QList<bool> startsWord;
    QList<bool> endsWord;
    qsizetype i = 0;
    while (i < n) {
        if (!text[i].isDigit()) {
            ++i;
            continue;
        }
        digits.clear();
        startsWord.clear();
        endsWord.clear();
        for (;;) {
            digits.append(text[i].digitValue());
            startsWord.append(i == 0 || !isWordUnit(text[i - 1]));
            endsWord.append(i + 1 == n || !isWordUnit(text[i + 1]));
            ++i;
            if (i < n && text[i].isDigit()) continue;
            if (i + 1 < n && isCardSeparator(text[i]) && text[i + 1].isDigit()) {
                ++i;
                continue;
            }
            break;
        }
        for (qsizetype first = 0; first < digits.size(); ++first) {
            if (!startsWord[first]) continue;
            for (qsizetype count = kCardMinDigits;
                 count <= kCardMaxDigits && first + count <= digits.size(); ++count) {
                if (endsWord[first + count - 1] && passesLuhn(digits.constData() + first, count))
                    return true;
            }
        }
    }
    return false;
}

}  // namespace

bool isExcludedApp(const QString& bundleId, const QStringList& excluded) {
    if (bundleId.isEmpty()) return true;
    if (containsAny(bundleId.toLower(), passwordManagerIDs)) return true;
    return excluded.contains(bundleId, Qt::CaseSensitive);
}

bool hasPrivateMarker(const QStringList& types) {
    for (const QString& type : types) {
        if (containsAny(type.toLower(), privateTypeMarkers)) return true;
    }
    return false;
}

bool hasPrivateContent(Pasteboard& pasteboard) {
    if (hasPrivateMarker(pasteboard.types())) return true;
    const QList<QStringList> items = pasteboard.items();
    for (const QStringList& itemTypes : items) {
        if (hasPrivateMarker(itemTypes)) return true;
    }
    return false;
}

bool isSecureRole(const QString& role) {
    const QString lowered = role.toLower();
    return lowered.contains(QLatin1String("secure")) || lowered.contains(QLatin1String("password"));
}

QString withLoneSurrogatesReplaced(const QString& text) {
    QString out = text;
    const qsizetype n = out.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = out.at(i);
        if (c.isHighSurrogate() && i + 1 < n && out.at(i + 1).isLowSurrogate()) {
            ++i;
        } else if (c.isSurrogate()) {
            out[i] = QChar(QChar::ReplacementCharacter);
        }
    }
    return out;
}

bool countsAsSensitive(const QRegularExpressionMatch& match) {
    return !match.isValid() || match.hasMatch();
}

bool looksSensitive(const QString& text) {
    // Composed form, so a decomposed "mã xác minh" reads like the composed one.
    const QString subject = composedForm(withLoneSurrogatesReplaced(text));
    return countsAsSensitive(sensitivePattern().match(subject)) || hasCardNumber(subject);
}
