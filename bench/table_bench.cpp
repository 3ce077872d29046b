// The table layer against raw prepared SQLite statements on a 20,000-record
// tree table: keyed lookups, a full scan in key order and a filtered scan
// ("fpt=K"). Each pair does the same work; the ratios of their rates are
// printed at the end (target: the layer at least 0.5 x raw SQLite).

#include "KeyText.h"
#include "TTable.h"
#include "TimeCollector.h"
#include "TreeTable.h"

#include <QCoreApplication>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdio>
#include <memory>
#include <string>

namespace {

// 20,000 records give keys 1.5 to 20000.5.
constexpr int Records = 20000;
// With ten per parent, parent j (j ≥ 1) owns records 10j to 10j+9.
constexpr int Fanout = 10;

// Record i (1-based) has the key i + 0.5 and hangs under record i / Fanout
// (the roots, i < Fanout, under 0), so most parents have ten children.
double KeyOf(int i) { return i + 0.5; }
// Record 1234 hangs under key `KeyOf(123)` = 123.5, and records 1 to 9 hang under 0.
double ParentOf(int i) { return i < Fanout ? 0 : KeyOf(i / Fanout); }

// Built once; `dir` holds the database file for the whole run, and `path` is the SQLite file both
// sides read.
struct Fixture {
    QTemporaryDir dir;
    QString path;
    std::vector<double> lookups; // random existing keys
    std::vector<double> parents; // parents with children

    // The table is created through the layer, so its schema is the one `TTable` opens; it is then
    // filled with raw SQLite.
    Fixture() {
        TTable table;
        table.SetDatabaseName(dir.path());
        table.SetTableName("tree.DB");
        defineTreeTable(table, false);
        table.CreateTable();
        path = table.TablePath();

        // Filled in one transaction (a post per record would measure fsync).
        sqlite3 *db = nullptr;
        sqlite3_open(path.toUtf8().constData(), &db);
        sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
        sqlite3_stmt *insert = nullptr;
        // `Jj`, `Deleted` and `CreateTime` are the same in every row, and seven parameters are
        // bound per record.
        sqlite3_prepare_v2(db,
                           "INSERT INTO data (Pt,Fpt,Title,Type,Jj,Deleted,OriginPt,TempId,CreateTime,FileName) "
                           "VALUES (?,?,?,?,1,0,?,?,'2024-05-01T08:30:00.000',?)",
                           -1, &insert, nullptr);
        std::vector<int> order(Records);
        for (int i = 0; i < Records; ++i)
            order[size_t(i)] = i + 1;
        // Shuffling inserts the rows out of key order, so a scan in `Pt` order cannot just follow
        // insertion order.
        std::shuffle(order.begin(), order.end(), *QRandomGenerator::global());
        for (const int i : order) {
            // The title is non-ASCII text, so every read of `Title` decodes multibyte UTF-8 on
            // both sides.
            const QByteArray title = QStringLiteral("检验批记录 %1").arg(i).toUtf8();
            const QByteArray file = QStringLiteral("WS%1").arg(i).toUtf8();
            sqlite3_bind_double(insert, 1, KeyOf(i));
            sqlite3_bind_double(insert, 2, ParentOf(i));
            sqlite3_bind_text(insert, 3, title.constData(), int(title.size()), SQLITE_TRANSIENT);
            sqlite3_bind_int(insert, 4, i % 3);
            // `OriginPt` takes 500 distinct values: record 1234 gets 234.5, and record 500 gets
            // `KeyOf(0)` = 0.5.
            sqlite3_bind_double(insert, 5, KeyOf(i % 500));
            sqlite3_bind_int(insert, 6, i);
            sqlite3_bind_text(insert, 7, file.constData(), int(file.size()), SQLITE_TRANSIENT);
            // Step then reset lets the one prepared statement be rebound for the next record.
            sqlite3_step(insert);
            sqlite3_reset(insert);
        }
        sqlite3_finalize(insert);
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
        sqlite3_close(db);

        // The fixed seed gives both benchmarks of a pair the same keys in the same order on every
        // run.
        QRandomGenerator random(42);
        for (int n = 0; n < 1000; ++n)
            lookups.push_back(KeyOf(random.bounded(1, Records + 1)));
        for (int n = 0; n < 100; ++n)
            parents.push_back(KeyOf(random.bounded(1, Records / Fanout)));
    }
};

// The fixture is built on the first call; `main` calls this before running, so the fill is never
// timed.
Fixture &Data() {
    static Fixture fixture;
    return fixture;
}

// Opens read-write without create, so the fixture's file must already exist; it is closed on
// destruction.
struct RawDb {
    sqlite3 *db = nullptr;
    explicit RawDb(const QString &path) { sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr); }
    ~RawDb() { sqlite3_close(db); }
    // The caller owns the returned statement and finalizes it.
    sqlite3_stmt *Prepare(const char *sql) {
        sqlite3_stmt *stmt = nullptr;
        sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr);
        return stmt;
    }
};

