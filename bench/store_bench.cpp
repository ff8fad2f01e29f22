// SPDX-License-Identifier: GPL-3.0-or-later
// Timings of the history store's hot paths: saving a copied text, and the
// list search the panel runs on every keystroke over a full history.
#include <benchmark/benchmark.h>

#include "store/memory.h"

namespace {

void BM_SaveText(benchmark::State& state) {
    std::unique_ptr<Memory> memory = Memory::initAt(QStringLiteral(":memory:"));
    if (!memory) {
        state.SkipWithError("cannot open the store");
        return;
    }
    // Counts up for the whole run, so every save gets a text the store has not seen and no
    // iteration repeats an earlier one.
    qint64 n = 0;
    for (auto _ : state) {
        const QString title = QStringLiteral("Ghi chú %1 · Lịch phát hành tháng này").arg(++n);
        if (!memory->save(title.toUtf8(), kTextItem, title, QStringLiteral("text/plain"),
                          QStringLiteral("Kate"))) {
            state.SkipWithError("save failed");
            return;
        }
    }
}
BENCHMARK(BM_SaveText);

void BM_FindOverFullHistory(benchmark::State& state) {
    std::unique_ptr<Memory> memory = Memory::initAt(QStringLiteral(":memory:"));
    if (!memory) {
        state.SkipWithError("cannot open the store");
        return;
    }
    // Filled before the timed loop, so these saves do not count in the result.
    for (int i = 1; i <= 120; ++i) {
        const QString title = QStringLiteral("Ghi chú %1 · Lịch phát hành tháng này").arg(i);
        memory->save(title.toUtf8(), kTextItem, title, QStringLiteral("text/plain"),
                     QStringLiteral("Kate"));
    }
    // Lower case and without accents, while the titles have "Lịch phát": the search has to fold
    // both to match, and every title matches.
    const QString query = QStringLiteral("lich phat");
    for (auto _ : state) {
        const QList<ItemRow> rows = memory->find(query, kAllItems, false);
        // A search that misses rows could look fast, so any count but 120 ends the run as an
        // error.
        if (rows.size() != 120) {
            state.SkipWithError("search did not list the 120 items");
            return;
        }
        // Keeps the compiler from dropping a result nothing else uses.
        benchmark::DoNotOptimize(rows.data());
    }
}
BENCHMARK(BM_FindOverFullHistory);

}  // namespace

BENCHMARK_MAIN();
