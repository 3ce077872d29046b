// Speed of the spreadsheet component: opening and saving a typical worksheet
// (with its password) and a large workbook, computing 10,000 formulas,
// rendering an A4 page; opening is also set against a plain zlib inflate of
// the same payload.
#include "BenchSupport.h"
#include "CellPrinter.h"
#include "CllCodec.h"
#include "TCell.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <zlib.h>

namespace {

const QString Password = QStringLiteral("工作表密码");

// One temporary directory serves the whole process, created on first use, so files saved into it
// by one benchmark are still there for the next; this persistence is what saved() relies on.
QTemporaryDir &scratch() {
    static QTemporaryDir dir;
    return dir;
}

// One sheet of 40 columns and 60 rows, a note on every third cell, some
// formats and two pictures: a worksheet as the program keeps them.
void fillTypical(TCell &t) {
    // The count inserted is 40 minus (GetCols(0) - 1); with GetCols(0) returning 11, for instance,
    // it asks for 30 columns at position 11. The row insert below follows the same pattern for 60
    // rows.
    t.InsertCol(t.GetCols(0), 40 - (t.GetCols(0) - 1), 0);
    t.InsertRow(t.GetRows(0), 60 - (t.GetRows(0) - 1), 0);
    const int hei = t.FindFontIndex(QStringLiteral("黑体"), 1);
    const int grey = t.FindColorIndex(0xEEEEEE, 1);
    // n numbers the cells row by row from 0, advanced by the inner loop's ++n, and drives both the
    // cell text and which cells get a note.
    int n = 0;
    for (int r = 1; r <= 60; ++r)
        for (int c = 1; c <= 40; ++c, ++n) {
            // Every fourth column holds a number, e.g. row 2, column 4 gives 2 * 0.25 + 4 = 4.5;
            // the other columns hold text.
            if (c % 4 == 0)
                t.D(c, r, 0, r * 0.25 + c);
            else
                t.S(c, r, 0, QStringLiteral("检验项目%1").arg(n));
            // A row has 40 cells, which is not a multiple of 3, so the noted columns shift from
            // one row to the next.
            if (n % 3 == 0)
                t.SetCellNote(c, r, 0, QStringLiteral("Type=工程名称\r\nSetMax=3\r\nSetMin=-3\r\nqualified=true"));
            if (r == 1)
                t.SetCellFont(c, r, 0, hei);
            if (c == 1)
                t.SetCellInput(c, r, 0, 5);
            if (r % 5 == 0)
                t.SetCellBackColor(c, r, 0, grey);
            t.SetCellBorder(c, r, 0, 3, 2);
        }
    // Each picture is written to the scratch directory as a PNG and added from that path: the blue
    // one (i = 0) goes to column 5 and the red one to column 6, both on row 5.
    for (int i = 0; i < 2; ++i) {
        QImage img(120, 80, QImage::Format_RGB32);
        img.fill(i ? Qt::red : Qt::blue);
        const QString path = scratch().filePath(QStringLiteral("p%1.png").arg(i));
        img.save(path);
        t.SetCellImage(5 + i, 5, 0, t.AddImage(path), 1, 2, 2);
    }
    // The merge across row 1, columns 1 to 40, comes after every cell has been filled.
    t.MergeCells(1, 1, 40, 1);
}

void fillLarge(TCell &t) {
    // Together with the sheet already present, this gives the 20 sheets the loop below walks.
    t.InsertSheet(1, 19);
    for (int s = 0; s < 20; ++s) {
        t.InsertCol(t.GetCols(s), 100 - (t.GetCols(s) - 1), s);
        t.InsertRow(t.GetRows(s), 200 - (t.GetRows(s) - 1), s);
        for (int r = 1; r <= 200; ++r)
            for (int c = 1; c <= 100; ++c) {
                // The cells alternate between numbers and text in a checkerboard, 20 × 200 × 100 =
                // 400,000 cells in all.
                if ((r + c) % 2)
                    t.D(c, r, s, r * 100 + c);
                else
                    t.S(c, r, s, QStringLiteral("单元%1-%2").arg(r).arg(c));
            }
    }
}

// Builds and saves the file only the first time a name is asked for. A later call with the same
// name returns the existing file without calling fill or applying password.
QString saved(const char *name, void (*fill)(TCell &), const QString &password) {
    const QString path = scratch().filePath(QString::fromLatin1(name));
    if (!QFile::exists(path)) {
        TCell t;
        fill(t);
        t.SetFilePassword(password);
        t.SaveFile(path, 0);
    }
    return path;
}

// A workbook's payload compressed as a file carries it, with room to
// inflate it into.
struct Packed {
    // raw is the uncompressed payload, packed its compressed form, and out a buffer the size of
    // raw that receives each inflate.
    QByteArray raw, packed, out;

