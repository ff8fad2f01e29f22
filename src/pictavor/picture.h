// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The picture `pictavor` hands over: PNG bytes under the history's bounds, at most 16 MiB of
// data and at most 40,000,000 pixels. A PNG is kept byte for byte once it decodes; JPEG,
// TIFF, WebP, GIF, HEIC and AVIF are decoded upright at full size and encoded as PNG.
// Failures are std::nullopt with a one-line Vietnamese message in *error.

#include <QByteArray>
#include <QImage>
#include <QString>
#include <optional>

// Reads all of a descriptor, refusing more than 16 MiB (the rest is left unread).
std::optional<QByteArray> readPicture(int fd, QString* error);

// The PNG to hand over for input bytes of any of the seven formats.
std::optional<QByteArray> pictureAsPNG(const QByteArray& bytes, QString* error);

// The PNG of a picture made here (a screen capture).
std::optional<QByteArray> imageAsPNG(const QImage& image, QString* error);
