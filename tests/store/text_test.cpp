// SPDX-License-Identifier: GPL-3.0-or-later
#include "store/text.h"

#include <gtest/gtest.h>

namespace {

// Covers a limit above, at and below the length, and zero. QString's == treats null and empty as
// equal, so the zero case does not settle which of the two clipText returns.
TEST(ClipText, KeepsShortTextAndCutsLongTextAtTheLimit) {
    const QString plain = QString(250, u'a');
    EXPECT_EQ(clipText(plain, 300), plain);
    EXPECT_EQ(clipText(plain, 250), plain);
    EXPECT_EQ(clipText(plain, 200), QString(200, u'a'));
    EXPECT_EQ(clipText(plain, 0), QString());
}

TEST(ClipText, NeverSplitsAComposedCharacter) {
    // Limits and sizes count UTF-16 units, not characters: face takes 2, marked takes 3 and family
    // takes 8 (three pairs and two joiners).
    const QString face = QString::fromUtf8("\xF0\x9F\x98\x80");     // U+1F600, a surrogate pair
    const QString marked = QString::fromUtf8("e\xCC\x82\xCC\xA3");  // e + circumflex + dot below
    const QString family = QString::fromUtf8(                       // man ZWJ woman ZWJ girl
        "\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x91\xA7");
    struct Case {
        const char* name;
        QString text;
        qsizetype limit;
        QString expected;
    };
    // With 199 units before it, face sits at 199 and 200, so a limit of 200 falls between its
    // halves and the whole pair is kept. base.left(198) moves the same text one unit back: a pair
    // then ends exactly at 200, and marked is cut between its two marks. In the emoji case the
    // limit of 3 falls inside the first pair, yet all 10 units stay.
    const QString base = QString(199, u'x');
    const Case cases[] = {
        {"pair across 200/201", base + face + QStringLiteral("tail"), 200, base + face},
        {"pair ending at the limit", base.left(198) + face + QStringLiteral("tail"), 200,
         base.left(198) + face},
        {"marks after the limit", base + marked + QStringLiteral("z"), 200, base + marked},
        {"cut inside the marks", base.left(198) + marked + QStringLiteral("z"), 200,
         base.left(198) + marked},
        {"emoji sequence", QStringLiteral("ab") + family + QStringLiteral("c"), 3,
         QStringLiteral("ab") + family},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(clipText(c.text, c.limit), c.expected) << c.name;
    }
    EXPECT_EQ(clipText(base + face + QStringLiteral("tail"), 200).size(), 201);
}

TEST(ClipText, KeepsAComposedCharacterOnlyUpToTheOverrun) {
    // Far more marks than a real letter carries, so that keeping the whole cluster would defeat
    // the limit. The overrun allowance has to stop it.
    const QString marks = QString(5000, QChar(0x0301));
    const QString tremolo = QString::fromUtf8("\xF0\x9D\x85\xA7");  // U+1D167, a combining mark
    struct Case {
        const char* name;
        QString text;
        qsizetype expected;
    };
    // In the second case 199 units come before the marks, so each pair starts at an odd index. The
    // cap, 200 + kMaxClusterOverrun, then falls inside a pair as long as that constant is even,
    // and the cut steps back one unit rather than keep half. An odd constant would need another
    // expected size.
    const Case cases[] = {
        {"letter under 5000 marks", QString(199, u'x') + u'a' + marks, 200 + kMaxClusterOverrun},
        {"marks outside the basic plane, the overrun inside a pair",
         QString(198, u'x') + u'a' + tremolo.repeated(1000), 200 + kMaxClusterOverrun - 1},
    };
    for (const Case& c : cases) {
        const QString cut = clipText(c.text, 200);
        EXPECT_EQ(cut.size(), c.expected) << c.name;
        EXPECT_TRUE(c.text.startsWith(cut)) << c.name;
        EXPECT_FALSE(cut.back().isHighSurrogate()) << c.name;
    }
}

TEST(SearchKey, FoldsCaseDiacriticsAndDStroke) {
    struct Case {
        const char* text;
        const char* key;
    };
    // đ has no Unicode decomposition, so stripping marks alone would leave it in the key. Quotes,
    // % and dashes pass through unchanged: the key is folded, not escaped for SQL.
    const Case cases[] = {
        {"ĐƯỜNG Phố", "duong pho"},
        {"Lịch phát hành", "lich phat hanh"},
        {"Ghi chú 12 · Lịch phát", "ghi chu 12 · lich phat"},
        {"HELLO World", "hello world"},
        {"đ Đ d", "d d d"},
        {"Tiếng Việt có dấu: ệ ư ơ ă â ê ô", "tieng viet co dau: e u o a a e o"},
        {"ÅNGSTRÖM Crème Brûlée", "angstrom creme brulee"},
        {"100% ' OR 1=1 --", "100% ' or 1=1 --"},
        {"", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(searchKey(QString::fromUtf8(c.text)), QString::fromUtf8(c.key)) << c.text;
    }
    // A composed and a decomposed spelling fold to the same key.
    EXPECT_EQ(searchKey(QString::fromUtf8("Vie\xCC\xA3\xCC\x82t")), QStringLiteral("viet"));
    // Usable as SQL text even when empty.
    EXPECT_FALSE(searchKey(QString()).isNull());
}

// GoogleTest builds a new fixture for each test, so no test sees another's database.
class Statements : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_EQ(sqlite3_open(":memory:", &db), SQLITE_OK); }
    // sqlite3_close refuses with SQLITE_BUSY while a statement is open, which is why the tests
    // finalize theirs first.
    void TearDown() override { sqlite3_close(db); }
    sqlite3* db = nullptr;
};

