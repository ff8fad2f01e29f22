// SPDX-License-Identifier: GPL-3.0-or-later
// The functions of the picture decoder module (libtarnel-image.so), which the store loads with
// the first picture. The module exports one C function, `tarnelImageModule`, that returns them.
#pragma once

#include <QByteArray>
#include <QImage>
#include <QSize>

struct ImageModule {
    bool (*ready)();
    QImage (*thumbnail)(const QByteArray& bytes, int maxPixelSize, QSize* outSize);
    QByteArray (*icon)(const QByteArray& bytes);
    bool (*headerFits)(const QByteArray& bytes);
};

extern "C" const ImageModule* tarnelImageModule();
