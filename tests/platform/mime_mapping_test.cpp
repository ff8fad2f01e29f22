// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <QMimeData>
#include <memory>

#include "platform/pasteboard_text.h"
#include "platform/mime_mapping.h"

namespace {

// Checks the translation between pasteboard types and the target names and byte formats used on
// Linux. Reading goes from a type to the targets worth asking for, from an owner's targets to the
// types offered, and from a target's raw bytes to the type's own form. Writing goes the other way
// and builds a QMimeData from an item or a list of files. Input that cannot be converted is
// refused with an empty result or a null pointer.
TEST(MimeMapping, ReadTargetsInPreferenceOrder) {
    struct Case {
        const char* type;
        QStringList targets;
    } cases[] = {
        {NSPasteboardTypeString, {"UTF8_STRING", "text/plain;charset=utf-8", "text/plain"}},
        {kPlainText, {"STRING"}},
        {kPublicMarkdown, {"text/markdown", "text/x-markdown"}},
        {kTextMarkdown, {"text/markdown", "text/x-markdown"}},
        {NSPasteboardTypeRTF, {"text/rtf", "application/rtf"}},
        {NSPasteboardTypeURL, {"text/x-moz-url", "_NETSCAPE_URL"}},
        {NSPasteboardTypeFileURL, {"text/uri-list", "x-special/gnome-copied-files"}},
        {NSPasteboardTypePNG, {"image/png"}},
        {kHeic, {"image/heic", "image/heif"}},
        {"x-kde-passwordManagerHint", {"x-kde-passwordManagerHint"}},
    };
    for (const Case& c : cases) EXPECT_EQ(readTargetsFor(c.type), c.targets) << c.type;
}

TEST(MimeMapping, TypesFollowTheOwnersOrderAndPassForeignNamesThrough) {
    const QStringList chromium{
        "TIMESTAMP",     "TARGETS",  "MULTIPLE", "SAVE_TARGETS", "image/png",
        "UTF8_STRING",   "STRING",   "TEXT",     "text/plain",   "x-kde-passwordManagerHint",
        "text/markdown", "text/html"};
    // Protocol targets such as TIMESTAMP and MULTIPLE yield nothing. One target may yield several
    // types, as text/markdown does, but a type is listed once: UTF8_STRING already gave the UTF-8
    // text type, so text/plain adds nothing later.
    EXPECT_EQ(typesForTargets(chromium, false),
              (QStringList{"public.png", "public.utf8-plain-text", "public.plain-text", "TEXT",
                           "x-kde-passwordManagerHint", "net.daringfireball.markdown",
                           "public.markdown", "text/markdown", "text/html"}));
    // text/uri-list stands for files only when it is known to name local files; otherwise it
    // is offered under its own name.
    EXPECT_EQ(typesForTargets({"text/uri-list"}, false), QStringList{"text/uri-list"});
    EXPECT_TRUE(typesForTargets({"text/uri-list"}, true).contains(NSPasteboardTypeFileURL));
    EXPECT_TRUE(
        typesForTargets({"x-special/gnome-copied-files"}, false).contains(NSPasteboardTypeFileURL));
    EXPECT_TRUE(typesForTargets({"TARGETS", "TIMESTAMP"}, false).isEmpty());
}

TEST(MimeMapping, ConvertsTargetBytes) {
    // STRING is Latin-1, so the single byte E9 becomes the UTF-8 pair C3 A9.
    EXPECT_EQ(convertTargetData(kPlainText, "STRING", "caf\xe9"), QByteArray("caf\xc3\xa9"));
    const QString moz = QStringLiteral("https://vi.wikipedia.org/\nTiêu đề");
    // text/x-moz-url carries UTF-16, two bytes for each unit, with the address on the first line
    // and the title on the second. Only the address is kept.
    const QByteArray utf16(reinterpret_cast<const char*>(moz.utf16()), moz.size() * 2);
    EXPECT_EQ(convertTargetData(NSPasteboardTypeURL, "text/x-moz-url", utf16),
              QByteArray("https://vi.wikipedia.org/"));
    // Three bytes cannot be whole UTF-16 units.
    EXPECT_FALSE(convertTargetData(NSPasteboardTypeURL, "text/x-moz-url", "odd"));
    EXPECT_EQ(convertTargetData(NSPasteboardTypeURL, "_NETSCAPE_URL", "http://a/\nb"),
              QByteArray("http://a/"));
    // The first line is the verb, not a file, and only the first address after it is returned.
    EXPECT_EQ(convertTargetData(NSPasteboardTypeFileURL, "x-special/gnome-copied-files",
                                "cut\nfile:///tmp/a%20b\nfile:///tmp/c"),
              QByteArray("file:///tmp/a%20b"));
    EXPECT_FALSE(convertTargetData(NSPasteboardTypeFileURL, "text/uri-list", "http://a/\r\n"));
    EXPECT_EQ(convertTargetData(NSPasteboardTypePNG, "image/png", "\x89PNG"), "\x89PNG");
}

TEST(MimeMapping, FileListsParseStrictly) {
    // Comments and blank lines are skipped, and %20 is decoded to a space in the local path.
    auto urls = parseFileList("# comment\r\nfile:///tmp/a\r\n\r\nfile:///tmp/b%20c\r\n");
    ASSERT_TRUE(urls);
    EXPECT_EQ(*urls, (QList<QUrl>{QUrl::fromLocalFile("/tmp/a"), QUrl::fromLocalFile("/tmp/b c")}));
    // One entry that is not a local file refuses the whole list, so the caller never gets a part
    // of it.
    EXPECT_FALSE(parseFileList("file:///tmp/a\r\nhttps://b/\r\n"));
    EXPECT_FALSE(parseFileList(""));
    EXPECT_FALSE(parseFileList("copy\n"));
    // Addresses that name no file: a relative path, a query, a fragment, an empty path.
    for (const char* list : {"file:name\r\n", "file:/tmp/a?x\r\n", "file:///tmp/a#b\r\n",
                             "file:////\r\nfile:\r\n"}) {
        EXPECT_FALSE(parseFileList(list)) << list;
    }
    // Writing encodes the space again and ends every line with CRLF, the last one too.
    EXPECT_EQ(uriList(*urls), "file:///tmp/a\r\nfile:///tmp/b%20c\r\n");
}

TEST(MimeMapping, WrittenItemsOfferTheirMimeTypes) {
    // The function returns a bare pointer that the caller owns, hence the unique_ptr.
    std::unique_ptr<QMimeData> text(mimeDataForItem({{NSPasteboardTypeString, "Tiếng Việt"}}));
    ASSERT_TRUE(text);
    EXPECT_EQ(text->text(), QStringLiteral("Tiếng Việt"));

    std::unique_ptr<QMimeData> image(
        mimeDataForItem({{kJpeg, "\xff\xd8"}, {NSPasteboardTypeRTF, "{\\rtf1}"}}));
    ASSERT_TRUE(image);
    EXPECT_EQ(image->data("image/jpeg"), "\xff\xd8");
    EXPECT_EQ(image->data("text/rtf"), "{\\rtf1}");

    std::unique_ptr<QMimeData> files(
        mimeDataForFiles({QUrl::fromLocalFile("/tmp/a"), QUrl::fromLocalFile("/tmp/b")}));
    ASSERT_TRUE(files);
    EXPECT_EQ(files->data("text/uri-list"), "file:///tmp/a\r\nfile:///tmp/b\r\n");
    // This format starts with a verb, separates lines with a plain LF and has no line end after
    // the last address, unlike text/uri-list above.
    EXPECT_EQ(files->data("x-special/gnome-copied-files"), "copy\nfile:///tmp/a\nfile:///tmp/b");

    struct Refused {
        const char* why;
        PasteboardItem item;
    } refused[] = {
        {"empty", {}},
        {"not UTF-8", {{NSPasteboardTypeString, "\xff"}}},
        {"no written form", {{kUtf16PlainText, "a\0"}}},
        {"URL type", {{NSPasteboardTypeURL, "https://a/"}}},
        {"web address as file", {{NSPasteboardTypeFileURL, "https://a/"}}},
        {"empty type", {{"", "x"}}},
    };
    // A refusal is a null pointer rather than an empty QMimeData, so it has to be checked before
    // use.
    for (const Refused& r : refused) EXPECT_EQ(mimeDataForItem(r.item), nullptr) << r.why;
    EXPECT_EQ(mimeDataForFiles({}), nullptr);
    EXPECT_EQ(mimeDataForFiles({QUrl("https://a/")}), nullptr);
}

}  // namespace
