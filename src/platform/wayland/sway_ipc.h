// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QString>
#include <optional>

// Requests to sway over its IPC socket (SWAYSOCK): a message is the magic "i3-ipc", the
// payload's length and the message type (both 32-bit, in the machine's order) and a JSON
// payload; the answer comes in the same form.
// Each request opens its own connection and waits at most timeoutMs for the answer, blocking
// the caller. Any thread.
class SwayIpc {
  public:
    enum Type : quint32 { RunCommand = 0, GetTree = 4 };

    // The socket of SWAYSOCK; empty when sway does not run this session.
    explicit SwayIpc(QString socketPath = qEnvironmentVariable("SWAYSOCK"), int timeoutMs = 500);

    bool isAvailable() const { return !path_.isEmpty(); }
    // The answer's payload; std::nullopt when sway is absent, does not answer in time, or
    // answers with another type or more than kMaxAnswer bytes.
    std::optional<QByteArray> request(Type type, const QByteArray& payload = {}) const;

    // The focused window of the tree (a node with "focused": true and a pid); std::nullopt
    // when none is, or a workspace or output has the focus.
    std::optional<QJsonObject> focusedWindow() const;

    static constexpr qint64 kMaxAnswer = 64 * 1024 * 1024;

  private:
    QString path_;
    int timeoutMs_;
};

// The focused window in a tree as sway's get_tree returns it (exposed for tests).
std::optional<QJsonObject> focusedWindowOf(const QJsonObject& tree);

// The container id of the visible window of process pid with this title in such a tree.
std::optional<qint64> windowOf(const QJsonObject& tree, qint64 pid, const QString& title);
