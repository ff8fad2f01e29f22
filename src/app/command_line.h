// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The program's command line: which mode a start runs, and the actions it forwards to the
// running copy. Parsed before anything else, so that `--help`, `--version` and the actions
// need no display.

#include <QString>
#include <QStringList>

#include "app/reopen_port.h"

struct CommandLine {
    enum class Mode {
        Application,  // no argument: the tray application (or a reopen of the running one)
        Worker,       // --ocr: the text-recognition worker
        FastWorker,   // --fast: the worker's fast pass
        Benchmark,    // --bench
        Help,         // --help, -h
        Version,      // --version
        Action,       // --open, --save, --copy-selection: forwarded to the running copy
        Invalid,      // anything else; `problem` says what
    };
    Mode mode = Mode::Application;
    RemoteRequest action = RemoteRequest::Open;  // with Mode::Action
    QString problem;                             // with Mode::Invalid, one line for the user
};

// The arguments after the program's name.
CommandLine parseCommandLine(const QStringList& arguments);

// The text `--help` prints.
QString usageText();
// The line `--version` prints.
QString versionText();

// Exit statuses of the command-line actions.
inline constexpr int kActionTaken = 0;
inline constexpr int kActionNotTaken = 1;
inline constexpr int kUsageError = 2;

// Forwards `action` to the copy serving `runtimeDirectory` and waits a few seconds for its
// answer. kActionTaken when it took it; otherwise kActionNotTaken, with one line on `failure`
// saying why (none runs, or it does not answer).
int forwardAction(const QString& runtimeDirectory, RemoteRequest action, QString* failure);
