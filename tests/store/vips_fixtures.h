// SPDX-License-Identifier: GPL-3.0-or-later
// Image bytes for the store's tests, made with libvips in memory.
#pragma once

#include <QByteArray>

enum class Encoding { Png, Jpeg, Tiff, Webp, Gif, Heic, Avif };

// A black (or noisy, for realistic compressed sizes) width × height image in
// the given encoding, with `orientation` written as its EXIF orientation when
// above 0. Empty on failure.
QByteArray encodedImage(int width, int height, Encoding encoding, int orientation = 0,
                        bool noise = false);

// A PNG whose header declares width × height but that holds almost no data.
QByteArray declaredPng(quint32 width, quint32 height);
