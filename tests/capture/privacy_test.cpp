// SPDX-License-Identifier: GPL-3.0-or-later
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
    {"Mã xác nhận: 482913", true},
    {"Mã bảo mật: 482 913", true},
    {"Mã kích hoạt của bạn là 5521-9034", true},
    {"Mã đăng nhập 4829", true},
    {"Ma xac nhan cua ban la 482913", true},  // without diacritics, as banks send them
    {"Ma bao mat: 482913", true},
    {"Mã OTP của Quý khách là 123456", true},
    {"Mã xác nhận đã được gửi đến số điện thoại 0912", false},
    {"mã bưu chính 700000 của quận 1", false},
    {"Mã bảo mật gồm 3 chữ số ở mặt sau thẻ", false},
    {"mã xác minh sẽ được gửi qua tin nhắn sau ít phút nữa 123456", false},
    {"hotpot 12345", false},
    // Card-like numbers.
    {"4111 1111 1111 1111", true},
    {"Thẻ 4111-1111-1111-1111 hết hạn 12/27", true},
    {"4111111111111111", true},
    {"4222222222222", true},    // 13 digits
    {"378282246310005", true},  // 15 digits
    {"6011-1111-1111-1117", true},
    {"4111 1111 1111 1111 12/27", true},  // the card before its expiry
    {"4111111111111112", false},          // fails the Luhn check
    {"1234567890123", false},
    {"1700000000000", false},  // a timestamp in milliseconds
    {"{\"ts\":1700000000000,\"level\":\"info\"}", false},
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
    {"mật khẩu: hunter2", true},
    {"Mật khẩu = hunter2", true},
    {"MẬT KHẨU: x", true},
    {"\"mat_khau\": \"x\"", true},
    {"mat khau=x", true},
    {"Wi-Fi nhà mình, matkhau: 12345678", true},
    {"Vui lòng đổi mật khẩu định kỳ", false},
    {"Mật khẩu Wi-Fi dán ở quầy", false},
    // A Vietnamese password named in a few more words, then ":", "=" or "là" and a value.
    {"Mật khẩu wifi: 88889999xyz", true},
    {"mật khẩu wifi: NhaTro2024!", true},
    {"mật khẩu của bạn là Hoa-Sen-7", true},
    {"Mat khau wifi nha minh = hoasen", true},
    {"Mật khẩu email công ty mới: x", true},  // four words
    {"MẬT KHẨU LÀ 123456", true},
    {"mật khẩu mới là HoaSen", true},
    {"Mật khẩu email công ty mới nhất: x", false},   // five words
    {"Đổi mật khẩu xong. Lưu ý: đăng xuất", false},  // the sentence ended
    {"Mật khẩu, tài khoản: xem sổ tay", false},
    {"Mật khẩu là gì?", false},
    {"Mật khẩu là một chuỗi ký tự bí mật", false},
    {"mật khẩu của bạn là 12 ký tự", false},
    {"Mật khẩu phải đủ mạnh là điều quan trọng", false},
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
    {"sk-4fJ9aLq0ZxV8mN2bC7dE1gH6iK3lP5oR9sT0uW8yX2zA4bQ1", true},  // OpenAI, first form
    {"sk-1f0c6a2b9e8d4c7b3a5f6e9d0c1b2a3f", true},                  // 32 hex digits
    {"sk-svcacct-AbCdEfGh_ij-KL", true},
    {"sk-admin-AbCdEfGh_ij-KL", true},
    {"sk-a1cdefghijklmnopqrst", true},  // 20 characters after the prefix
    {"sk-a1cdefghijklmnopqrs", false},  // 19
    {"pip install sk-learn-contrib-extras", false},
    {"sk-abcdefghijklmnopqrstuvwxyz", false},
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

// Neither an unpaired surrogate anywhere in the text nor the decomposed spelling
// of the same words changes the verdict.
TEST(LooksSensitive, SameVerdictWithLoneSurrogatesAndInDecomposedForm) {
    const QChar high(0xD83D);
    const QChar low(0xDE00);
    for (const SensitiveCase& c : kSensitiveCases) {
        const QString text = QString::fromUtf8(c.text);
        // The bare code is the whole text: an added unit makes it another text.
        if (QRegularExpression(QStringLiteral("^\\s*\\d{4,8}\\s*$")).match(text).hasMatch())
            continue;
        const QString variants[] = {text + u' ' + high, low + QStringLiteral(" ") + text,
                                    text.normalized(QString::NormalizationForm_D)};
        for (const QString& variant : variants) {
            EXPECT_EQ(looksSensitive(variant), c.sensitive) << c.text;
        }
    }
}

