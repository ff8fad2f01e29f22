// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The picture viewer's state inside the controller: the pane shown (side preview or
// gallery), its decoding worker, the pointer's preview and the generation counters that make
// late results harmless. Held by value as `Tarnel::viewer`; its methods are the controller's
// (src/viewer/preview.cpp and gallery.cpp).

#include <QHash>
#include <QImage>
#include <QPointer>
#include <QRect>
#include <memory>
#include <optional>

#include "store/memory.h"
#include "viewer/decoder.h"

class PhotoPane;

// Longest side of a decoded picture in the side preview and in the gallery.
inline constexpr int kPreviewPixels = 900;
inline constexpr int kGalleryPixels = 2560;
// Longest side of a row's stored icon.
inline constexpr int kRowIconPixels = 80;
// Pauses before a hovered row is previewed and before a shown picture is decoded.
inline constexpr qint64 kHoverPauseMs = 135;
inline constexpr qint64 kDecodePauseMs = 35;

struct Viewer {
    QPointer<PhotoPane> preview;       // the pane shown: small (side preview) or large (gallery)
    std::unique_ptr<Decoder> decodes;  // made on first use
    std::optional<ItemRow> hovered;       // the image row previewed under the pointer
    std::optional<ItemRow> pendingHover;  // the image row waiting for the hover pause
    bool gallery = false;
    bool previewActive = false;  // the panel is open and may show pictures
    quint64 previewToken = 0;    // generation of the shown picture
    quint64 hoverToken = 0;      // generation of hover requests
    QRect galleryBase;           // the list-only panel frame, restored when the gallery closes
    // Stored icons already decoded, by item id and time (an id may be reused by a later item).
    QHash<QPair<qint64, double>, QImage> icons;
};
