// SPDX-License-Identifier: GPL-3.0-or-later
// Downscaled decoding of image bytes on libvips, for the icons stored with
// image items and for previews. Only PNG, JPEG, TIFF, WebP, GIF, HEIC and
// AVIF are decoded; every other libvips loader is blocked. The header is read
// first: an image over 40,000,000 pixels is refused before any pixel is
// decoded, and pixels are only ever decoded shrunk, never enlarged.
// libvips lives in a module loaded with the first picture, so that a launch
// does not pay for it. Safe on any thread.
#pragma once

#include <QByteArray>
#include <QImage>
#include <QSize>

// Largest image, in pixels (width × height), that is ever decoded.
inline constexpr qint64 kMaxImagePixels = 40'000'000;

// Keeps libvips from loading its optional modules (PDF, ImageMagick, OpenSlide,
// JPEG XL), whose libraries would otherwise stay in memory after the first
// picture although their loaders are blocked; the HEIF module is loaded on its
// own with the first HEIF picture. Call at the very start of main(), while the
// process has one thread: it sets an environment variable, unless the user has
// set it.
void skipUnusedImageModules();

// Loads the decoder and starts libvips, once per process; false when either
// cannot be done (and then every picture is refused).
bool imageLibraryReady();

// Loads the decoder ahead of its first picture and runs one tiny picture through it, so that
// a later picture pays none of the first one's set-up (the module's loading, libvips's start,
// its loaders' classes). For a background thread some time after launch.
void warmImageLibrary();

// True when `bytes` are a picture in one of the seven formats whose header declares a size
// within kMaxImagePixels. Only the header is read: a picture damaged further on passes, and
// is found out when its icon is made.
bool imageHeaderFits(const QByteArray& bytes);

// Decodes `bytes` into an RGBA image whose longer side is at most
// `maxPixelSize` (an image already smaller keeps its size), with its EXIF
// orientation applied. `outSize`, when given, receives the displayed pixel
// size of the full image (width and height swapped for a quarter-turn
// orientation), or 0 × 0 on failure. Returns a null image when the bytes are
// empty, not one of the seven formats, truncated, or over the pixel limit.
QImage makeThumbnail(const QByteArray& bytes, int maxPixelSize, QSize* outSize = nullptr);

// PNG bytes (no metadata) of an icon whose longer side is at most 80 pixels;
// an empty array when `bytes` cannot be decoded under the rules above.
QByteArray iconPNG(const QByteArray& bytes);
