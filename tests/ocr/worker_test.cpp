// SPDX-License-Identifier: GPL-3.0-or-later
// The recognition worker as the indexing runs it: this product's executable with "--ocr" or
// "--fast", a picture on standard input, its words on standard output.
#include <gtest/gtest.h>
#include <signal.h>

#include <QProcess>

#include "ocr/worker.h"
#include "store/text.h"
#include "text_picture.h"

namespace {

struct WorkerRun {
    bool exited = false;  // false: ended by a signal (or never started)
    int status = -1;      // exit status, or the signal's number
    QByteArray output;
};

// Runs the executable with `arguments`, `input` on its standard input.
WorkerRun runWorker(const QStringList& arguments, const QByteArray& input) {
    QProcess process;
    process.start(QStringLiteral(TARNEL_EXECUTABLE), arguments);
    WorkerRun run;
    if (!process.waitForStarted(30000)) return run;
    process.write(input);
    process.closeWriteChannel();
    if (!process.waitForFinished(60000)) {
        process.kill();
        process.waitForFinished();
        return run;
    }
    run.exited = process.exitStatus() == QProcess::NormalExit;
    run.status = process.exitCode();
    run.output = process.readAllStandardOutput();
    return run;
}

// The picture followed by filler bytes up to `size`; the decoder stops at the picture's end.
QByteArray paddedTo(QByteArray picture, qsizetype size) {
    picture.append(QByteArray(size - picture.size(), '\0'));
    return picture;
}

TEST(RecognizedText, JoinsLinesLikeTheWorkerWritesThem) {
    const struct {
        const char* name;
        QStringList lines;
        QString text;
    } cases[] = {
        {"one word", {QStringLiteral("abc")}, QStringLiteral("abc ")},
        {"empty lines add nothing",
         {QString(), QStringLiteral("  \n"), QStringLiteral("abc")},
         QStringLiteral("abc ")},
        {"line breaks trimmed, order kept",
         {QStringLiteral("Hóa đơn\n"), QStringLiteral(" tháng Mười Hai \n")},
         QStringLiteral("Hóa đơn tháng Mười Hai ")},
        {"nothing found", {}, QString()},
        {"credential",
         {QStringLiteral("Tài khoản"), QStringLiteral("password: hunter22")},
         QString()},
        {"one-time code", {QStringLiteral("Mã xác minh của bạn là 482913")}, QString()},
    };
    for (const auto& c : cases) EXPECT_EQ(recognizedText(c.lines), c.text) << c.name;
}

TEST(RecognizedText, StopsGrowingAfterTheLineThatFillsIt) {
    const QString line(1000, u'a');
    const QStringList lines(20, line);
    const QString text = recognizedText(lines);
    // Nine lines of 1001 units reach 8192; the ninth is kept whole, the tenth is not taken.
    EXPECT_EQ(text.size(), 9 * 1001);
    EXPECT_TRUE(text.endsWith(u' '));
}

// Recognition itself, in this process: free of the worker's time limits, so a busy machine
// cannot make these fail.
TEST(RecognizeLines, VietnameseWordsAreFoundByTheFoldedSearch) {
    const QByteArray picture = textPicture({QStringLiteral("Hóa đơn tháng Mười Hai")});
    for (const bool fast : {false, true}) {
        const std::optional<QStringList> lines = recognizeLines(picture, fast);
        ASSERT_TRUE(lines.has_value()) << fast;
        const QString words = searchKey(recognizedText(*lines));
        EXPECT_TRUE(words.contains(QStringLiteral("hoa don")))
            << fast << ": " << words.toStdString();
        EXPECT_TRUE(words.contains(QStringLiteral("thang muoi hai"))) << fast;
    }
}

TEST(RecognizeLines, NoTextAndCredentialsGiveNoWords) {
    const struct {
        const char* name;
        QByteArray picture;
    } cases[] = {
        {"blank picture", textPicture({})},
        {"credential", textPicture({QStringLiteral("Tài khoản máy chủ"),
                                    QStringLiteral("password: Tarnel2024")})},
    };
    for (const auto& c : cases) {
        const std::optional<QStringList> lines = recognizeLines(c.picture, false);
        ASSERT_TRUE(lines.has_value()) << c.name;
        EXPECT_EQ(recognizedText(*lines), QString()) << c.name;
    }
}

TEST(RecognizeLines, RefusesWhatIsNotAPictureItMayDecode) {
    // One pixel over the bound; only the header is read before the refusal.
    QImage huge(8000, 5001, QImage::Format_Mono);
    huge.fill(0);
    QByteArray hugePng;
    QBuffer buffer(&hugePng);
    buffer.open(QIODevice::WriteOnly);
    ASSERT_TRUE(huge.save(&buffer, "PNG"));
    const QByteArray picture = textPicture({QStringLiteral("Hóa đơn")});

    const struct {
        const char* name;
        QByteArray input;
    } cases[] = {
        {"empty input", QByteArray()},
        {"not a picture", QByteArray("Hóa đơn tháng Mười Hai, as text")},
        {"truncated picture", picture.left(300)},
        {"over 40,000,000 pixels", hugePng},
        {"over 16,777,216 bytes", paddedTo(picture, 16'777'217)},
    };
    for (const auto& c : cases) EXPECT_EQ(recognizeLines(c.input, true), std::nullopt) << c.name;
}

// The worker as the indexing runs it. The fast mode's 5 s leave room on a busy machine.
TEST(RecognitionWorker, WritesTheWordsEachFollowedByOneSpace) {
    const WorkerRun run =
        runWorker({QStringLiteral("--fast")}, textPicture({QStringLiteral("Xin chào Tarnel")}));
    ASSERT_TRUE(run.exited);
    EXPECT_EQ(run.status, 0);
    EXPECT_TRUE(searchKey(QString::fromUtf8(run.output)).contains(QStringLiteral("xin chao")));
    EXPECT_TRUE(run.output.endsWith(' '));
    EXPECT_FALSE(run.output.endsWith('\n'));
}

TEST(RecognitionWorker, InputOfSixteenMebibytesIsReadAndOneByteMoreRefused) {
    const QByteArray blank = textPicture({});
    const WorkerRun whole = runWorker({QStringLiteral("--fast")}, paddedTo(blank, 16'777'216));
    ASSERT_TRUE(whole.exited);
    EXPECT_EQ(whole.status, 0);
    EXPECT_EQ(whole.output, QByteArray());

    const WorkerRun over = runWorker({QStringLiteral("--fast")}, paddedTo(blank, 16'777'217));
    ASSERT_TRUE(over.exited);
    EXPECT_EQ(over.status, 1);
    EXPECT_EQ(over.output, QByteArray());
}

TEST(RecognitionWorker, RefusedInputExitsWithOneAndNoOutput) {
    const struct {
        const char* name;
        QByteArray input;
    } cases[] = {
        {"empty input", QByteArray()},
        {"not a picture", QByteArray("Hóa đơn tháng Mười Hai, as text")},
    };
    for (const auto& c : cases) {
        for (const char* mode : {"--ocr", "--fast"}) {
            const WorkerRun run = runWorker({QString::fromLatin1(mode)}, c.input);
            ASSERT_TRUE(run.exited) << c.name << " " << mode;
            EXPECT_EQ(run.status, 1) << c.name << " " << mode;
            EXPECT_EQ(run.output, QByteArray()) << c.name << " " << mode;
        }
    }
}

TEST(RecognitionWorker, TheAlarmEndsARunThatOutlastsItsLimit) {
    // Standard input that never ends keeps the worker reading until its alarm rings.
    for (const char* mode : {"--ocr", "--fast"}) {
        QProcess process;
        process.start(QStringLiteral(TARNEL_EXECUTABLE), {QString::fromLatin1(mode)});
        ASSERT_TRUE(process.waitForStarted(30000)) << mode;
        process.write("\x89PNG");
        ASSERT_TRUE(process.waitForFinished(60000)) << mode;
        EXPECT_EQ(process.exitStatus(), QProcess::CrashExit) << mode;
        EXPECT_EQ(process.exitCode(), SIGALRM) << mode;
        EXPECT_EQ(process.readAllStandardOutput(), QByteArray()) << mode;
    }
}

}  // namespace