// `sqlite3_column_text` is called before `sqlite3_column_bytes`, the order in which SQLite's byte
// count matches the text returned.
QString Text(sqlite3_stmt *stmt, int column) {
    return QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(stmt, column)),
                             sqlite3_column_bytes(stmt, column));
}

// `Pt` is the index field, matching the raw side's `WHERE Pt` and `ORDER BY Pt`.
void OpenTable(TTable &table) {
    table.SetDatabaseName(Data().dir.path());
    table.SetTableName("tree.DB");
    table.SetIndexFieldNames("Pt");
    table.Open();
}

void BM_FindKey_Layer(benchmark::State &state) {
    TTable table;
    OpenTable(table);
    // Fields are looked up once, so the timed loop only reads values.
    TField *fpt = table.FieldByName("Fpt");
    TField *title = table.FieldByName("Title");
    size_t n = 0;
    double sum = 0;
    for (auto _ : state) {
        // Cycles through the 1,000 prepared keys.
        const double key = Data().lookups[n++ % Data().lookups.size()];
        if (!table.FindKey({key}))
            state.SkipWithError("key not found");
        // The sum is passed to `DoNotOptimize` after the loop, so the reads cannot be dropped.
        sum += fpt->AsFloat();
        benchmark::DoNotOptimize(title->AsString());
    }
    benchmark::DoNotOptimize(sum);
    state.SetItemsProcessed(state.iterations());
}

void BM_FindKey_Raw(benchmark::State &state) {
    RawDb raw(Data().path);
    sqlite3_stmt *stmt = raw.Prepare("SELECT Fpt, Title FROM data WHERE Pt = ?");
    size_t n = 0;
    double sum = 0;
    for (auto _ : state) {
        sqlite3_bind_double(stmt, 1, Data().lookups[n++ % Data().lookups.size()]);
        if (sqlite3_step(stmt) != SQLITE_ROW)
            state.SkipWithError("key not found");
        sum += sqlite3_column_double(stmt, 0);
        benchmark::DoNotOptimize(Text(stmt, 1));
        // Reset ends this lookup's statement so the next bind is allowed.
        sqlite3_reset(stmt);
    }
    sqlite3_finalize(stmt);
    benchmark::DoNotOptimize(sum);
    state.SetItemsProcessed(state.iterations());
}

void BM_FullScan_Layer(benchmark::State &state) {
    TTable table;
    OpenTable(table);
    TField *pt = table.FieldByName("Pt");
    TField *fpt = table.FieldByName("Fpt");
    TField *title = table.FieldByName("Title");
    TField *type = table.FieldByName("Type");
    int64_t rows = 0;
    // Each iteration is one full pass over all 20,000 records.
    for (auto _ : state) {
        double sum = 0;
        for (table.First(); !table.Eof(); table.Next()) {
            sum += pt->AsFloat() + fpt->AsFloat() + type->AsInteger();
            benchmark::DoNotOptimize(title->AsString());
            ++rows;
        }
        benchmark::DoNotOptimize(sum);
    }
    // Items are records, so the reported rate is records per second on both sides.
    state.SetItemsProcessed(rows);
}