// Long decomposed text is composed in pieces; a keyword anywhere in it, across
// any piece boundary, is still found in its composed form.
TEST(LooksSensitive, FindsDecomposedKeywordsAnywhereInLongText) {
    const QString words = QString::fromUtf8("Chúng tôi đã gửi thư cho bạn. ");
    const QString code = QString::fromUtf8("mã xác minh của bạn: 482913");
    for (int repeat : {0, 1, 2, 3, 5, 9, 40}) {
        const QString text =
            (words.repeated(repeat) + code).normalized(QString::NormalizationForm_D);
        EXPECT_TRUE(looksSensitive(text)) << repeat;
        EXPECT_FALSE(
            looksSensitive(words.repeated(repeat + 1).normalized(QString::NormalizationForm_D)))
            << repeat;
    }
}

TEST(LooksSensitive, ASearchThatCannotRunCountsAsSensitive) {
    const QRegularExpression any(QStringLiteral("x"));
    const QRegularExpressionMatch refused = any.match(QString(QChar(0xD800)) + u'x');
    EXPECT_FALSE(refused.isValid());
    EXPECT_TRUE(countsAsSensitive(refused));
    EXPECT_TRUE(countsAsSensitive(any.match(QStringLiteral("x"))));
    EXPECT_FALSE(countsAsSensitive(any.match(QStringLiteral("y"))));
}

TEST(WithLoneSurrogatesReplaced, KeepsPairsAndReplacesTheRest) {
    const QString pair = QString::fromUtf8("\xF0\x9F\x98\x80");
    const QChar high(0xD83D);
    const QChar low(0xDE00);
    const QChar fffd(0xFFFD);
    EXPECT_EQ(withLoneSurrogatesReplaced(QStringLiteral("a") + pair + high),
              QStringLiteral("a") + pair + fffd);
    EXPECT_EQ(withLoneSurrogatesReplaced(QString(low) + high + high + pair),
              QString(fffd) + fffd + fffd + pair);
    EXPECT_EQ(withLoneSurrogatesReplaced(QStringLiteral("Việt")), QStringLiteral("Việt"));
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

// What the desktop reports for the password managers Linux users run: the GTK application
// id, the desktop file's name or the lower-cased window class.
TEST(IsExcludedApp, KnowsTheLinuxPasswordManagers) {
    const char* identifiers[] = {
        "org.keepassxc.KeePassXC",         // KeePassXC with its desktop file
        "keepassxc",                       // and without
        "keepass2",                        // KeePass 2
        "org.gnome.World.Secrets",         // GNOME Secrets
        "org.gnome.PasswordSafe",          // its former name
        "org.gnome.seahorse.Application",  // Passwords and Keys
        "seahorse",
        "org.kde.kwalletmanager5",  // KWalletManager
        "org.kde.kwalletmanager",
        "com.bitwarden.desktop",  // Bitwarden
        "bitwarden",
        "1password",  // 1Password
        "qtpass",     // QtPass
        "org.qtpass.QtPass",
        "enpass",       // Enpass
        "proton-pass",  // Proton Pass
        "me.proton.Pass",
        "keeweb",                          // KeeWeb
        "buttercup",                       // Buttercup
        "nordpass",                        // NordPass
        "com.belmoussaoui.Authenticator",  // GNOME Authenticator
        "org.kde.keysmith",                // Keysmith
        // The macOS ones stay.
        "com.agilebits.onepassword7",
        "com.apple.keychainaccess",
        "com.apple.Passwords",
        "com.lastpass.LastPass",
        "com.dashlane.dashlanephonefinal",
    };
    for (const char* id : identifiers) {
        EXPECT_TRUE(isExcludedApp(QString::fromLatin1(id), {})) << id;
    }
    const char* ordinary[] = {"org.gnome.TextEditor", "debian-xterm", "firefox-esr",
                              "org.kde.dolphin", "passport-photo"};
    for (const char* id : ordinary) {
        EXPECT_FALSE(isExcludedApp(QString::fromLatin1(id), {})) << id;
    }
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
