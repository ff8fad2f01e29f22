// SPDX-License-Identifier: GPL-3.0-or-later
// Makes the pictures of the text-recognition benchmark and tests:
//   ocr_picture screenshot OUT.png WORDS.txt   a 1920 × 1080 application window with Vietnamese
//                                              and English text; WORDS.txt receives the text
//                                              drawn, one line per drawn line
//   ocr_picture photo OUT.jpg                  a 4000 × 3000 photo-like picture without text
//   ocr_picture text OUT.png LINE...           dark lines on a light background
// The pictures are the same at every run.
#include <QFile>
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QRadialGradient>
#include <QRandomGenerator>
#include <cstdio>

namespace {

// UTF-8 strings, decoded by screenshot() when it draws them. The list is drawn twice, so its
// length sets how far down the text runs: with twelve entries the last baseline is at 902, and
// each entry added moves it down by 60 towards the edge at 1080.
const char* const kParagraphs[] = {
    "Hóa đơn tháng Mười Hai đã được gửi tới khách hàng",
    "Cuộc họp nhóm phát triển bắt đầu lúc chín giờ sáng thứ Hai",
    "Vui lòng kiểm tra lại địa chỉ giao hàng trước khi xác nhận đơn",
    "Báo cáo doanh thu quý bốn tăng mười hai phần trăm so với năm ngoái",
    "The quarterly report shows steady growth in every region",
    "Please review the attached invoice before Friday afternoon",
    "Nhật ký thay đổi: sửa lỗi đồng bộ, cải thiện tốc độ tìm kiếm",
    "Người nhận: Nguyễn Văn An, phòng kế toán, tầng năm",
    "Download the latest release notes from the project website",
    "Thời tiết hôm nay nắng nhẹ, nhiệt độ khoảng hai mươi sáu độ",
    "Danh sách công việc cần hoàn thành trước cuối tuần này",
    "Meeting notes were shared with everyone on the design team",
};

// The loop in screenshot() counts to a literal 5, so change both together: an added entry would
// not be drawn, and a removed one would make the loop read past the end.
const char* const kSidebar[] = {"Trang chủ", "Tài liệu", "Hình ảnh", "Tải xuống", "Thùng rác"};

// Sizes are in pixels, not points, so the fixed coordinates used with this font do not depend on
// the screen's resolution.
QFont uiFont(int pixels, bool bold = false) {
    QFont font(QStringLiteral("Noto Sans"));
    font.setPixelSize(pixels);
    font.setBold(bold);
    return font;
}

// Draws one line of text and records it.
void line(QPainter& painter, QStringList& drawn, int x, int y, const QString& text) {
    // The y given here is the text's baseline, not its top.
    painter.drawText(x, y, text);
    drawn.append(text);
}

bool screenshot(const QString& out, const QString& wordsFile) {
    // A new QImage holds uninitialised pixels, so the fill must come before any drawing.
    QImage image(1920, 1080, QImage::Format_RGB32);
    image.fill(QColor(0xF5, 0xF6, 0xF8));
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    QStringList drawn;

    // Title bar: light text on dark.
    painter.fillRect(0, 0, 1920, 44, QColor(0x2B, 0x2F, 0x38));
    painter.setFont(uiFont(16, true));
    painter.setPen(QColor(0xEE, 0xEE, 0xEE));
    line(painter, drawn, 24, 29, QStringLiteral("Trình quản lý tệp · Tài liệu của tôi"));

    // Sidebar.
    painter.fillRect(0, 44, 280, 1036, QColor(0xE4, 0xE7, 0xEC));
    painter.setFont(uiFont(16));
    painter.setPen(QColor(0x22, 0x24, 0x2A));
    for (int i = 0; i < 5; ++i)
        line(painter, drawn, 32, 96 + i * 40, QString::fromUtf8(kSidebar[i]));

    // A picture inside the window, as screenshots often hold one.
    QLinearGradient sky(1380, 80, 1860, 400);
    sky.setColorAt(0, QColor(0x3A, 0x7B, 0xD5));
    sky.setColorAt(1, QColor(0xF2, 0xA6, 0x5A));
    painter.fillRect(1380, 80, 480, 320, sky);
    painter.setBrush(QColor(0x2E, 0x5E, 0x3A));
    // Drops the outline of the ellipse. Text is drawn with the pen too, so a colour has to be set
    // again before the paragraphs.
    painter.setPen(Qt::NoPen);
    painter.drawEllipse(QPoint(1620, 420), 300, 120);

    // Paragraphs: a heading and body lines, twice over.
    painter.setPen(QColor(0x20, 0x22, 0x28));
    int y = 100;
    for (int round = 0; round < 2; ++round) {
        painter.setFont(uiFont(24, true));
        line(painter, drawn, 320, y,
             round == 0 ? QStringLiteral("Tổng quan dự án") : QStringLiteral("Ghi chú tuần này"));
        y += 44;
        painter.setFont(uiFont(16));
        for (const char* paragraph : kParagraphs) {
            line(painter, drawn, 320, y, QString::fromUtf8(paragraph));
            y += 30;
        }
        y += 24;
    }
    // Painting must be finished before the image is saved.
    painter.end();

    QFile words(wordsFile);
    // The words go first: if their file cannot be opened, no picture is written either.
    if (!words.open(QIODevice::WriteOnly)) return false;
    // The join puts breaks only between lines, so the last one gets its own. The file has 32
    // lines: the title, five sidebar entries and two rounds of a heading with twelve paragraphs.
    words.write(drawn.join(u'\n').toUtf8() + '\n');
    return image.save(out, "PNG");
}

bool photo(const QString& out) {
    QImage image(4000, 3000, QImage::Format_RGB32);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    QLinearGradient sky(0, 0, 0, 3000);
    sky.setColorAt(0, QColor(0x6C, 0x9F, 0xD8));
    // The lightest stop lies at row 1650 of 3000, like a horizon a little below the middle.
    sky.setColorAt(0.55, QColor(0xE8, 0xC8, 0x9A));
    sky.setColorAt(1, QColor(0x4A, 0x5E, 0x2E));
    painter.fillRect(image.rect(), sky);
    // The fixed seed repeats the same sequence at every run. Blobs and grain share it, so adding
    // or removing one draw changes everything after it.
    QRandomGenerator random(20241216);
    painter.setPen(Qt::NoPen);
    for (int i = 0; i < 160; ++i) {
        // Centres stay in the lower half, at y 1500 to 2999; with radii of 40 to 399 some blobs
        // reach above it.
        const QPointF centre(random.bounded(4000), 1500 + random.bounded(1500));
        const double radius = 40 + random.bounded(360);
        QRadialGradient blob(centre, radius);
        const QColor colour = QColor::fromHsv(60 + random.bounded(80), 90 + random.bounded(120),
                                              60 + random.bounded(140));
        blob.setColorAt(0, colour);
        // The rim has the same colour at alpha 0, so the blob fades out without a hard edge.
        blob.setColorAt(1, QColor(colour.red(), colour.green(), colour.blue(), 0));
        painter.setBrush(blob);
        painter.drawEllipse(centre, radius, radius);
    }
    painter.end();
    // Sensor grain.
    for (int y = 0; y < image.height(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            // Gives -6 to 6, one value for all three channels, so the grain changes brightness
            // rather than tint. Clamping matters because qRgb keeps only the low eight bits: 3 - 6
            // would wrap to 253.
            const int grain = int(random.bounded(13)) - 6;
            row[x] = qRgb(std::clamp(qRed(row[x]) + grain, 0, 255),
                          std::clamp(qGreen(row[x]) + grain, 0, 255),
                          std::clamp(qBlue(row[x]) + grain, 0, 255));
        }
    }
    return image.save(out, "JPEG", 90);
}

bool text(const QString& out, const QStringList& lines) {
    const QFont font = uiFont(28);
    // The text is measured before the image exists, since the image's size follows from it.
    const QFontMetrics metrics(font);
    int width = 400;
    // The 80 is a margin of 40 on each side; short lines still get a picture 400 wide.
    for (const QString& l : lines) width = std::max(width, metrics.horizontalAdvance(l) + 80);
    // One and a half line heights in whole pixels: a height of 38 gives 57, and two lines an image
    // 194 high.
    const int step = metrics.height() * 3 / 2;
    QImage image(width, int(lines.size()) * step + 80, QImage::Format_RGB32);
    image.fill(QColor(0xF5, 0xF6, 0xF8));
    QPainter painter(&image);
    painter.setFont(font);
    painter.setPen(QColor(0x20, 0x22, 0x28));
    // Adding the ascent turns the top of a line into its baseline, so the first line starts 40
    // below the edge.
    for (int i = 0; i < lines.size(); ++i)
        painter.drawText(40, 40 + i * step + metrics.ascent(), lines[i]);
    painter.end();
    return image.save(out, "PNG");
}

}  // namespace

int main(int argc, char** argv) {
    // Only pictures in memory are drawn: no display is needed.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    bool ok = false;
    if (args.size() == 3 && args[0] == QLatin1String("screenshot"))
        ok = screenshot(args[1], args[2]);
    else if (args.size() == 2 && args[0] == QLatin1String("photo"))
        ok = photo(args[1]);
    else if (args.size() >= 3 && args[0] == QLatin1String("text"))
        ok = text(args[1], args.mid(2));
    else
        std::fprintf(stderr,
                     "usage: ocr_picture screenshot OUT.png WORDS.txt | photo OUT.jpg | "
                     "text OUT.png LINE...\n");
    // Wrong usage and a failed write both end with 1.
    return ok ? 0 : 1;
}