    explicit Packed(const Workbook &book) : raw(CllCodec::encodePayload(book)) {
        // compressBound gives the worst-case size. compress2 then overwrites clen with the real
        // length, and the resize trims packed to it. The codec's own level is used so the
        // comparison holds.
        uLongf clen = compressBound(uLong(raw.size()));
        packed = QByteArray(qsizetype(clen), '\0');
        compress2(reinterpret_cast<Bytef *>(packed.data()), &clen, reinterpret_cast<const Bytef *>(raw.constData()),
                  uLong(raw.size()), CllCodec::CompressionLevel);
        packed.resize(qsizetype(clen));
        // Allocating out here keeps allocation out of every timed inflate.
        out = QByteArray(raw.size(), '\0');
    }
    void inflate() {
        // olen must be reset on each call, because uncompress writes the decompressed length back
        // into it.
        uLongf olen = uLongf(out.size());
        uncompress(reinterpret_cast<Bytef *>(out.data()), &olen, reinterpret_cast<const Bytef *>(packed.constData()),
                   uLong(packed.size()));
    }
};

// Seconds of one plain zlib inflate of the payload of the workbook in path.
double inflateSeconds(const QString &path, const QString &password) {
    TCell t;
    t.OpenFile(path, password);
    Packed p(t.workbook());
    QElapsedTimer timer;
    timer.start();
    int rounds = 0;
    // Runs at least 5 rounds and at least 200 ms, then averages; for example, 50 rounds in 200 ms
    // gives 4 ms per inflate.
    while (rounds < 5 || timer.elapsed() < 200) {
        p.inflate();
        ++rounds;
    }
    return timer.nsecsElapsed() / 1e9 / rounds;
}

// Opens the file again and again; the counter vs_inflate is the open time
// divided by a plain zlib inflate of the same payload.
void open(benchmark::State &state, const QString &path, const QString &password) {
    double total = 0;
    qint64 n = 0;
    // Constructing the TCell is part of each timed open. The time is summed separately so that the
    // mean can be divided by the inflate time afterwards.
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        TCell t;
        if (t.OpenFile(path, password) != CllCodec::Ok)
            state.SkipWithError("open failed");
        benchmark::DoNotOptimize(t.GetTotalSheets());
        total += timer.nsecsElapsed() / 1e9;
        ++n;
    }
    // The guard avoids dividing by zero when no iteration ran. The inflate is timed after the
    // loop; for example, a 12 ms open against a 4 ms inflate gives 3.0.
    if (n > 0)
        state.counters["vs_inflate"] = total / n / inflateSeconds(path, password);
}

// The workbook is built once, outside the loop, so only SaveFile is timed. Each iteration
// overwrites the same file, and a result of zero or less counts as a failure.
void save(benchmark::State &state, void (*fill)(TCell &), const QString &password) {
    TCell t;
    fill(t);
    t.SetFilePassword(password);
    // The name differs from every name passed to saved(), so the cached files that open() reads
    // are never overwritten.
    const QString path = scratch().filePath(QStringLiteral("save.cll"));
    for (auto _ : state)
        if (t.SaveFile(path, 0) <= 0)
            state.SkipWithError("save failed");
}

