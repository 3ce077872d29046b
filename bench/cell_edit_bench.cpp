// A person typing a measured value into a shown worksheet window: "10" and
// Enter through key events into a cell whose note says max=[10], timed from
// the Enter key until the window has painted the cell with its mark (the
// limit formulas, the sign rule, the judging that sets the circle, the store
// as a number, and a repaint of the whole grid made at once rather than at
// the platform's next frame). The baseline is the same typing into a cell
// without a note, which keeps "10" as typed. Target: under 16 ms. Prints
// both and their ratio, or why a case has no figure.

#include "TimeCollector.h"

#include "CellEditor.h"
#include "TCell.h"
#include "TformDocument.h"

#include <QApplication>
#include <QImage>
#include <QTemporaryDir>
#include <QTest>

#include <chrono>
#include <cstdio>
#include <string>

namespace {

// Counts the paints of a widget.
class PaintCounter : public QObject {
public:
    int paints = 0;
    bool eventFilter(QObject *, QEvent *e) override {
        if (e->type() == QEvent::Paint)
            ++paints;
        return false;
    }
};

PaintCounter &Paints() {
    static PaintCounter counter;
    return counter;
}

constexpr int Sheet = 0;
constexpr int JudgedCol = 2, PlainCol = 4, Row = 3;

// The shown window, made once, with a circle mark picture and the judged cell.
TformDocument *Window() {
    static TformDocument *window = [] {
        static QTemporaryDir dir;
        auto *w = new TformDocument(nullptr, 1, 0, nullptr);
        QImage circle(24, 24, QImage::Format_ARGB32);
        circle.fill(Qt::transparent);
        const QString path = dir.filePath(QStringLiteral("circle.png"));
        circle.save(path);
        w->circleImageIndex = w->docCell->AddImage(path);
        w->autoFillSigned = true;
        w->autoFillSignNewLine = true;
        w->docCell->SetCellNote(JudgedCol, Row, Sheet, QStringLiteral("max=[10]\r\nmin=[5]"));
        w->docCell->installEventFilter(&Paints());
        w->resize(1024, 700);
        w->show();
        QApplication::processEvents();
        // Without a project tree the window hides its sheet; show it.
        w->SetSheetVisible(true);
        QApplication::processEvents();
        return w;
    }();
    return window;
}

// Types "10" and Enter into (col, Row); the time from Enter to the painted
// window is the iteration's. A judged cell stores the signed number and
// takes the circle; a plain one stores "10" as typed, a number without a
// mark.
void TypeTen(benchmark::State &state, int col, bool judged) {
    TformDocument *window = Window();
    TCell *cell = window->docCell;
    for (auto _ : state) {
        cell->S(col, Row, Sheet, QString());
        cell->SetCellImage(col, Row, Sheet, -1, 0, 0, 0);
        cell->MoveToCell(col, Row);
        QApplication::processEvents();
        QTest::keyClick(cell, Qt::Key_1);
        auto *editor = cell->findChild<CellEditor *>();
        if (!cell->isEditing() || !editor) {
            state.SkipWithError("no editor opened");
            return;
        }
        QTest::keyClick(editor, Qt::Key_0);
        const int paintsBefore = Paints().paints;
        const auto start = std::chrono::steady_clock::now();
        QTest::keyClick(editor, Qt::Key_Return);
        QApplication::processEvents();
        // The platform paints at its next frame; paint now instead, so the
        // figure is our work and not the frame clock.
        cell->repaint();
        const auto end = std::chrono::steady_clock::now();
        state.SetIterationTime(std::chrono::duration<double>(end - start).count());
        if (Paints().paints == paintsBefore) {
            state.SkipWithError("the cell was not painted");
            return;
        }
        const QString stored = cell->GetCellString(col, Row, Sheet);
        if (stored != (judged ? QStringLiteral("+\r\n10") : QStringLiteral("10")) ||
            cell->IsNumberCell(col, Row, Sheet) != 1 ||
            (cell->GetCellImageIndex(col, Row, Sheet) == window->circleImageIndex) != judged) {
            const std::string why = "the entry was not stored and judged as expected: stored \"" +
                                    stored.toStdString() + '"' +
                                    (cell->IsNumberCell(col, Row, Sheet) == 1 ? " as a number" : " as text") +
                                    ((cell->GetCellImageIndex(col, Row, Sheet) == window->circleImageIndex)
                                         ? ", with the circle"
                                         : ", without the circle");
            state.SkipWithError(why.c_str());
            return;
        }
    }
}

void BM_TypeIntoPlainCell(benchmark::State &state) { TypeTen(state, PlainCol, false); }
void BM_TypeIntoJudgedCell(benchmark::State &state) { TypeTen(state, JudgedCol, true); }

} // namespace

int main(int argc, char **argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    auto reg = [](const char *name, void (*fn)(benchmark::State &)) {
        benchmark::RegisterBenchmark(name, fn)->Unit(benchmark::kMillisecond)->UseManualTime()->MinTime(0.5);
    };
    reg("TypeIntoPlainCell", BM_TypeIntoPlainCell);
    reg("TypeIntoJudgedCell", BM_TypeIntoJudgedCell);
    TimeCollector reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const double plain = reporter.seconds("TypeIntoPlainCell/") * 1000;
    const double judged = reporter.seconds("TypeIntoJudgedCell/") * 1000;
    const char *notMeasured = "not measured: the case did not run (left out by --benchmark_filter, or its error above)";
    std::printf("\nTyping \"10\" and Enter, from the key to the painted cell:\n");
    if (plain > 0)
        std::printf("  cell without a note:     %8.3f ms\n", plain);
    else
        std::printf("  cell without a note:     %s\n", notMeasured);
    if (judged > 0)
        std::printf("  cell with max=[10]:      %8.3f ms (target under 16 ms)\n", judged);
    else
        std::printf("  cell with max=[10]:      %s\n", notMeasured);
    if (plain > 0 && judged > 0)
        std::printf("  judged / plain: %.2f\n", judged / plain);
    else
        std::printf("  judged / plain: not measured: a case above has no figure\n");
    benchmark::Shutdown();
    return 0;
}
