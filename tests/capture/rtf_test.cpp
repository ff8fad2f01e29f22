// SPDX-License-Identifier: GPL-3.0-or-later
#include "capture/rtf.h"

#include <gtest/gtest.h>

namespace {

// One input and the plain text expected from it. Both strings end at their first zero byte or
// unit, since the test builds its values from bare pointers, so a case cannot hold an embedded
// NUL.
struct RtfCase {
    const char* name;
    const char* rtf;
    const char16_t* text;
};

const RtfCase kCases[] = {
    {"paragraphs and tables skipped",
     "{\\rtf1\\ansi\\ansicpg1252\\cocoartf2709\n{\\fonttbl\\f0\\fswiss\\fcharset0 Helvetica;}\n"
     "{\\colortbl;\\red255\\green255\\blue255;}\n{\\*\\expandedcolortbl;;}\n"
     "\\pard\\f0\\fs24 \\cf0 Hello\\par\nWorld}",
     u"Hello\nWorld"},
    {"control symbols and characters", "{\\rtf1 a\\tab b\\line c\\{d\\}e\\\\f\\~g\\emdash h\\-i}",
     u"a\tb\nc{d}e\\f\u00A0g\u2014hi"},
    {"hex escapes in the default code page", "{\\rtf1 caf\\'e9 \\'93q\\'94}",
     u"café \u201Cq\u201D"},
    {"hex escapes in the declared code page", "{\\rtf1\\ansi\\ansicpg1258 \\'f0\\'e3 ok}",
     u"\u0111\u0103 ok"},
    {"unicode with one replacement", "{\\rtf1 Vi\\u7879?t}", u"Vi\u1EC7t"},
    {"unicode with no replacement", "{\\rtf1\\uc0 Vi\\u7879 t}", u"Vi\u1EC7t"},
    {"unicode replaced by a hex escape", "{\\rtf1 Vi\\u7879\\'3ft}", u"Vi\u1EC7t"},
    {"two replacements", "{\\rtf1\\uc2 \\u7841\\'61\\'62c}", u"\u1EA1c"},
    {"negative values and surrogate pairs", "{\\rtf1 \\u-10179?\\u-8704?!}", u"\U0001F600!"},
    {"replacement ends with the group", "{\\rtf1\\uc3 {\\u7841}b}", u"\u1EA1b"},
    {"uc is per group", "{\\rtf1 {\\uc0 \\u7841}\\u7841?x}", u"\u1EA1\u1EA1x"},
    {"skipped destinations",
     "{\\rtf1{\\*\\generator Riched20;}{\\info{\\title Secret}{\\author An}}"
     "{\\stylesheet{\\s0 Normal;}}{\\pict\\pngblip 89504e47}{\\*\\unknown zzz}Body}",
     u"Body"},
    {"field result without its instruction",
     "{\\rtf1 See {\\field{\\*\\fldinst HYPERLINK \"http://x\"}{\\fldrslt link}}.}", u"See link."},
    {"binary data", "{\\rtf1 a\\bin3 }{xb}", u"ab"},
    {"unbalanced closing braces", "{\\rtf1 a}}}b", u"ab"},
    {"truncated escapes", "{\\rtf1 a\\'4", u"a4"},
    {"huge numbers", "{\\rtf1 a\\u99999999999999999999?b\\uc99999999999 c}", u"abc"},
    {"leading white space", "\r\n {\\rtf1 x}", u"x"},
};

TEST(RtfPlainText, ReadsTheTable) {
    for (const RtfCase& c : kCases) {
        const std::optional<QString> text = rtfPlainText(QByteArray(c.rtf));
        // An empty optional ends the whole table here, before the dereference below; a wrong text
        // only fails its own case and the loop goes on.
        ASSERT_TRUE(text.has_value()) << c.name;
        EXPECT_EQ(*text, QString::fromUtf16(c.text)) << c.name;
    }
}

// Refusal is an empty optional, distinct from an empty text; a signature cut short and empty input
// both count as not RTF.
TEST(RtfPlainText, RefusesWhatIsNotRtf) {
    EXPECT_FALSE(rtfPlainText(QByteArray("hello")).has_value());
    EXPECT_FALSE(rtfPlainText(QByteArray("{\\rt")).has_value());
    EXPECT_FALSE(rtfPlainText(QByteArray()).has_value());
}

TEST(RtfPlainText, KeepsTextOfOrdinaryNesting) {
    const QByteArray rtf = "{\\rtf1 " + QByteArray(100, '{') + "x" + QByteArray(100, '}') + " y}";
    EXPECT_EQ(rtfPlainText(rtf), QStringLiteral("x y"));
}

// Nesting far past any real document neither exhausts the stack nor loses the
// text that follows it.
TEST(RtfPlainText, SurvivesHostileNesting) {
    // The text at the bottom is dropped, yet all 500000 closing braces must still be matched for
    // "b" to count as outer text.
    const QByteArray deep =
        "{\\rtf1 a" + QByteArray(500000, '{') + "deep" + QByteArray(500000, '}') + "b}";
    EXPECT_EQ(rtfPlainText(deep), QStringLiteral("ab"));

    // Input that ends with groups still open yields the text read so far instead of a refusal.
    const QByteArray unclosed = "{\\rtf1 a" + QByteArray(1048576, '{');
    EXPECT_EQ(rtfPlainText(unclosed), QStringLiteral("a"));

    // A skip marker deep inside the overflow must not leak out of it.
    const QByteArray marked =
        "{\\rtf1 " + QByteArray(1000, '{') + "\\*\\fonttbl" + QByteArray(1000, '}') + "visible}";
    EXPECT_EQ(rtfPlainText(marked), QStringLiteral("visible"));
}

}  // namespace