void BM_TypicalOpenWithPassword(benchmark::State &state) {
    open(state, saved("typical-pw.cll", fillTypical, Password), Password);
}
void BM_TypicalSaveWithPassword(benchmark::State &state) { save(state, fillTypical, Password); }
void BM_TypicalOpenPlain(benchmark::State &state) { open(state, saved("typical.cll", fillTypical, QString()), QString()); }
void BM_LargeOpenWithPassword(benchmark::State &state) {
    open(state, saved("large-pw.cll", fillLarge, Password), Password);
}
void BM_LargeSaveWithPassword(benchmark::State &state) { save(state, fillLarge, Password); }

// Plain zlib inflate of the typical / large payload: the floor our open time is set against.
void inflateOnly(benchmark::State &state, void (*fill)(TCell &)) {
    // The payload comes from a workbook held in memory, not read from a file, and no password is
    // set on it.
    TCell t;
    fill(t);
    Packed p(t.workbook());
    for (auto _ : state) {
        p.inflate();
        benchmark::DoNotOptimize(p.out.data());
    }
    state.counters["payload_bytes"] = double(p.raw.size());
    state.counters["file_bytes"] = double(p.packed.size());
}
void BM_TypicalInflateOnly(benchmark::State &state) { inflateOnly(state, fillTypical); }
void BM_LargeInflateOnly(benchmark::State &state) { inflateOnly(state, fillLarge); }

void BM_CalculateAll10000Formulas(benchmark::State &state) {
    TCell t;
    // Row 1 holds the numbers 1 to 100, and rows 2 to 101 hold the 100 × 100 = 10,000 formulas
    // that the counter below reports.
    t.InsertCol(t.GetCols(0), 100 - (t.GetCols(0) - 1), 0);
    t.InsertRow(t.GetRows(0), 101 - (t.GetRows(0) - 1), 0);
    for (int c = 1; c <= 100; ++c)
        t.D(c, 1, 0, c);
    for (int r = 2; r <= 101; ++r)
        for (int c = 1; c <= 100; ++c)
            t.S(c, r, 0, c == 1 ? QStringLiteral("=A%1*2+1").arg(r - 1)
                                : QStringLiteral("=ROUND(%1%2+SUM(A%3:%1%3)/10, 2)")
                                      .arg(QChar('A' + (c - 1) % 26))
                                      .arg(r - 1)
                                      .arg(r - 1));
    for (auto _ : state) {
        t.workbook().touch(); // every value stale again
        t.CalculateAll();
    }
    state.counters["formulas"] = 10000;
}

void BM_RenderA4Page(benchmark::State &state) {
    TCell t;
    fillTypical(t);
    t.SetCellFontSize(3, 3, 0, 14);
    // Sheet 0 is paginated once, outside the loop, and only its first page is painted.
    const QVector<PrintPage> pages = CellPrinter::paginate(t.workbook(), 0);
    QImage img(794, 1123, QImage::Format_RGB32); // A4 at 96 dpi
    // 3780 dots per metre is about 96 / 0.0254, which matches the 96 dpi of the image size.
    img.setDotsPerMeterX(3780);
    img.setDotsPerMeterY(3780);
    for (auto _ : state) {
        img.fill(Qt::white);
        // The painter lives for one iteration, so it has ended before the next fill of the image.
        QPainter p(&img);
        CellPrinter::paintPage(p, t.workbook(), pages.first(), RenderOptions());
    }
    // The count of cells on the page is the block's columns times its rows.
    state.counters["cells_on_page"] = double(pages.first().block.cols() * pages.first().block.rows());
}

} // namespace

// Every benchmark reports its times in milliseconds.
BENCHMARK(BM_TypicalOpenWithPassword)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TypicalSaveWithPassword)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TypicalOpenPlain)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TypicalInflateOnly)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LargeOpenWithPassword)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LargeSaveWithPassword)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LargeInflateOnly)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CalculateAll10000Formulas)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RenderA4Page)->Unit(benchmark::kMillisecond);

// argc and argv go to BenchSupport::runUnderQt, with QApplication as the application type.
int main(int argc, char **argv) { return BenchSupport::runUnderQt<QApplication>(argc, argv); }