void BM_FullScan_Raw(benchmark::State &state) {
    RawDb raw(Data().path);
    sqlite3_stmt *stmt = raw.Prepare("SELECT Pt, Fpt, Title, Type FROM data ORDER BY Pt");
    int64_t rows = 0;
    for (auto _ : state) {
        double sum = 0;
        while (sqlite3_step(stmt) == SQLITE_ROW) {
            sum += sqlite3_column_double(stmt, 0) + sqlite3_column_double(stmt, 1) + sqlite3_column_int(stmt, 3);
            benchmark::DoNotOptimize(Text(stmt, 2));
            ++rows;
        }
        // Reset makes the next iteration run the query again from its first row.
        sqlite3_reset(stmt);
        benchmark::DoNotOptimize(sum);
    }
    sqlite3_finalize(stmt);
    state.SetItemsProcessed(rows);
}

void BM_FilteredScan_Layer(benchmark::State &state) {
    TTable table;
    OpenTable(table);
    // The filter is enabled once with placeholder text; the timed loop only swaps the text.
    table.SetFilter("fpt=0");
    table.SetFiltered(true);
    TField *pt = table.FieldByName("Pt");
    TField *title = table.FieldByName("Title");
    size_t n = 0;
    int64_t rows = 0;
    for (auto _ : state) {
        // Each iteration filters on one parent's key, formatted as text by `KeyText`.
        table.SetFilter("fpt=" + KeyText::FromDouble(Data().parents[n++ % Data().parents.size()]));
        double sum = 0;
        for (table.First(); !table.Eof(); table.Next()) {
            sum += pt->AsFloat();
            benchmark::DoNotOptimize(title->AsString());
            ++rows;
        }
        benchmark::DoNotOptimize(sum);
    }
    // Items are scans, so the rate is scans per second; `records` shows the average records per
    // scan, ten with this fixture.
    state.SetItemsProcessed(int64_t(state.iterations()));
    state.counters["records"] = benchmark::Counter(double(rows) / double(state.iterations()));
}

void BM_FilteredScan_Raw(benchmark::State &state) {
    RawDb raw(Data().path);
    sqlite3_stmt *stmt = raw.Prepare("SELECT Pt, Title FROM data WHERE Fpt = ? ORDER BY Pt");
    size_t n = 0;
    int64_t rows = 0;
    for (auto _ : state) {
        sqlite3_bind_double(stmt, 1, Data().parents[n++ % Data().parents.size()]);
        double sum = 0;
        while (sqlite3_step(stmt) == SQLITE_ROW) {
            sum += sqlite3_column_double(stmt, 0);
            benchmark::DoNotOptimize(Text(stmt, 1));
            ++rows;
        }
        sqlite3_reset(stmt);
        benchmark::DoNotOptimize(sum);
    }
    sqlite3_finalize(stmt);
    state.SetItemsProcessed(int64_t(state.iterations()));
    state.counters["records"] = benchmark::Counter(double(rows) / double(state.iterations()));
}

BENCHMARK(BM_FindKey_Layer);
BENCHMARK(BM_FindKey_Raw);
// Each pair shares one unit, so their times read side by side.
BENCHMARK(BM_FullScan_Layer)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FullScan_Raw)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FilteredScan_Layer)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FilteredScan_Raw)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    // Builds the fixture before any benchmark starts its timer.
    Data();
    TimeCollector reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("\nLayer rate / raw SQLite rate (target >= 0.5):\n");
    for (const char *name : {"FindKey", "FullScan", "FilteredScan"}) {
        // Rate is the inverse of time, so raw time over layer time is the layer's rate relative to
        // raw: 2 µs raw against 3 µs layer prints 0.67.
        const double layer = reporter.seconds(std::string("BM_") + name + "_Layer");
        const double raw = reporter.seconds(std::string("BM_") + name + "_Raw");
        // A pair missing either time, for example when excluded by `--benchmark_filter`, prints
        // nothing.
        if (layer > 0 && raw > 0)
            std::printf("  %-13s %.2f\n", name, raw / layer);
    }
    benchmark::Shutdown();
    return 0;
}
