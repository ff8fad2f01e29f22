// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Pictures of rendered text for the recognition tests: dark lines on a light background, the
// way an application window shows them, encoded as PNG.

#include <QBuffer>
#include <QFont>
#include <QImage>
#include <QPainter>
#include <QStringList>

// A PNG of `lines`, one under another in Noto Sans of `pixelSize` pixels, with margins; an
// empty list gives a blank picture of `blank` size.
inline QByteArray textPicture(const QStringList& lines, int pixelSize = 28,
                              QSize blank = QSize(400, 200)) {
    QFont font(QStringLiteral("Noto Sans"));
    font.setPixelSize(pixelSize);
    const QFontMetrics metrics(font);
    int width = blank.width();
    for (const QString& line : lines) width = std::max(width, metrics.horizontalAdvance(line) + 80);
    const int lineHeight = metrics.height() * 3 / 2;
    const int height = lines.isEmpty() ? blank.height() : int(lines.size()) * lineHeight + 80;

    QImage image(width, height, QImage::Format_RGB32);
    image.fill(QColor(0xF5, 0xF6, 0xF8));
    QPainter painter(&image);
    painter.setFont(font);
    painter.setPen(QColor(0x20, 0x22, 0x28));
    for (int i = 0; i < lines.size(); ++i)
        painter.drawText(40, 40 + i * lineHeight + metrics.ascent(), lines[i]);
    painter.end();

    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return png;
}
