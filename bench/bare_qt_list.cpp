// SPDX-License-Identifier: GPL-3.0-or-later
// Baseline for the panel's build figure: a bare Qt 6 window of 640 × 500 holding a list view
// of 120 rows, built and laid out offscreen and never shown, the same way the product's
// benchmark builds its panel. Prints build_ms, the footprint and the runtime.
#include <QApplication>
#include <QListView>
#include <QStringListModel>
#include <QVBoxLayout>
#include <QWidget>
#include <chrono>
#include <cstdio>

#include "bench_process.h"

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);

    QStringList titles;
    for (int i = 0; i < 120; ++i)
        titles.append(QStringLiteral("Ghi chú %1 · Lịch phát hành tháng này").arg(i));

    const auto start = std::chrono::steady_clock::now();
    auto* window = new QWidget;
    window->resize(640, 500);
    auto* layout = new QVBoxLayout(window);
    auto* list = new QListView(window);
    auto* model = new QStringListModel(titles, list);
    list->setModel(model);
    layout->addWidget(list);
    window->ensurePolished();
    for (QWidget* child : window->findChildren<QWidget*>()) child->ensurePolished();
    layout->activate();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    // The list lays out its rows (this measures their text, which loads the fonts).
    list->doItemsLayout();
    const double ms =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    std::printf("bare_qt build_ms=%.2f footprint_bytes=%lld runtime=%.3f\n", ms,
                benchFootprintBytes(), benchSecondsSinceStart());
    delete window;
    return 0;
}
