// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The screenshot link: the companion screenshot program Pictavor hands each capture to the
// history. It puts the picture in a named pasteboard of its own, "com.pictavor.app.image."
// followed by the capture's UUID in upper case, and sends the UUID on the local port
// "com.dovrane.tarnel.lite.pictavor.v1". A message is exactly 36 bytes: the UUID in its
// canonical 8-4-4-4-12 hexadecimal form, either case, no terminator. Its id is the clipboard
// change the companion made when it copied the same picture, so the history treats that
// change as handled. The receiver never answers with data.
//
// Both sides build on these functions: the controller (src/screenshot/port.cpp) and the
// `pictavor` command (src/pictavor).

#include <QByteArray>
#include <QString>
#include <QUuid>
#include <optional>

class Pasteboard;

inline constexpr char kShotPortName[] = "com.dovrane.tarnel.lite.pictavor.v1";
inline constexpr char kPictavorIdentifier[] = "com.pictavor.app";
inline constexpr char kShotPasteboardPrefix[] = "com.pictavor.app.image.";
inline constexpr char kShotSource[] = "Pictavor";
inline constexpr int kShotMessageBytes = 36;

// The UUID of a message's data; std::nullopt unless it is exactly 36 ASCII bytes in the
// canonical form (hyphens at 8, 13, 18 and 23, hexadecimal digits elsewhere).
std::optional<QUuid> parseShotMessage(const QByteArray& data);

// The message data for a UUID: its canonical form in upper case.
QByteArray shotMessage(const QUuid& uuid);

// The named pasteboard of a capture: the prefix and the UUID in upper case.
QString shotPasteboardName(const QUuid& uuid);

// The port to listen on: the port name, or std::nullopt when the link is switched off
// ("skipPictavor") or the companion is an excluded application.
std::optional<QString> shotPortName(bool skipPictavor, bool companionExcluded);

// True for the content a hand-over may carry: exactly one item, offering PNG, no list of
// files (no file URL, text/uri-list or x-special/gnome-copied-files), and no privacy marker.
// Reads type lists only.
bool isAcceptedShot(Pasteboard& pasteboard);
