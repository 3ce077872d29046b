// Speed of the spreadsheet widget on screen: repainting a full window of
// 1600 x 1000 pixels over a sheet of 100 columns and 200 rows with merged
// blocks, borders, colours and pictures, and scrolling through that sheet
// step by step (each step scrolls and repaints). The target is a full
// repaint under 16 ms, so that scrolling keeps 60 frames a second; Time is
// the time of one frame and frames_per_s the rate.
#include "BenchSupport.h"
#include "TCell.h"

#include <QApplication>
#include <QImage>
#include <QScrollBar>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

constexpr int Cols = 100, Rows = 200;

QTemporaryDir &scratch() {
    static QTemporaryDir dir;
    return dir;
}

// A shown widget over the sheet, created once.
TCell &widget() {
    static TCell *t = [] {
        auto *w = new TCell;
        w->InsertCol(w->GetCols(0), Cols - (w->GetCols(0) - 1), 0);
        w->InsertRow(w->GetRows(0), Rows - (w->GetRows(0) - 1), 0);
        const int blue = w->FindColorIndex(0xF5E6D2, 1);
        const int hei = w->FindFontIndex(QStringLiteral("黑体"), 1);
        for (int r = 1; r <= Rows; ++r)
            for (int c = 1; c <= Cols; ++c) {
                if ((r + c) % 3 == 0)
                    w->D(c, r, 0, r * 1.5 + c);
                else
                    w->S(c, r, 0, QStringLiteral("检验%1-%2").arg(r).arg(c));
                if (c == 1)
                    w->SetCellInput(c, r, 0, 5);
                if (r % 10 == 1)
                    w->SetCellBackColor(c, r, 0, blue);
                if (r % 10 == 1 && c % 5 == 1)
                    w->SetCellFont(c, r, 0, hei);
            }
        w->DrawGridLine(1, 1, Cols, Rows, 0, 2, -1);
        // Merged blocks: a title band every ten rows and 2 x 2 blocks between.
        for (int r = 1; r <= Rows; r += 10) {
            w->MergeCells(2, r, 6, r);
            for (int c = 10; c + 1 <= Cols; c += 12)
                w->MergeCells(c, r + 3, c + 1, r + 4);
        }
        // Pictures: a stamp in every fifth row, scaled into its cell.
        QImage img(120, 80, QImage::Format_RGB32);
        img.fill(QColor(0xCC, 0x22, 0x22));
        const QString path = scratch().filePath(QStringLiteral("stamp.png"));
        img.save(path);
        const int pic = w->AddImage(path);
        for (int r = 5; r <= Rows; r += 5)
            for (int c = 8; c <= Cols; c += 15)
                w->SetCellImage(c, r, 0, pic, 1 | 2, 2, 2);
        w->SetRdonlyCellColor(0xEEEEEE);
        w->resize(1600, 1000);
        w->show();
        QApplication::processEvents();
        return w;
    }();
    return *t;
}

void BM_FullRepaint1600x1000(benchmark::State &state) {
    TCell &t = widget();
    t.MoveToCell(3, 3);
    for (auto _ : state)
        t.repaint();
    state.counters["frames_per_s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}

// Scrolls by step pixels per frame, wrapping at the end; every step paints
// what the scroll asks for (what comes into view) before the next.
void scrollThrough(benchmark::State &state, Qt::Orientation orientation, int step) {
    TCell &t = widget();
    QScrollBar *bar = t.findChild<QScrollBar *>(orientation == Qt::Vertical ? QStringLiteral("cellVScroll")
                                                                             : QStringLiteral("cellHScroll"));
    bar->setValue(0);
    for (auto _ : state) {
        const int next = bar->value() + step;
        bar->setValue(next > bar->maximum() ? 0 : next);
        QApplication::processEvents();
    }
    state.counters["frames_per_s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["range_px"] = bar->maximum();
}

void BM_ScrollDownByRows(benchmark::State &state) { scrollThrough(state, Qt::Vertical, 20); }
void BM_ScrollDownSmooth(benchmark::State &state) { scrollThrough(state, Qt::Vertical, 3); }
void BM_ScrollRightByColumns(benchmark::State &state) { scrollThrough(state, Qt::Horizontal, 64); }

// A long sheet (30 columns, 20,000 rows, text in every cell): a wheel step
// of three rows at a time, somewhere in the middle, costs what a short
// sheet's does.
void BM_ScrollLargeSheet(benchmark::State &state) {
    static TCell *big = [] {
        auto *w = new TCell;
        w->InsertCol(w->GetCols(0), 30 - (w->GetCols(0) - 1), 0);
        w->InsertRow(w->GetRows(0), 20000 - (w->GetRows(0) - 1), 0);
        for (int r = 1; r <= 20000; ++r)
            for (int c = 1; c <= 30; ++c)
                w->S(c, r, 0, QStringLiteral("%1-%2").arg(r).arg(c));
        w->resize(1600, 1000);
        w->show();
        QApplication::processEvents();
        return w;
    }();
    QScrollBar *bar = big->findChild<QScrollBar *>(QStringLiteral("cellVScroll"));
    bar->setValue(bar->maximum() / 2);
    QApplication::processEvents();
    int step = 60;
    for (auto _ : state) {
        if (bar->value() + step > bar->maximum() || bar->value() + step < 0)
            step = -step;
        bar->setValue(bar->value() + step);
        QApplication::processEvents();
    }
    state.counters["frames_per_s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["rows"] = 20000;
}

void BM_FullRepaintZoom150(benchmark::State &state) {
    TCell &t = widget();
    t.SetScreenScale(0, 1.5);
    for (auto _ : state)
        t.repaint();
    t.SetScreenScale(0, 1.0);
    state.counters["frames_per_s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}

} // namespace

BENCHMARK(BM_FullRepaint1600x1000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FullRepaintZoom150)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScrollDownByRows)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScrollDownSmooth)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScrollRightByColumns)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScrollLargeSheet)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv) { return BenchSupport::runUnderQt<QApplication>(argc, argv); }
