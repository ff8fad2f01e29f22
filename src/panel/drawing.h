// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The small drawing functions shared by the panel, the tray icon, the shortcuts dialog and
// the picture viewer: colours given as 0xRRGGBB numbers, rounded fills, text with tail
// truncation, and the symbol images.
//
// Symbols are named as the product names them everywhere ("square.stack.3d.up",
// "magnifyingglass", …) and drawn as one-colour glyphs of the Material Icons font. The one
// table that maps names to glyphs is in drawing.cpp; an unknown name draws nothing.
// Everything here needs a QGuiApplication and runs on the main thread.

#include <QColor>
#include <QFont>
#include <QImage>
#include <QPalette>
#include <QRectF>
#include <QString>

class QPainter;

// sRGB colour from 0xRRGGBB, opaque; `alpha` in 0…1 when given.
QColor hexColor(quint32 rgb, qreal alpha = 1.0);
QColor accentColor();  // 0x71E6E4, teal
QColor mutedColor();   // 0x9EAAC6, grey-blue secondary text

// The panel's colours for the toolkit's own drawing (tooltips, the sheets' buttons and fields):
// light text on the panel's dark blue, with its teal accent.
QPalette panelPalette();

// Fills `rect` with `color`, corners rounded by `radius` (0 fills a plain rectangle).
void fillRounded(QPainter& p, const QColor& color, const QRectF& rect, qreal radius);

// The glyph (a Material Icons code point) that stands for a symbol name; 0 when unknown.
char16_t symbolGlyph(const QString& name);

// The symbol as an image of about `pointSize` points in one colour, drawn at
// `devicePixelRatio` for sharp output. A null image when the name is unknown or the symbol
// font is not installed.
QImage symbolImage(const QString& name, const QColor& color, qreal pointSize,
                   qreal devicePixelRatio = 2.0);

// Draws the whole image into `rect`, source-over, full opacity, smooth scaling.
void drawImage(QPainter& p, const QImage& image, const QRectF& rect);

// The UI font (Noto Sans, which covers Vietnamese) at a size in panel points (pixels at
// scale 1) and a weight.
QFont uiFont(qreal pointSize, QFont::Weight weight = QFont::Medium);

// Draws one line of text into `rect` (left-aligned, vertically centred) with tail truncation.
void drawText(QPainter& p, const QString& text, const QColor& color, const QRectF& rect,
              qreal fontSize, QFont::Weight weight);
