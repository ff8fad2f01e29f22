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

// One group of eight alternatives, matched anywhere in the whole text. No
// multi-line option: ^ and $ stand for the ends of the text, so the bare-code
// alternative only fires when the code is all there is.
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
        "|\\b(?:AIza|AKIA|ASIA|ABIA|ACCA|sk-proj-|sk-ant-|sk-|hf_|ghp_|gho_|ghu_|ghs_|ghr_"
        "|github_pat_|xoxb-|xoxp-|xoxa-|xoxr-|xoxs-)[A-Za-z0-9_-]{12,}"
        // 3. Credential assignments.
        "|\\b(?:api[_ -]?key|password|access[_ -]?token|secret|authorization)['\"]?\\s*[:=]"
        // 4. Bearer credentials.
        "|\\bbearer\\s+\\S{8,}"
        // 5. One-time codes, in English and Vietnamese.
        "|\\b(?:otp|verification code|mã xác minh|mã xác thực)\\D{0,16}\\d{4,8}"
        // 6. A bare code.
        "|^\\s*\\d{4,8}\\s*$"
        // 7. Card-like numbers, digits optionally separated by a space or hyphen.
        "|\\b(?:\\d[ -]?){13,19}\\b"
        // 8. A user name and password in an address.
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

bool looksSensitive(const QString& text) {
    return sensitivePattern().match(text).hasMatch();
}