TEST_F(Statements, BindAndReadTextAsPlainData) {
    // The empty literal is not a null QString, so it must arrive as text. The strings with U+0000
    // at the start and in the middle come back whole only if both binding and reading go by length
    // instead of stopping at a terminator.
    const QString texts[] = {
        QStringLiteral("it's \"quoted\""),
        QStringLiteral("x'); DROP TABLE t; --"),
        QString::fromUtf8("Tiếng Việt 😀 e\xCC\x82"),
        QStringLiteral(""),
        QString(QChar(0)) + QStringLiteral("sau số không"),
        QStringLiteral("giữa") + QChar(0) + QStringLiteral("hai"),
    };
    for (const QString& text : texts) {
        sqlite3_stmt* stmt = nullptr;
        // ?1 appears twice but is one parameter, bound once. typeof shows the storage class SQLite
        // received, which the text read back could not tell apart for an empty string and NULL.
        ASSERT_EQ(sqlite3_prepare_v2(db, "SELECT ?1, typeof(?1)", -1, &stmt, nullptr), SQLITE_OK);
        EXPECT_EQ(bindText(stmt, 1, text), SQLITE_OK);
        ASSERT_EQ(sqlite3_step(stmt), SQLITE_ROW);
        EXPECT_EQ(columnString(stmt, 0), text);
        EXPECT_EQ(columnString(stmt, 1), QStringLiteral("text")) << text.toStdString();
        sqlite3_finalize(stmt);
    }
}

TEST_F(Statements, NullStringBindsNullAndReadsEmpty) {
    sqlite3_stmt* stmt = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db, "SELECT ?1, typeof(?1)", -1, &stmt, nullptr), SQLITE_OK);
    // A null QString becomes SQL NULL, unlike the empty literal in the test above. Reading it back
    // is only required to give something empty.
    EXPECT_EQ(bindText(stmt, 1, QString()), SQLITE_OK);
    ASSERT_EQ(sqlite3_step(stmt), SQLITE_ROW);
    EXPECT_TRUE(columnString(stmt, 0).isEmpty());
    EXPECT_EQ(columnString(stmt, 1), QStringLiteral("null"));
    sqlite3_finalize(stmt);
}

TEST_F(Statements, BindOutOfRangeReportsSqliteStatus) {
    sqlite3_stmt* stmt = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db, "SELECT ?1", -1, &stmt, nullptr), SQLITE_OK);
    // The statement has a single parameter, so index 2 is out of range, and bindText has to hand
    // SQLite's own status back to its caller.
    EXPECT_EQ(bindText(stmt, 2, QStringLiteral("x")), SQLITE_RANGE);
    sqlite3_finalize(stmt);
}

}  // namespace
