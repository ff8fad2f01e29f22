// SPDX-License-Identifier: GPL-3.0-or-later
// The pure steps of turning clipboard content into a history item: decoding
// text bytes by type, telling a link from text, and building the titles and
// the data of image and file-list items. No state; safe on any thread.
#pragma once

#include <optional>

#include <QByteArray>
#include <QList>
#include <QString>
#include <QUrl>

// Text bytes are decoded only when they hold 1 to this many bytes.
inline constexpr qint64 kMaxTextBytes = 1048576;
// Longest accepted text, in UTF-16 units.
inline constexpr qsizetype kMaxTextUnits = 131072;
// Largest accepted image data.
inline constexpr qint64 kMaxCaptureImageBytes = 16777216;
// A file-list item names 1 to this many files.
inline constexpr qsizetype kMaxFiles = 50;
// A list of addresses offered without saying what it names: local files, web
// addresses, or both. Only its content tells.
inline constexpr char kUriList[] = "text/uri-list";
// A list of addresses longer than this cannot name 50 files: 50 paths of 4096
// bytes, every byte percent-encoded, take about 615 KB.
inline constexpr qint64 kMaxUriListBytes = 1048576;

// The string held by the bytes of a text type read as data (every text type
// but NSPasteboardTypeString and NSPasteboardTypeURL): RTF through its plain
// text, "public.utf16-plain-text" as UTF-16 little-endian, any other
// "public.utf16…" type as UTF-16 with byte-order-mark detection (host order
// without a mark), everything else as strict UTF-8. std::nullopt when the
// data is empty, over kMaxTextBytes, or not decodable.
std::optional<QString> decodeTextData(const QString& type, const QByteArray& data);

// True when a list of addresses (one per line, '#' lines are comments) names
// at least one local file: a "file:" address.
bool uriListNamesAFile(const QByteArray& list);

// The item kind of a text whose ends are already trimmed: kLinkItem when its
// lower-cased form begins with "http://" or "https://" and it holds no white
// space or line break; kTextItem otherwise.
int textKind(const QString& trimmed);

// The title of a link as people read it: its percent-escapes of letters outside ASCII decoded
// ("…/wiki/H%C3%A0_N%E1%BB%99i" reads "…/wiki/Hà_Nội"), and "%20" as a space. An escape is
// kept as written when its bytes are not UTF-8, or when it stands for an ASCII character
// other than the space (a "/" or "%" written escaped means something else), a control or
// formatting character (bidirectional overrides, zero-width joiners), or a space of another
// kind: the title never hides or reorders what the address says.
QString linkTitle(const QString& link);

// A byte count in decimal units with the Vietnamese decimal comma, as
// "245 kB", "1,2 MB", "2,35 GB".
QString byteCountText(qint64 bytes);

// The image type the bytes are written in, told from their signature the way the picture
// decoder picks its loader: NSPasteboardTypePNG, "public.jpeg", NSPasteboardTypeTIFF,
// "org.webmproject.webp", "com.compuserve.gif", "public.heic" or "public.avif" (an ISO media
// file by its brands: AVIF when it names itself AVIF, HEIC for the other HEIF brands the
// decoder reads). std::nullopt for bytes in none of these formats, whatever their owner
// called them.
std::optional<QString> imageTypeOfData(const QByteArray& bytes);

// "Ảnh PNG · 245 kB": the image format's display name and its byte count.
QString imageTitle(const QString& formatName, qint64 bytes);

// The files' last path components joined by ", " (percent-decoded; a
// directory's trailing slash does not count).
QString fileListTitle(const QList<QUrl>& files);

// A binary property list (bplist00) holding the array of the files' absolute
// URL strings, in order. Empty on failure.
QByteArray fileListData(const QList<QUrl>& files);

// The file URLs of a stored file list (a binary property list holding an array of URL
// strings). std::nullopt unless it is an array whose every element is a string naming a local
// file; an empty array is refused too.
std::optional<QList<QUrl>> fileListURLs(const QByteArray& data);
