#include "capture/privacy.h"

#include <random>

#include <gtest/gtest.h>
#include <QRegularExpression>

#include "fake/fake_pasteboard.h"

namespace {

struct SensitiveCase {
    const char* text;
    bool sensitive;
};

const SensitiveCase kSensitiveCases[] = {
    // Bare codes: the whole text, white space around it allowed.
    {"123456\n", true},
    {"  4821  ", true},
    {"12345678", true},
    {"123", false},
    {"123456789", false},
    {"Phòng 1234 tầng 5", false},
    // One-time codes in Vietnamese and English, in any case.
    {"Mã xác minh của bạn là 482913", true},
    {"MÃ XÁC MINH: 4829", true},
    {"mã xác thực 99887766 có hiệu lực 5 phút", true},
    {"Your verification code is 123456", true},
    {"VERIFICATION CODE: 0042", true},
    {"OTP 551234", true},
    {"otp1234", true},
    {"Verification code will arrive at 10:30", false},
    {"mã xác minh sẽ được gửi qua tin nhắn sau ít phút nữa 123456", false},
    {"hotpot 12345", false},
    // Card-like numbers.
    {"4111 1111 1111 1111", true},
    {"Thẻ 4111-1111-1111-1111 hết hạn 12/27", true},
    {"4111111111111111", true},
    {"1234567890123", true},
    {"123456789012", false},
    {"Gọi 0912 345 678 nhé", false},
    // Credentials in an address.
    {"https://admin:hunter2@example.com/db", true},
    {"postgres://user:pa55@localhost:5432/app", true},
    {"https://admin@example.com", false},
    {"https://example.com:8080/a@b", false},
    // Credential assignments.
    {"password = hunter2", true},
    {"PASSWORD: hunter2", true},
    {"\"password\": \"x\"", true},
    {"password", false},
    {"Quên password rồi, làm sao lấy lại?", false},
    {"mypassword: x", false},
    {"api_key=abc", true},
    {"API-KEY: abc", true},
    {"apikey:abc", true},
    {"api key = abc", true},
    {"access token: abc", true},
    {"Access_Token='abc'", true},
    {"accesstoken=abc", true},
    {"client secret: abc", true},
    {"Authorization: Basic dXNlcjpwYXNz", true},
    {"secretary: chị Lan", false},
    {"The API key is on the wiki", false},
    // Bearer credentials.
    {"Bearer abcdefgh", true},
    {"curl -H 'Authorization Bearer\teyJhbGciOi'", true},
    {"Bearer abcdefg", false},
    {"bearers are welcome", false},
    // Private keys.
    {"-----BEGIN RSA PRIVATE KEY-----\nMIIEow", true},
    {"x\n-----BEGIN OPENSSH PRIVATE KEY-----", true},
    {"-----BEGIN PRIVATE KEY-----", true},
    {"-----begin encrypted private key-----", true},
    {"-----BEGIN PUBLIC KEY-----", false},
    {"-----BEGIN RSA\nPRIVATE KEY-----", false},
    // Service tokens, one per family, and the length boundary.
    {"key=AIzaSyA1b2C3d4E5f6G7h8", true},   // Google Cloud
    {"AKIAIOSFODNN7EXAMPLE", true},         // AWS
    {"ASIAY34FZKBOKMUTVV7A", true},         // AWS temporary
    {"OPENAI=sk-proj-AbCdEf123456", true},  // OpenAI
    {"sk-ant-api03-AbCdEf123456", true},    // Anthropic
    {"token hf_AbCdEfGhIjKlMn", true},      // Hugging Face
    {"ghp_AbCdEfGhIjKl1234", true},         // GitHub, five kinds
    {"gho_AbCdEfGhIjKl1234", true},
    {"ghu_AbCdEfGhIjKl1234", true},
    {"ghs_AbCdEfGhIjKl1234", true},
    {"ghr_AbCdEfGhIjKl1234", true},
    {"github_pat_11ABCDEFG0123456789", true},  // GitHub fine-grained
    {"xoxb-AbCdEfGhIjKl", true},               // Slack
    {"xoxp-AbCdEfGhIjKl", true},
    {"xoxa-AbCdEfGhIjKl", true},
    {"xoxr-AbCdEfGhIjKl", true},
    {"xoxs-AbCdEfGhIjKl", true},
    {"sk-abcdefghijkl", true},
    {"sk-abcdefghijk", false},
    {"task-abcdefghijklmnop", false},
    {"ghp_short", false},
    // Ordinary text.
    {"Hẹn gặp lúc 10:30 ngày 12/05/2024 ở quán cà phê", false},
    {"Mã giảm giá SALE2024", false},
    {"https://vnexpress.net/tin-tuc", false},
    {"", false},
};

TEST(LooksSensitive, MatchesTheTable) {
    for (const SensitiveCase& c : kSensitiveCases) {
        EXPECT_EQ(looksSensitive(QString::fromUtf8(c.text)), c.sensitive) << c.text;
    }
}

// The address rule is written for linear matching; it must find exactly what
// the plain form finds.
TEST(LooksSensitive, AddressRuleAgreesWithThePlainForm) {
    const QRegularExpression plain(QStringLiteral("://[^\\s/]+:[^\\s/]+@"));
    const char alphabet[] = {':', '@', '/', ' ', 'a'};
    std::mt19937 random(5);
    std::uniform_int_distribution<int> letter(0, 4);
    std::uniform_int_distribution<int> length(0, 8);
    int matched = 0;
    for (int i = 0; i < 5000; ++i) {
        QString text;
        for (int n = length(random); n > 0; --n) text += QLatin1Char(alphabet[letter(random)]);
        text += QStringLiteral("://");
        for (int n = length(random); n > 0; --n) text += QLatin1Char(alphabet[letter(random)]);
        const bool expected = plain.match(text).hasMatch();
        matched += expected;
        ASSERT_EQ(looksSensitive(text), expected) << text.toStdString();
    }
    EXPECT_GT(matched, 100);
}

TEST(IsExcludedApp, FollowsItsRules) {
    const QStringList excluded = {QStringLiteral("org.gnome.TextEditor")};
    EXPECT_TRUE(isExcludedApp(QString(), excluded));
    EXPECT_TRUE(isExcludedApp(QStringLiteral(""), excluded));
    EXPECT_TRUE(isExcludedApp(QStringLiteral("com.Bitwarden.Desktop"), {}));
    EXPECT_TRUE(isExcludedApp(QStringLiteral("org.KeePassXC.KeePassXC"), {}));
    EXPECT_TRUE(isExcludedApp(QStringLiteral("1Password"), {}));
    EXPECT_TRUE(isExcludedApp(QStringLiteral("org.gnome.TextEditor"), excluded));
    EXPECT_FALSE(isExcludedApp(QStringLiteral("org.gnome.texteditor"), excluded));
    EXPECT_FALSE(isExcludedApp(QStringLiteral("org.gnome.TextEditor"), {}));
    EXPECT_FALSE(isExcludedApp(QStringLiteral("firefox"), excluded));
}

TEST(HasPrivateMarker, FindsMarkersInAnyCase) {
    EXPECT_TRUE(hasPrivateMarker(
        {QStringLiteral("UTF8_STRING"), QStringLiteral("x-kde-passwordManagerHint")}));
    EXPECT_TRUE(hasPrivateMarker({QStringLiteral("org.nspasteboard.ConcealedType")}));
    EXPECT_TRUE(hasPrivateMarker({QStringLiteral("org.nspasteboard.TransientType")}));
    EXPECT_TRUE(hasPrivateMarker({QStringLiteral("com.agilebits.onepassword")}));
    EXPECT_TRUE(hasPrivateMarker({QStringLiteral("org.nspasteboard.AutoGeneratedType")}));
    EXPECT_FALSE(hasPrivateMarker({QStringLiteral("org.nspasteboard.source.private")}));
    EXPECT_TRUE(hasPrivateMarker({QStringLiteral("org.nspasteboard.sourcetype.private")}));
    EXPECT_FALSE(hasPrivateMarker({QStringLiteral("UTF8_STRING"), QStringLiteral("text/plain")}));
    EXPECT_FALSE(hasPrivateMarker({}));
}

// A pasteboard whose overall type list is its first item's, as some platforms
// report it: a marker on a later item shows only in that item's own types.
class FirstItemTypesPasteboard : public FakePasteboard {
  public:
    QStringList types() override {
        const QList<QStringList> all = FakePasteboard::items();
        return all.isEmpty() ? QStringList() : all.first();
    }
};

TEST(HasPrivateContent, FindsAMarkerOnTheSecondItemOnly) {
    FirstItemTypesPasteboard board;
    board.setContent({{{QStringLiteral("public.utf8-plain-text"), "a"}},
                      {{QStringLiteral("public.utf8-plain-text"), "b"},
                       {QStringLiteral("org.nspasteboard.ConcealedType"), ""}}});
    ASSERT_FALSE(hasPrivateMarker(board.types()));
    EXPECT_TRUE(hasPrivateContent(board));

    board.setContent({{{QStringLiteral("public.utf8-plain-text"), "a"}},
                      {{QStringLiteral("public.utf8-plain-text"), "b"}}});
    EXPECT_FALSE(hasPrivateContent(board));
}

TEST(HasPrivateContent, NeverReadsData) {
    FakePasteboard board;
    board.setItem({{QStringLiteral("public.utf8-plain-text"), "a"},
                   {QStringLiteral("x-kde-passwordManagerHint"), "secret"}});
    EXPECT_TRUE(hasPrivateContent(board));
    for (const QString& call : board.calls()) {
        EXPECT_TRUE(call == QLatin1String("types") || call == QLatin1String("items"))
            << call.toStdString();
    }
}

TEST(IsSecureRole, MatchesSecureAndPasswordRoles) {
    EXPECT_FALSE(isSecureRole(QString()));
    EXPECT_TRUE(isSecureRole(QStringLiteral("AXSecureTextField")));
    EXPECT_TRUE(isSecureRole(QStringLiteral("password text")));
    EXPECT_TRUE(isSecureRole(QStringLiteral("PasswordField")));
    EXPECT_FALSE(isSecureRole(QStringLiteral("AXTextField")));
}

}  // namespace
