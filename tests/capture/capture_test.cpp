// SPDX-License-Identifier: GPL-3.0-or-later
#include "capture/capture.h"

#include <gtest/gtest.h>
#include <plist/plist.h>
#include <QBuffer>
#include <QImage>

#include "capture/classify.h"
#include "fake/fake_pasteboard.h"
#include "panel/actions.h"
#include "store/memory.h"
#include "store/vips_fixtures.h"

namespace {

// Text under this type is fetched through the board's string() call rather than as data, a
// difference the tests observe in the log of calls.
const QString kString = QStringLiteral("public.utf8-plain-text");
const QString kUtf16 = QStringLiteral("public.utf16-plain-text");
const QString kPlain = QStringLiteral("public.plain-text");
const QString kRtf = QStringLiteral("public.rtf");
const QString kFileUrl = QStringLiteral("public.file-url");
const QString kPng = QStringLiteral("public.png");
const QString kTiff = QStringLiteral("public.tiff");
const QString kUris = QStringLiteral("text/uri-list");  // a list not known to name files

// Draws a flat 64 by 48 picture and encodes it in memory. The result is empty when Qt has no
// writer for the format; for TIFF the writer comes from a Qt image plugin, so the tests using it
// depend on that plugin being installed.
QByteArray encodeImage(const char* format) {
    QImage image(64, 48, QImage::Format_RGB32);
    image.fill(QColor(30, 120, 200));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

// Encoded during static initialisation, after the type names above and before a test runs. The
// helpers and the table of refusals read it only when called, so they see the finished bytes.
const QByteArray kPngBytes = encodeImage("PNG");
const QByteArray kTiffBytes = encodeImage("TIFF");

// A valid PNG followed by padding up to `size` bytes; decoders stop at its end.
QByteArray paddedPng(qsizetype size) {
    // The size should be at least that of the PNG itself. A smaller one asks for a negative amount
    // of padding, which Qt treats as none, and the PNG comes back at full length.
    return kPngBytes + QByteArray(size - kPngBytes.size(), '\0');
}

// Numbering starts at 1 and every entry ends in CR LF. The escapes spell the "ệ" of "tệp" in
// UTF-8, so a count of 2 names tệp1.txt and tệp2.txt.
QByteArray uriList(int count) {
    QByteArray list;
    for (int i = 1; i <= count; ++i)
        list += "file:///home/an/t%E1%BB%87p" + QByteArray::number(i) + ".txt\r\n";
    return list;
}

QByteArray utf16le(const QString& text) {
    // Copies the units as they lie in memory, two bytes each and with no byte order mark, which is
    // little-endian on a little-endian host. Nothing is converted, so an unpaired surrogate
    // survives; going through toUtf8() would already have replaced it.
    return QByteArray(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
}

// The strings of a binary property list holding an array of strings.
QStringList plistStrings(const QByteArray& data) {
    // Stays empty when the bytes do not parse as a binary property list, so broken data shows up
    // in the tests as a wrong count.
    QStringList strings;
    plist_t root = nullptr;
    plist_from_bin(data.constData(), uint32_t(data.size()), &root);
    if (!root) return strings;
    for (uint32_t i = 0; i < plist_array_get_size(root); ++i) {
        // The library allocates the string and the caller has to free it. Starting from null keeps
        // a node that is no string harmless: it adds an empty entry, and free() accepts null.
        char* value = nullptr;
        plist_get_string_val(plist_array_get_item(root, i), &value);
        strings.append(QString::fromUtf8(value));
        free(value);
    }
    // The array's nodes belong to the root, so freeing the root releases them too.
    plist_free(root);
    return strings;
}

const QString kDau = QStringLiteral("ạ");  // three bytes in UTF-8, one UTF-16 unit

struct Refusal {
    const char* name;
    QList<PasteboardItem> content;
    bool imagesOnly;
    // Types the board still offers but whose data it does not hand over, as when the source
    // application fails to answer.
    QStringList withheld;
    // Compared with the whole message. A capture that succeeds returns no message at all, so it
    // cannot pass for a refusal.
    QString message;
};

// Each case holds the conditions of its own message and, where one exists, the
// condition of a later message too, to show which is tested first.
const QList<Refusal>& refusals() {
    // The rows together fix the order of the tests: private marker, images only, files, picture,
    // then text. A bad file list or a withheld picture is refused even when text lies beside it,
    // so there is no falling back to the text. Length comes before content: "123456" with 131067
    // spaces makes 131073 units, one over the limit, and is reported as too long although the
    // trimmed text looks like a code. Built on first use, once the encoded pictures exist.
    static const QList<Refusal> cases = {
        {"marker on the second item only",
         {{{kString, "a"}},
          {{kString, "b"}, {QStringLiteral("org.nspasteboard.ConcealedType"), ""}}},
         false,
         {},
         QStringLiteral("Đã bỏ qua nội dung riêng tư")},
        {"private before images only",
         {{{kPng, kPngBytes}, {QStringLiteral("x-kde-passwordManagerHint"), "secret"}}},
         true,
         {},
         QStringLiteral("Đã bỏ qua nội dung riêng tư")},
        {"images only with text",
         {{{kString, "a"}}},
         true,
         {},
         QStringLiteral("Không có ảnh để lưu")},
        {"images only with files beside an image",
         {{{kFileUrl, uriList(1)}, {kPng, kPngBytes}}},
         true,
         {},
         QStringLiteral("Không có ảnh để lưu")},
        {"empty", {}, false, {}, QStringLiteral("Clipboard trống hoặc định dạng chưa hỗ trợ")},
        {"unknown types only",
         {{{QStringLiteral("application/x-foo"), "x"}}},
         false,
         {},
         QStringLiteral("Clipboard trống hoặc định dạng chưa hỗ trợ")},
        {"51 files",
         {{{kFileUrl, uriList(51)}, {kString, "a"}}},
         false,
         {},
         QStringLiteral("Chọn từ 1 đến 50 tệp")},
        {"a web address as a file",
         {{{kFileUrl, "https://example.com/a.txt\r\n"}}},
         false,
         {},
         QStringLiteral("Chọn từ 1 đến 50 tệp")},
        {"files and a web address in one list",
         {{{kUris, uriList(2) + "https://example.com/\r\n"},
           {kString, "file:///home/an/a.txt https://example.com/"}}},
         false,
         {},
         QStringLiteral("Chọn từ 1 đến 50 tệp")},
        {"a list of files over 1 MiB",
         {{{kUris, uriList(1) + QByteArray(1048576, '#')}, {kString, "a"}}},
         false,
         {},
         QStringLiteral("Chọn từ 1 đến 50 tệp")},
        {"51 files in a list",
         {{{kUris, uriList(51)}, {kString, "a"}}},
         false,
         {},
         QStringLiteral("Chọn từ 1 đến 50 tệp")},
        {"images only with a list of files beside an image",
         {{{kUris, uriList(1)}, {kPng, kPngBytes}}},
         true,
         {},
         QStringLiteral("Không có ảnh để lưu")},
        {"image withheld, no TIFF",
         {{{kPng, kPngBytes}, {kString, "a"}}},
         false,
         {kPng},
         QStringLiteral("Ứng dụng nguồn chưa trả ảnh")},
        {"image and TIFF withheld",
         {{{kPng, kPngBytes}, {kTiff, kTiffBytes}}},
         false,
         {kPng, kTiff},
         QStringLiteral("Ứng dụng nguồn chưa trả ảnh")},
        {"PNG one byte over 16 MiB",
         {{{kPng, paddedPng(16777217)}}},
         false,
         {},
         QStringLiteral("Ảnh lớn hơn 16 MB")},
        {"TIFF fallback over 16 MiB",
         {{{kPng, kPngBytes},
           {kTiff, kTiffBytes + QByteArray(16777217 - kTiffBytes.size(), '\0')}}},
         false,
         {kPng},
         QStringLiteral("Ảnh lớn hơn 16 MB")},
        {"string of 131073 units",
         {{{kString, QByteArray(131073, 'a')}}},
         false,
         {},
         QStringLiteral("Văn bản dài quá 128 nghìn ký tự")},
        {"string of 131073 three-byte units",
         {{{kString, kDau.repeated(131073).toUtf8()}}},
         false,
         {},
         QStringLiteral("Văn bản dài quá 128 nghìn ký tự")},
        {"UTF-16 of 131073 units",
         {{{kUtf16, utf16le(kDau.repeated(131073))}}},
         false,
         {},
         QStringLiteral("Văn bản dài quá 128 nghìn ký tự")},
        {"too long before sensitive",
         {{{kString, "123456" + QByteArray(131067, ' ')}}},
         false,
         {},
         QStringLiteral("Văn bản dài quá 128 nghìn ký tự")},
        {"white space only",
         {{{kString, "  \n\t \r\n"}}},
         false,
         {},
         QStringLiteral("Không có văn bản để lưu")},
        {"invalid UTF-8 bytes",
         {{{kPlain, "ok \xFF\xFE"}}},
         false,
         {},
         QStringLiteral("Không có văn bản để lưu")},
        {"invalid UTF-8 string",
         {{{kString, "ok \xC3"}}},
         false,
         {},
         QStringLiteral("Không có văn bản để lưu")},
        {"text over 1 MiB of bytes",
         {{{kPlain, QByteArray(1048577, 'a')}}},
         false,
         {},
         QStringLiteral("Không có văn bản để lưu")},
        {"one-time code",
         {{{kString, "Mã xác minh của bạn: 482913"}}},
         false,
         {},
         QStringLiteral("Đã bỏ qua nội dung có thể nhạy cảm")},
        {"UTF-16 credential ending in an unpaired surrogate",
         {{{kUtf16, utf16le(QStringLiteral("password=hunter2") + QChar(0xD800))}}},
         false,
         {},
         QStringLiteral("Đã bỏ qua nội dung có thể nhạy cảm")},
        {"rich-text code beside an unpaired surrogate",
         {{{kRtf, "{\\rtf1 OTP 551234 \\u-10240?}"}}},
         false,
         {},
         QStringLiteral("Đã bỏ qua nội dung có thể nhạy cảm")},
        {"decomposed Vietnamese one-time code",
         {{{kString, QStringLiteral("Mã xác minh: 123456")
                         .normalized(QString::NormalizationForm_D)
                         .toUtf8()}}},
         false,
         {},
         QStringLiteral("Đã bỏ qua nội dung có thể nhạy cảm")},
        {"Vietnamese credential",
         {{{kString, "Mật khẩu: hunter2"}}},
         false,
         {},
         QStringLiteral("Đã bỏ qua nội dung có thể nhạy cảm")},
        {"sensitive untrimmed text",
         {{{kString, "  123456\n"}}},
         false,
         {},
         QStringLiteral("Đã bỏ qua nội dung có thể nhạy cảm")},
        {"bytes in no picture format",
         {{{kPng, "not an image"}}},
         false,
         {},
         QStringLiteral("Định dạng ảnh chưa hỗ trợ")},
        {"a bitmap offered as a PNG",
         {{{kPng, "BM\x3a\0\0\0\0\0\0\0\x36\0\0\0"}}},
         true,
         {},
         QStringLiteral("Định dạng ảnh chưa hỗ trợ")},
        {"store refuses an image it cannot decode",
         {{{kPng, kPngBytes.left(40)}}},
         false,
         {},
         QStringLiteral("Không lưu được · kiểm tra dung lượng và mục ghim")},
    };
    return cases;
}

// Every test gets its own empty store and board. Tests fill the board, call capture() and read the
// result back through rows() and data(); those concerned with a changing clipboard call
// capturePasteboard() directly, as they need to pass an older count.
class CaptureTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // An SQLite database held in memory: it starts empty and vanishes with the store, so no
        // file is touched.
        store = Memory::initAt(QStringLiteral(":memory:"));
        ASSERT_TRUE(store);
    }

    // Gives nothing when the item was saved and the message for the user when it was refused. The
    // count is read at the moment of the call, so the check for an earlier change cannot fail
    // through this helper.
    std::optional<QString> capture(const QString& source = QStringLiteral("Kate"),
                                   bool imagesOnly = false) {
        return capturePasteboard(*store, board, source, board.changeCount(), imagesOnly);
    }

    // An empty query lists the whole history. The newest item comes first, which the tests rely on
    // when they take the row at 0 for the latest capture.
    QList<ItemRow> rows() { return store->find(QString(), kAllItems); }

    QByteArray data(const ItemRow& row, QString* format = nullptr) {
        // A failed load looks the same as empty data here. The format is passed back only when the
        // caller supplies a place for it.
        return store->load(row.id, false, format).value_or(QByteArray());
    }

    std::unique_ptr<Memory> store;
    FakePasteboard board;
};

TEST_F(CaptureTest, EveryRefusalGivesItsMessageAndWritesNothing) {
    for (const Refusal& c : refusals()) {
        // A new board for each case keeps withheld types from leaking into the next one. The store
        // is shared, so a case that wrote something would make the emptiness check fail for the
        // later cases as well.
        FakePasteboard pasteboard;
        pasteboard.setContent(c.content);
        for (const QString& type : c.withheld) pasteboard.withholdData(type);
        const auto message = capturePasteboard(*store, pasteboard, QStringLiteral("Kate"),
                                               pasteboard.changeCount(), c.imagesOnly);
        EXPECT_EQ(message, c.message) << c.name;
        EXPECT_TRUE(rows().isEmpty()) << c.name;
    }
}

TEST_F(CaptureTest, RefusesWhenTheCountMovedBeforeTheCall) {
    board.setItem({{kString, "xin chào"}});
    const qint64 seen = board.changeCount();
    board.setItem({{kString, "khác"}});
    // Clears the log so that it holds nothing but the calls made by the capture itself.
    board.clearCalls();
    EXPECT_EQ(capturePasteboard(*store, board, QStringLiteral("Kate"), seen, false),
              QStringLiteral("Clipboard đã thay đổi"));
    // One look at the count and nothing more: with an outdated count, neither the types nor the
    // content may be asked for.
    EXPECT_EQ(board.calls(), QStringList{QStringLiteral("changeCount")});
    EXPECT_TRUE(rows().isEmpty());
}

TEST_F(CaptureTest, RefusesWhenTheCountMovesRightBeforeSaving) {
    board.setItem({{kString, "xin chào"}});
    const qint64 seen = board.changeCount();
    int counts = 0;
    // The hook runs before the board answers. The first count still equals the one seen, so the
    // text is read; at the second the content is swapped, and the answer already includes that
    // change. Without a second check, text that is no longer on the clipboard would be saved.
    board.beforeCall([&](const QString& call) {
        if (call == QLatin1String("changeCount") && ++counts == 2)
            board.setItem({{kString, "khác"}});
    });
    EXPECT_EQ(capturePasteboard(*store, board, QStringLiteral("Kate"), seen, false),
              QStringLiteral("Clipboard đã thay đổi"));
    // Exactly two looks at the count, one on entry and one before saving. A third would mean the
    // hook no longer marks the moment right before the save.
    EXPECT_EQ(counts, 2);
    EXPECT_TRUE(rows().isEmpty());
}

TEST_F(CaptureTest, SavesTextUntrimmedWithATrimmedTitle) {
    board.setItem({{kString, "  xin chào \n"}});
    EXPECT_EQ(capture(), std::nullopt);
    const QList<ItemRow> saved = rows();
    ASSERT_EQ(saved.size(), 1);
    EXPECT_EQ(saved[0].kind, kTextItem);
    // Trimming applies to the title alone; the bytes checked below keep their spaces and line
    // break.
    EXPECT_EQ(saved[0].title, QStringLiteral("xin chào"));
    EXPECT_EQ(saved[0].source, QStringLiteral("Kate"));
    QString format;
    EXPECT_EQ(data(saved[0], &format), QByteArray("  xin chào \n"));
    EXPECT_EQ(format, kString);

    // The bare word has other bytes, so it is another item.
    board.setItem({{kString, "xin chào"}});
    EXPECT_EQ(capture(), std::nullopt);
    // Both items have the same title, so the title does not decide whether two captures are the
    // same item.
    EXPECT_EQ(rows().size(), 2);
}

// Ordinary text that the rules once mistook for a secret.
TEST_F(CaptureTest, SavesLookalikesOfSecrets) {
    // The first text mentions a password but gives none after a colon, unlike the refused "Mật
    // khẩu: hunter2". The next two hold a number of thirteen digits, where the refused codes have
    // six.
    const char* texts[] = {
        "Vui lòng đổi mật khẩu định kỳ",
        "1700000000000",
        "{\"ts\":1700000000000,\"msg\":\"ok\"}",
        "pip install sk-learn-contrib-extras",
    };
    for (const char* text : texts) {
        board.setItem({{kString, QByteArray(text)}});
        EXPECT_EQ(capture(), std::nullopt) << text;
    }
    // The four texts differ in their bytes, so four rows show that none was dropped or merged.
    EXPECT_EQ(rows().size(), 4);
}

TEST_F(CaptureTest, StoresAnUnpairedSurrogateAsTheReplacementCharacter) {
    // A low surrogate with no high one before it has no valid form in UTF-8, which is why it has
    // to arrive as UTF-16. It must not cost the user the rest of the text: storing it turns that
    // one unit into U+FFFD.
    board.setItem({{kUtf16, utf16le(QStringLiteral("xin chào ") + QChar(0xDC00))}});
    EXPECT_EQ(capture(), std::nullopt);
    const QList<ItemRow> saved = rows();
    ASSERT_EQ(saved.size(), 1);
    EXPECT_EQ(data(saved[0]), QStringLiteral("xin chào \uFFFD").toUtf8());
    EXPECT_EQ(saved[0].title, QStringLiteral("xin chào \uFFFD"));
}

TEST_F(CaptureTest, TellsLinksFromText) {
    board.setItem({{kString, "HTTPS://EXAMPLE.COM/PATH"}});
    EXPECT_EQ(capture(), std::nullopt);
    // The words after the address make this ordinary text: a link item has to be the address
    // alone.
    board.setItem({{kString, "https://example.com xem thử"}});
    EXPECT_EQ(capture(), std::nullopt);
    const QList<ItemRow> saved = rows();
    ASSERT_EQ(saved.size(), 2);
    for (const ItemRow& row : saved) {
        // The expected kind is worked out from the title, so the loop does not depend on the order
        // of the rows. The comparison is case-sensitive and matches the upper-case address only,
        // which must be recognised as a link despite its case.
        const int expected = row.title.startsWith(QLatin1String("HTTPS")) ? kLinkItem : kTextItem;
        EXPECT_EQ(row.kind, expected) << row.title.toStdString();
    }
}

// A link copied from an address bar is listed and found as people read it, and given back
// byte for byte.
TEST_F(CaptureTest, ALinkIsTitledDecodedAndKeptAsCopied) {
    const QByteArray link = "https://vi.wikipedia.org/wiki/H%C3%A0_N%E1%BB%99i";
    board.setItem({{kString, link}});
    EXPECT_EQ(capture(), std::nullopt);
    const QList<ItemRow> saved = rows();
    ASSERT_EQ(saved.size(), 1);
    EXPECT_EQ(saved[0].kind, kLinkItem);
    EXPECT_EQ(saved[0].title, QStringLiteral("https://vi.wikipedia.org/wiki/Hà_Nội"));
    EXPECT_EQ(data(saved[0]), link);
    // The query has no accents or capitals and ends in a space, yet finds "Hà_Nội": accents and
    // case are ignored, and the underscore does not join the two words. This works only because
    // the decoded title is searched, as the copied bytes hold escapes.
    EXPECT_EQ(store->find(QStringLiteral("ha noi "), kAllItems).size(), 1);
    // The words may come in another order than in the address.
    EXPECT_EQ(store->find(QStringLiteral("Hà Nội wiki"), kAllItems).size(), 1);
    // Text that is no link keeps its escapes in the title too.
    board.setItem({{kString, "xem H%C3%A0"}});
    EXPECT_EQ(capture(), std::nullopt);
    // The row at 0 is the newest, so this is the plain text and not the link saved before it.
    EXPECT_EQ(rows().value(0).title, QStringLiteral("xem H%C3%A0"));
}

TEST_F(CaptureTest, WithoutASourceNamesThePlatform) {
    board.setItem({{kString, "một"}});
    EXPECT_EQ(capture(QString()), std::nullopt);
    board.setItem({{kString, "hai"}});
    // An empty source has to count like the null one above; otherwise the row would be listed with
    // no source at all.
    EXPECT_EQ(capture(QStringLiteral("")), std::nullopt);
    for (const ItemRow& row : rows()) EXPECT_EQ(row.source, QStringLiteral("Linux"));
    EXPECT_EQ(rows().size(), 2);
}

TEST_F(CaptureTest, AcceptsTextOfExactly131072Units) {
    // The limit counts UTF-16 units, not bytes: 131072 times "ạ" is 393216 bytes of UTF-8 and
    // still accepted, while one unit more is refused in the table above. The contents differ, so
    // each gets a row of its own.
    const QList<PasteboardItem> contents = {
        {{kString, QByteArray(131072, 'a')}},
        {{kString, kDau.repeated(131072).toUtf8()}},
        {{kUtf16, utf16le(QStringLiteral("b").repeated(131072))}},
    };
    for (const PasteboardItem& item : contents) {
        board.setItem(item);
        EXPECT_EQ(capture(), std::nullopt) << item.first().second.size();
    }
    EXPECT_EQ(rows().size(), 3);
}

TEST_F(CaptureTest, ReadsOnlyThePreferredTextType) {
    // The preferred type is offered last, so taking the first type on offer would save the rich
    // text instead.
    board.setItem(
        {{kRtf, "{\\rtf1 rich}"}, {kUtf16, utf16le(QStringLiteral("wide"))}, {kString, "plain"}});
    board.clearCalls();
    EXPECT_EQ(capture(), std::nullopt);
    // A call beginning with "data" would mean that bytes of some type were fetched as well. The
    // plain string must be enough, so that the source is not asked to produce formats nobody uses.
    for (const QString& call : board.calls()) {
        EXPECT_FALSE(call.startsWith(QLatin1String("data"))) << call.toStdString();
    }
    EXPECT_TRUE(board.calls().contains(QStringLiteral("string ") + kString));
    EXPECT_EQ(rows().value(0).title, QStringLiteral("plain"));
}

TEST_F(CaptureTest, SavesRichTextAsItsPlainText) {
    // The escape 7879 is the code point of "ệ", and the question mark after it is the substitute
    // for readers without Unicode, which must be skipped. The paragraph mark becomes a line break,
    // and the font name must not appear in the text.
    board.setItem({{kRtf, "{\\rtf1{\\fonttbl\\f0 Helvetica;}\\f0 Vi\\u7879?t\\par Nam}"}});
    EXPECT_EQ(capture(), std::nullopt);
    const QList<ItemRow> saved = rows();
    ASSERT_EQ(saved.size(), 1);
    QString format;
    EXPECT_EQ(QString::fromUtf8(data(saved[0], &format)), QStringLiteral("Việt\nNam"));
    // The stored format is that of plain text, since the rich markup is not kept and must not be
    // announced later.
    EXPECT_EQ(format, kString);
    EXPECT_EQ(saved[0].kind, kTextItem);
}

TEST_F(CaptureTest, SavesFilesBesideAnImageAsFiles) {
    // Files win over the picture offered with them, and a single row is saved for both.
    board.setItem({{kFileUrl, uriList(2)}, {kPng, kPngBytes}});
    EXPECT_EQ(capture(), std::nullopt);
    const QList<ItemRow> saved = rows();
    ASSERT_EQ(saved.size(), 1);
    EXPECT_EQ(saved[0].kind, kFilesItem);
    EXPECT_EQ(saved[0].title, QStringLiteral("tệp1.txt, tệp2.txt"));
    QString format;
    // The addresses stay escaped in the stored list, while the title above shows the decoded file
    // names.
    EXPECT_EQ(plistStrings(data(saved[0], &format)),
              QStringList({QStringLiteral("file:///home/an/t%E1%BB%87p1.txt"),
                           QStringLiteral("file:///home/an/t%E1%BB%87p2.txt")}));
    EXPECT_EQ(format, kFileUrl);
}

// A list of addresses says what it names only by its content, read once the privacy rules
// have passed: local files make a file list, web addresses alone leave the text to save.
TEST_F(CaptureTest, TellsAListOfFilesFromAListOfWebAddresses) {
    board.setItem({{kUris, uriList(2)}, {kString, "tệp1.txt tệp2.txt"}});
    EXPECT_EQ(capture(), std::nullopt);
    board.setItem({{kUris, "https://example.com/\r\n"}, {kString, "https://example.com/"}});
    EXPECT_EQ(capture(), std::nullopt);
    const QList<ItemRow> saved = rows();
    ASSERT_EQ(saved.size(), 2);
    // Newest first, so the file list captured first is the second row.
    EXPECT_EQ(saved[1].kind, kFilesItem);
    EXPECT_EQ(saved[1].title, QStringLiteral("tệp1.txt, tệp2.txt"));
    EXPECT_EQ(plistStrings(data(saved[1])).size(), 2);
    // The web address in the list does not make a file item; the string offered beside it is saved
    // and recognised as a link.
    EXPECT_EQ(saved[0].kind, kLinkItem);

    board.setItem({{kUris, uriList(1)}, {QStringLiteral("x-kde-passwordManagerHint"), "1"}});
    board.clearCalls();
    EXPECT_EQ(capture(), QStringLiteral("Đã bỏ qua nội dung riêng tư"));
    // With the private marker present, not even the list of addresses may be read to find out what
    // it names.
    for (const QString& call : board.calls())
        EXPECT_FALSE(call.startsWith(QLatin1String("data"))) << call.toStdString();
}

TEST_F(CaptureTest, AcceptsFiftyFiles) {
    board.setItem({{kFileUrl, uriList(50)}});
    EXPECT_EQ(capture(), std::nullopt);
    const QStringList files = plistStrings(data(rows().value(0)));
    // Fifty is the most that is accepted; 51 is refused in the table above. The last entry then
    // shows that the order is kept to the end.
    ASSERT_EQ(files.size(), 50);
    EXPECT_EQ(files.last(), QStringLiteral("file:///home/an/t%E1%BB%87p50.txt"));
}

TEST_F(CaptureTest, SavesAnImageWithItsFormatAndSize) {
    board.setItem({{kString, "alt text"}, {kPng, kPngBytes}});
    // Asking for images only does not forbid text beside the picture; it passes the text over.
    // Text without a picture is refused in the same mode.
    EXPECT_EQ(capture(QStringLiteral("Firefox"), true), std::nullopt);
    const QList<ItemRow> saved = rows();
    ASSERT_EQ(saved.size(), 1);
    EXPECT_EQ(saved[0].kind, kImageItem);
    EXPECT_EQ(saved[0].title, QStringLiteral("Ảnh PNG · %1 byte").arg(kPngBytes.size()));
    QString format;
    EXPECT_EQ(data(saved[0], &format), kPngBytes);
    EXPECT_EQ(format, kPng);
}

// The owner's word is not taken for the format: the bytes tell it, and the item is titled,
// stored and later served under the type they are in.
TEST_F(CaptureTest, KeepsAPictureInTheFormatItsBytesAreIn) {
    struct Case {
        QString offered;
        Encoding encoding;
        QString stored;
        QString name;
    };
    // Each row offers bytes under a type they are not in. HEIC and AVIF share a container format,
    // so the two rows that swap them fail if only the container is recognised.
    const Case cases[] = {
        {kPng, Encoding::Jpeg, "public.jpeg", "JPEG"},
        {"public.jpeg", Encoding::Png, kPng, "PNG"},
        {kTiff, Encoding::Webp, "org.webmproject.webp", "WebP"},
        {"org.webmproject.webp", Encoding::Gif, "com.compuserve.gif", "GIF"},
        {"public.heic", Encoding::Avif, "public.avif", "AVIF"},
        {"public.avif", Encoding::Heic, "public.heic", "HEIC"},
        {kPng, Encoding::Tiff, kTiff, "TIFF"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        // Emptied on each pass so that the single row found below belongs to the current case.
        ASSERT_TRUE(store->exec("DELETE FROM clip"));
        const QByteArray bytes = encodedImage(24, 16, c.encoding);
        // Stops the whole test when the encoder for a format is not available, instead of
        // reporting a misleading failure of the capture.
        ASSERT_FALSE(bytes.isEmpty());
        board.setItem({{c.offered, bytes}});
        EXPECT_EQ(capture(), std::nullopt);
        const QList<ItemRow> saved = rows();
        ASSERT_EQ(saved.size(), 1);
        EXPECT_EQ(saved[0].title, imageTitle(c.name, bytes.size()));
        QString format;
        EXPECT_EQ(data(saved[0], &format), bytes);
        EXPECT_EQ(format, c.stored);

        // Served as what it is, also when it was saved under the claimed type.
        FakePasteboard served;
        // Writes with the claimed type as the format, as an item saved under a wrong type would
        // have it. The bytes must again decide what is served.
        ASSERT_TRUE(writeItem(served, kImageItem, bytes, c.offered));
        ASSERT_EQ(served.content().size(), 1);
        // The equality covers the whole item: the true type with unchanged bytes, and no second
        // entry under the claimed type.
        EXPECT_EQ(served.content()[0], (PasteboardItem{{c.stored, bytes}}));
    }
}

TEST_F(CaptureTest, AcceptsAPngOfExactly16MiB) {
    board.setItem({{kPng, paddedPng(16777216)}});
    EXPECT_EQ(capture(), std::nullopt);
    // The limit is 16 times 1024 times 1024 bytes, but the title counts in millions: 16777216
    // bytes are 16.78 million, shown as 16,8 with a decimal comma.
    EXPECT_EQ(rows().value(0).title, QStringLiteral("Ảnh PNG · 16,8 MB"));
}

TEST_F(CaptureTest, FallsBackToTiffWhenTheImageIsNotDelivered) {
    board.setItem({{kPng, kPngBytes}, {kTiff, kTiffBytes}});
    board.withholdData(kPng);
    EXPECT_EQ(capture(), std::nullopt);
    // A picture delivered with no bytes is treated like one not delivered. The extra byte at the
    // end of the TIFF makes this another item, so two rows are expected.
    board.setItem({{kPng, QByteArray()}, {kTiff, kTiffBytes + "x"}});
    EXPECT_EQ(capture(), std::nullopt);
    const QList<ItemRow> saved = rows();
    ASSERT_EQ(saved.size(), 2);
    for (const ItemRow& row : saved) {
        EXPECT_TRUE(row.title.startsWith(QStringLiteral("Ảnh TIFF · "))) << row.title.toStdString();
        QString format;
        // Called for the format alone; the bytes it returns are not needed.
        data(row, &format);
        EXPECT_EQ(format, kTiff);
    }
}

TEST_F(CaptureTest, NoTiffFallbackOnceTheCountMoved) {
    board.setItem({{kPng, kPngBytes}, {kTiff, kTiffBytes}});
    board.withholdData(kPng);
    const qint64 seen = board.changeCount();
    // The content is replaced by the same types while the PNG is being asked for. The TIFF is thus
    // still on offer, and the moved count is what must stop the fallback, which could otherwise
    // pair this capture with another copy's picture.
    board.beforeCall([&](const QString& call) {
        if (call == QLatin1String("data public.png"))
            board.setItem({{kPng, kPngBytes}, {kTiff, kTiffBytes}});
    });
    // The message speaks of the undelivered picture and not of a changed clipboard, because the
    // failed read ends the capture before the check made right before saving.
    EXPECT_EQ(capturePasteboard(*store, board, QStringLiteral("Kate"), seen, false),
              QStringLiteral("Ứng dụng nguồn chưa trả ảnh"));
    EXPECT_FALSE(board.calls().contains(QStringLiteral("data public.tiff")));
    EXPECT_TRUE(rows().isEmpty());
}

TEST_F(CaptureTest, CaptureNowUsesTheCurrentCount) {
    board.setItem({{kString, "một"}});
    board.setItem({{kString, "hai"}});
    // Takes no count from the caller, so the two earlier changes cannot make it refuse, and it
    // saves what the board holds now.
    EXPECT_EQ(captureNow(*store, board, QStringLiteral("Kate")), std::nullopt);
    EXPECT_EQ(rows().value(0).title, QStringLiteral("hai"));
}

TEST_F(CaptureTest, TypeLookupsFollowTheListOrder) {
    // On an empty board both lookups answer with nothing, not with an empty type name.
    EXPECT_EQ(availableImageType(board), std::nullopt);
    EXPECT_EQ(availableTextType(board), std::nullopt);
    board.setItem({{QStringLiteral("public.url"), "https://a"},
                   {kRtf, "{\\rtf1 a}"},
                   {QStringLiteral("com.compuserve.gif"), "g"},
                   {QStringLiteral("public.jpeg"), "j"}});
    // The board offers GIF before JPEG, so the answer follows the application's own list of
    // preferences and not the order chosen by the source.
    EXPECT_EQ(availableImageType(board), QStringLiteral("public.jpeg"));
    // The address type comes first on the board but does not win over the rich text.
    EXPECT_EQ(availableTextType(board), kRtf);
}

}  // namespace
