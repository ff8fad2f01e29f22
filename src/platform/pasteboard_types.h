// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Pasteboard type identifiers: the names every caller uses for clipboard content.
// The X11 pasteboard translates them to and from MIME targets; a target it does not
// know (for example "x-kde-passwordManagerHint") is passed through under its own name.

// UTF-8 plain text, read and written as a string.
inline constexpr char NSPasteboardTypeString[] = "public.utf8-plain-text";
inline constexpr char kUtf16ExternalPlainText[] = "public.utf16-external-plain-text";
inline constexpr char kUtf16PlainText[] = "public.utf16-plain-text";
// Text in an unknown 8-bit encoding; X11's STRING target is Latin-1 and read as UTF-8.
inline constexpr char kPlainText[] = "public.plain-text";
inline constexpr char kDaringFireballMarkdown[] = "net.daringfireball.markdown";
inline constexpr char kPublicMarkdown[] = "public.markdown";
inline constexpr char kTextMarkdown[] = "text/markdown";
inline constexpr char NSPasteboardTypeRTF[] = "public.rtf";
// A single web address, read as a string.
inline constexpr char NSPasteboardTypeURL[] = "public.url";
// One or more local files; the data of this type is the first file's URL, fileURLs() gives all.
inline constexpr char NSPasteboardTypeFileURL[] = "public.file-url";
inline constexpr char NSPasteboardTypePNG[] = "public.png";
inline constexpr char kJpeg[] = "public.jpeg";
inline constexpr char NSPasteboardTypeTIFF[] = "public.tiff";
inline constexpr char kWebP[] = "org.webmproject.webp";
inline constexpr char kGif[] = "com.compuserve.gif";
inline constexpr char kHeic[] = "public.heic";
inline constexpr char kAvif[] = "public.avif";

// The marker password managers set on Linux; visible to the privacy rules as a type.
inline constexpr char kPasswordManagerHint[] = "x-kde-passwordManagerHint";
