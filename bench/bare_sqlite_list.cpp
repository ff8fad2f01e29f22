// SPDX-License-Identifier: GPL-3.0-or-later
// Baseline for the panel's search figure: the bare SQLite list query of 120 rows, with no
// store, no Qt and no text folding. An in-memory table holds 120 items with their search text
// already folded; each of 101 runs prepares the query, binds the key, steps the rows into
// plain structs and finalizes. Prints search120_p95_ms (the 96th smallest run), the footprint
// and the runtime.
#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "bench_process.h"

namespace {

// Owns copies of its text, so a row stays valid after the statement that produced it steps on or
// is finalized.
struct Row {
    std::int64_t id = 0;
    int kind = 0;
    std::string title;
    std::string source;
    double time = 0;
    int pin = 0;
    std::int64_t size = 0;
};

// SQLite owns the returned text and may free it on the next step or finalize, so it is copied
// here. An SQL NULL arrives as a null pointer and becomes an empty string.
std::string columnText(sqlite3_stmt* stmt, int column) {
    const unsigned char* text = sqlite3_column_text(stmt, column);
    return text ? std::string(reinterpret_cast<const char*>(text)) : std::string();
}

}  // namespace

int main() {
    sqlite3* db = nullptr;
    if (sqlite3_open(":memory:", &db) != SQLITE_OK) return 1;
    sqlite3_exec(db,
                 "CREATE TABLE clip(id INTEGER PRIMARY KEY, k INTEGER, name TEXT, source TEXT, "
                 "created REAL, pinned INTEGER, size INTEGER, search TEXT)",
                 nullptr, nullptr, nullptr);
    sqlite3_stmt* insert = nullptr;
    sqlite3_prepare_v2(db,
                       "INSERT INTO clip(k,name,source,created,pinned,size,search) "
                       "VALUES(1,?,'Notes',unixepoch(),0,?,?)",
                       -1, &insert, nullptr);
    for (int i = 0; i < 120; ++i) {
        const std::string title = "Ghi chú " + std::to_string(i) + " · Lịch phát hành tháng này";
        const std::string folded = "ghi chu " + std::to_string(i) + " · lich phat hanh thang nay";
        // SQLITE_TRANSIENT makes SQLite take its own copy, as title and folded die at the end of
        // each pass.
        sqlite3_bind_text(insert, 1, title.c_str(), -1, SQLITE_TRANSIENT);
        // The size is counted in UTF-8 bytes, so accented letters and the middle dot add more than
        // one each.
        sqlite3_bind_int64(insert, 2, std::int64_t(title.size()));
        sqlite3_bind_text(insert, 3, folded.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_step(insert);
        // A stepped statement must be reset before its parameters can be bound again.
        sqlite3_reset(insert);
    }
    sqlite3_finalize(insert);

    std::vector<double> durations;
    for (int run = 0; run < 101; ++run) {
        const auto start = std::chrono::steady_clock::now();
        // Declared inside the timed span, so growing the vector and copying the strings count;
        // freeing them happens after the clock is read.
        std::vector<Row> rows;
        sqlite3_stmt* find = nullptr;
        // instr compares exactly, so the key must be folded like the search column. No index
        // serves the filter, so each run scans the whole table. Every pin is 0 and rows inserted
        // in the same second tie on created, which leaves id to order them.
        sqlite3_prepare_v2(db,
                           "SELECT id,k,name,source,created,pinned,size FROM clip WHERE "
                           "instr(search,?1)>0 ORDER BY pinned DESC,created DESC,id DESC",
                           -1, &find, nullptr);
        sqlite3_bind_text(find, 1, "lich phat", -1, SQLITE_STATIC);
        while (sqlite3_step(find) == SQLITE_ROW) {
            Row row;
            row.id = sqlite3_column_int64(find, 0);
            row.kind = sqlite3_column_int(find, 1);
            row.title = columnText(find, 2);
            row.source = columnText(find, 3);
            row.time = sqlite3_column_double(find, 4);
            row.pin = sqlite3_column_int(find, 5);
            row.size = sqlite3_column_int64(find, 6);
            rows.push_back(std::move(row));
        }
        sqlite3_finalize(find);
        durations.push_back(
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                .count());
        // Every folded title contains the key, so any other count means the query failed and its
        // timing is meaningless.
        if (rows.size() != 120) return 1;
    }
    std::sort(durations.begin(), durations.end());
    // With 101 sorted runs the last index is 100, so the 95th percentile falls exactly on index
    // 95. The database is still open here, so its in-memory pages are part of the footprint.
    std::printf("bare_sqlite search120_p95_ms=%.3f footprint_bytes=%lld runtime=%.3f\n",
                durations[95], benchFootprintBytes(), benchSecondsSinceStart());
    sqlite3_close(db);
    return 0;
}
