// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Recognition of the words in one saved picture, as the indexing asks for it: the real one runs
// this executable's worker mode as a child process; tests stand a scripted one in its place.

#include <QByteArray>
#include <QString>
#include <optional>

class Recognizer {
  public:
    virtual ~Recognizer() = default;

    // The words of an encoded picture, in the accurate mode or, with `fast`, the quicker one.
    // Empty text when the picture holds no text (or only credential-like text); nullopt when
    // the recognition failed: it could not start, refused the input, ran out of time, was
    // ended from outside or answered something that is not UTF-8. Blocks until then, for a
    // bounded time. Called on a background thread, one call at a time.
    virtual std::optional<QString> recognize(const QByteArray& picture, bool fast) = 0;
};

// Runs `executable` with the single argument "--ocr" or "--fast" for each picture: the
// picture on its standard input through a pipe, its standard output read through another,
// standard error on the null device, one recogniser thread. A write to a worker that has
// already exited fails instead of raising the broken-pipe signal. A worker still running a
// few seconds past its own time limit (stopped, or deaf to its alarm) is killed. Every child
// is waited for, so none is left behind.
class WorkerProcess : public Recognizer {
  public:
    explicit WorkerProcess(QString executable) : executable(std::move(executable)) {}
    std::optional<QString> recognize(const QByteArray& picture, bool fast) override;

  private:
    QString executable;
};
