// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <xcb/xcb.h>
#include <QByteArray>
#include <QDeadlineTimer>
#include <QHash>
#include <QString>
#include <QStringList>
#include <optional>

#include "platform/pasteboard.h"

// Reads a selection (CLIPBOARD, or PRIMARY: the highlighted text) of another client on a
// private xcb connection, on the calling thread, with deadlines: a silent or broken owner costs at
// most the deadline. Large transfers (INCR) are followed chunk by chunk; the size an owner
// declares, and the running total, are checked against the caller's limit before anything is
// allocated. A transfer cut short (a chunk gone before it is read) is a failure. TARGETS is never
// taken through INCR, so its short deadline bounds the whole answer. Not thread-safe: one reader
// per thread. Never use it for a selection this process owns: the owner's answers come from the
// same process's event loop, which is blocked meanwhile.
class SelectionReader {
  public:
    struct Deadlines {
        int targetsMs = 300;     // for the whole TARGETS answer
        int dataMs = 2000;       // for a data answer, and again for every INCR chunk
        int transferMs = 10000;  // for a whole data answer, from the request on
    };
    static constexpr int kMaxTargets = 1024;

    // selection: the selection's atom name, "CLIPBOARD" or "PRIMARY".
    explicit SelectionReader(Deadlines deadlines, QString selection = QStringLiteral("CLIPBOARD"));
    SelectionReader() : SelectionReader(Deadlines{}) {}
    ~SelectionReader();
    SelectionReader(const SelectionReader&) = delete;
    SelectionReader& operator=(const SelectionReader&) = delete;

    // The targets offered, each once, without names over 1 KiB (no content type is that long).
    // std::nullopt when there is no owner, the owner does not answer in time, the answer is
    // malformed, or it lists more than kMaxTargets targets.
    std::optional<QStringList> targets();

    // One target's bytes. std::nullopt on failure, with the reason in *error.
    std::optional<QByteArray> read(const QString& target, qint64 maxBytes, PasteboardError* error);

    // The window that owns the selection now; XCB_NONE when none or on error.
    xcb_window_t owner();

    // True when the last targets() or read() failed because the owner let a deadline pass.
    bool timedOut() const { return timedOut_; }

  private:
    enum class Fetch { Ok, Missing, TooLarge, Failed };
    struct Limits {
        int stepMs;        // for the first answer, and for every chunk
        int wholeMs;       // for everything, from the request on
        bool incremental;  // whether INCR is accepted
    };
    bool connect();
    void disconnect();
    void renewWindow();
    xcb_atom_t intern(const QString& name);
    QStringList names(const QList<xcb_atom_t>& atoms, bool* ok);
    // Waits for the next event that matches; nullptr at the deadline or on a broken connection.
    template <typename Match>
    xcb_generic_event_t* waitFor(const QDeadlineTimer& deadline, Match match);
    Fetch convert(xcb_atom_t target, qint64 maxBytes, const Limits& limits, QByteArray* out,
                  xcb_atom_t* type);
    Fetch incremental(qint64 hint, qint64 maxBytes, int chunkMs, const QDeadlineTimer& whole,
                      QByteArray* out);
    // Reads and deletes the transfer property, which holds exactly `size` bytes; false when
    // the owner left another amount there.
    bool takeProperty(qint64 size, QByteArray* out);

    Deadlines deadlines_;
    QString selectionName_;
    xcb_connection_t* connection_ = nullptr;
    xcb_window_t window_ = XCB_NONE;
    xcb_window_t root_ = XCB_NONE;
    xcb_atom_t selection_ = XCB_NONE;
    xcb_atom_t property_ = XCB_NONE;
    xcb_atom_t incr_ = XCB_NONE;
    xcb_atom_t targetsAtom_ = XCB_NONE;
    QHash<QString, xcb_atom_t> atoms_;
    QHash<xcb_atom_t, QString> names_;
    bool timedOut_ = false;
};
