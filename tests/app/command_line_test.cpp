// SPDX-License-Identifier: GPL-3.0-or-later
// The program's command line: its modes, its refusals, and the actions it forwards.
#include <gtest/gtest.h>

#include <QRegularExpression>
#include <QTemporaryDir>

#include "app/command_line.h"

namespace {

// Feeds tables of argument lists to parseCommandLine and compares the mode, action and problem it
// returns, then checks the help and version texts and forwards an action to a folder where nothing
// runs. An accepted line has an empty problem; a refused one has Mode::Invalid and a single line
// naming the cause. The tests share no state, so their order does not matter.
TEST(CommandLine, EachArgumentChoosesItsMode) {
    using Mode = CommandLine::Mode;
    const struct {
        QStringList arguments;
        Mode mode;
        RemoteRequest action;
    } cases[] = {
        {{}, Mode::Application, RemoteRequest::Open},
        {{"--ocr"}, Mode::Worker, RemoteRequest::Open},
        {{"--fast"}, Mode::FastWorker, RemoteRequest::Open},
        {{"--bench"}, Mode::Benchmark, RemoteRequest::Open},
        {{"--help"}, Mode::Help, RemoteRequest::Open},
        {{"-h"}, Mode::Help, RemoteRequest::Open},
        {{"--version"}, Mode::Version, RemoteRequest::Open},
        {{"--open"}, Mode::Action, RemoteRequest::Open},
        {{"--save"}, Mode::Action, RemoteRequest::Save},
        {{"--copy-selection"}, Mode::Action, RemoteRequest::CopySelection},
    };
    for (const auto& c : cases) {
        const CommandLine line = parseCommandLine(c.arguments);
        EXPECT_EQ(line.mode, c.mode) << c.arguments.join(' ').toStdString();
        // The action counts only in Mode::Action; the other rows hold Open just to fill the field.
        if (c.mode == Mode::Action) EXPECT_EQ(line.action, c.action);
        EXPECT_TRUE(line.problem.isEmpty());
    }
}

TEST(CommandLine, AnythingElseIsRefusedWithOneLine) {
    // A list holding one empty string is refused as an unknown option, unlike the empty list
    // above, which starts the application. Two options are refused even when each is valid alone.
    const struct {
        QStringList arguments;
        QString problem;
    } cases[] = {
        {{"--opne"}, "tùy chọn không rõ “--opne”"},
        {{"open"}, "tùy chọn không rõ “open”"},
        {{"-platform"}, "tùy chọn không rõ “-platform”"},
        {{"--save", "--open"}, "chỉ nhận một tùy chọn"},
        {{""}, "tùy chọn không rõ “”"},
    };
    for (const auto& c : cases) {
        const CommandLine line = parseCommandLine(c.arguments);
        EXPECT_EQ(line.mode, CommandLine::Mode::Invalid) << c.arguments.join(' ').toStdString();
        EXPECT_EQ(line.problem, c.problem);
        EXPECT_FALSE(line.problem.contains('\n'));
    }
}

TEST(CommandLine, UsageNamesEveryActionAndTheVersionItsNumber) {
    for (const char* option : {"--open", "--save", "--copy-selection", "--help", "--version"})
        EXPECT_TRUE(usageText().contains(QLatin1String(option))) << option;
    // Both "1.2" and "1.2.3" fit the pattern; the line break at the end is required.
    EXPECT_TRUE(
        QRegularExpression("^Tarnel \\d+\\.\\d+(\\.\\d+)?\n$").match(versionText()).hasMatch())
        << versionText().toStdString();
}

TEST(CommandLine, AnActionWithNoRunningCopySaysSo) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    QString failure;
    // The folder is new and empty, so there is nothing to receive the request.
    EXPECT_EQ(forwardAction(folder.path(), RemoteRequest::Save, &failure), kActionNotTaken);
    EXPECT_EQ(failure, "Tarnel chưa chạy; hãy mở Tarnel trước.");
}

}  // namespace
