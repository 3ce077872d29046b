// Cost of the drawing editor on large drawings (an even mix of the five
// kinds, texts included, 10 to 100 px, widths 1 to 4, every other box and
// half circle filled, over 800 x 520):
// - saving 10,000 shapes against writing the same bytes through QSaveFile,
//   and loading them into a new drawing against QFile::readAll of the same
//   file, and loading them again over a drawing of as many shapes;
// - drags on the editor's surface over 2,000 shapes, each pointer move
//   repainted at once: moving a selected shape, and drawing a rectangle with
//   the rectangle tool (targets: the first frame under 50 ms; the mean and
//   the worst of the later frames under 16 ms), beside a whole repaint.
// Run it on one core: taskset -c 0 build/bin/drawing_bench

#include "BenchSupport.h"
#include "Drawing.h"
#include "OGLShape.h"
#include "TCanvasPanel.h"
#include "TOpenGLPanel.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QMouseEvent>
#include <QRandomGenerator>
#include <QSaveFile>
#include <QTemporaryDir>
#include <QWindow>

#include <algorithm>
#include <memory>
#include <cstdio>
#include <map>
#include <string>

namespace {

constexpr int LoadShapes = 10000;
constexpr int DragShapes = 2000;
constexpr int FramesPerDrag = 100;

void fill(Drawing &d, int count) {
    d.backColor = 0xFFFFFF;
    d.SetBaseBounds({0, 0, 800, 520});
    QRandomGenerator rng(2026);
    for (int i = 0; i < count; ++i) {
        const int kind = i % 5 + 1;
        const int x = rng.bounded(700), y = rng.bounded(420);
        const int w = 10 + rng.bounded(91), h = 10 + rng.bounded(91);
        const float width = float(1 + rng.bounded(4));
        const quint32 color = rng.generate() & 0xFFFFFF;
        const quint8 style = quint8(i / 5 % 2);
        switch (kind) {
        case OGLShape::LineKind: d.CreateLine({x, y}, {x + w, y + h}, color, width); break;
        case OGLShape::RectangleKind: d.CreateRectangle({x, y}, {x + w, y + h}, style, color, ~color, width); break;
        case OGLShape::EllipseKind: d.CreateEllipse({x, y}, {x + w, y + h}, style, color, ~color, width); break;
        case OGLShape::SemiEllipseKind: d.CreateSemiEllipse({x, y}, {x + w, y}, style, color, ~color, width); break;
        default: {
            ShapeFont font;
            font.name = QStringLiteral("宋体");
            font.height = -(10 + h / 10);
            font.size = 7 + h / 10;
            font.color = color;
            d.CommitText(QStringLiteral("施工%1").arg(i), {x, y}, font);
        }
        }
    }
    d.modified = false;
}

QTemporaryDir &folder() {
    static QTemporaryDir dir;
    return dir;
}

QString benchFile() {
    return folder().filePath(QStringLiteral("bench.kdg"));
}

Drawing &benchDrawing() {
    static Drawing *d = [] {
        auto *drawing = new Drawing;
        fill(*drawing, LoadShapes);
        drawing->SaveToFile(benchFile());
        return drawing;
    }();
    return *d;
}

void BM_SaveDrawing(benchmark::State &state) {
    Drawing &d = benchDrawing();
    const QString path = folder().filePath(QStringLiteral("save.kdg"));
    for (auto _ : state) {
        if (!d.SaveToFile(path))
            state.SkipWithError("save failed");
    }
}
BENCHMARK(BM_SaveDrawing)->Unit(benchmark::kMillisecond);

void BM_SaveSameBytesPlain(benchmark::State &state) {
    benchDrawing();
    QFile in(benchFile());
    in.open(QIODevice::ReadOnly);
    const QByteArray bytes = in.readAll();
    const QString path = folder().filePath(QStringLiteral("plain.kdg"));
    for (auto _ : state) {
        QSaveFile out(path);
        if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size() || !out.commit())
            state.SkipWithError("write failed");
    }
}
BENCHMARK(BM_SaveSameBytesPlain)->Unit(benchmark::kMillisecond);

// A load into a new drawing, as the editor's dialog opens one; the drawing
// of the load before is destroyed outside the time, as a dialog closed
// earlier gave its memory back.
void BM_LoadDrawing(benchmark::State &state) {
    benchDrawing();
    std::unique_ptr<Drawing> before;
    for (auto _ : state) {
        auto d = std::make_unique<Drawing>();
        if (!d->LoadFromFile(benchFile()))
            state.SkipWithError("load failed");
        state.PauseTiming();
        before = std::move(d);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_LoadDrawing)->Unit(benchmark::kMillisecond);

// A load replacing a drawing of as many shapes, which it destroys.
void BM_ReloadDrawing(benchmark::State &state) {
    benchDrawing();
    Drawing d;
    for (auto _ : state) {
        if (!d.LoadFromFile(benchFile()))
            state.SkipWithError("load failed");
    }
}
BENCHMARK(BM_ReloadDrawing)->Unit(benchmark::kMillisecond);

void BM_ReadAllPlain(benchmark::State &state) {
    benchDrawing();
    for (auto _ : state) {
        QFile f(benchFile());
        f.open(QIODevice::ReadOnly);
        benchmark::DoNotOptimize(f.readAll());
    }
}
BENCHMARK(BM_ReadAllPlain)->Unit(benchmark::kMillisecond);

// The editor's surface (800 x 520) in its host, shown, holding the drag
// drawing.
struct Surface {
    Surface() {
        host.resize(816, 536);
        host.show();
        for (int i = 0; i < 100 && !(host.windowHandle() && host.windowHandle()->isExposed()); ++i)
            QApplication::processEvents(QEventLoop::AllEvents, 10);
        fill(surface().drawing(), DragShapes);
        surface().repaint();
    }
    TOpenGLPanel &surface() { return *host.surface; }
    void send(QEvent::Type type, QPoint p, Qt::MouseButton button, Qt::MouseButtons buttons) {
        QMouseEvent e(type, QPointF(p), surface().mapToGlobal(QPointF(p)), button, buttons, Qt::NoModifier);
        QApplication::sendEvent(&surface(), &e);
    }
    // A drag from start through FramesPerDrag pointer moves, each painted
    // at once; the first frame and the later ones are timed apart.
    void drag(QPoint start, benchmark::State &state) {
        send(QEvent::MouseButtonPress, start, Qt::LeftButton, Qt::LeftButton);
        for (int i = 1; i <= FramesPerDrag; ++i) {
            QElapsedTimer frame;
            frame.start();
            send(QEvent::MouseMove, start + QPoint(i % 50, i % 30), Qt::NoButton, Qt::LeftButton);
            surface().repaint();
            const double ms = frame.nsecsElapsed() / 1e6;
            if (i == 1) {
                firstWorst = std::max(firstWorst, ms);
            } else {
                worst = std::max(worst, ms);
                total += ms;
                ++frames;
            }
        }
        send(QEvent::MouseButtonRelease, start + QPoint(FramesPerDrag % 50, FramesPerDrag % 30), Qt::LeftButton,
             Qt::NoButton);
        state.counters["first_frame_ms"] = firstWorst;
        state.counters["mean_frame_ms"] = frames ? total / frames : 0;
        state.counters["worst_frame_ms"] = worst;
    }
    TCanvasPanel host;
    double firstWorst = 0, worst = 0, total = 0;
    int frames = 0;
};

// A whole repaint of the surface, as after any change outside a drag.
void BM_FullPaint(benchmark::State &state) {
    Surface s;
    for (auto _ : state)
        s.surface().repaint();
}
BENCHMARK(BM_FullPaint)->Unit(benchmark::kMillisecond);

// A selected shape moved over the others.
void BM_MoveDrag(benchmark::State &state) {
    Surface s;
    Drawing &d = s.surface().drawing();
    OGLShape *moved = d.shape(d.shapeCount() / 2 + 2);  // a rectangle near the middle of the order
    for (auto _ : state) {
        state.PauseTiming();
        d.DeselectAll();
        moved->selected = true;
        d.currentIndex = d.indexOf(moved);
        // Press on a point of its body away from its handles.
        QPoint start;
        for (int y = 0; y < 520 && start.isNull(); ++y)
            for (int x = 0; x < 800; ++x)
                if (moved->BodyCursor(x, y) != OGLShape::crNo && moved->HandleHitTest(x, y) == OGLShape::crNo) {
                    start = QPoint(x, y);
                    break;
                }
        state.ResumeTiming();
        s.drag(start, state);
    }
}
BENCHMARK(BM_MoveDrag)->Unit(benchmark::kMillisecond)->Iterations(5);

// A rectangle drawn with the rectangle tool; each drag's rectangle is
// deleted again.
void BM_CreationDrag(benchmark::State &state) {
    Surface s;
    s.surface().SetDrawTool(TOpenGLPanel::ToolRectangle);
    Drawing &d = s.surface().drawing();
    for (auto _ : state) {
        s.drag(QPoint(300, 200), state);
        state.PauseTiming();
        d.shape(d.shapeCount() - 1)->hidden = true;
        state.ResumeTiming();
    }
}
BENCHMARK(BM_CreationDrag)->Unit(benchmark::kMillisecond)->Iterations(5);

// Keeps each run's time per iteration and counters and prints the figures
// against their targets at the end; a figure whose case did not run says so.
class TargetReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run> &runs) override {
        for (const Run &r : runs) {
            if (!r.error_occurred && r.iterations > 0 && r.run_type == Run::RT_Iteration) {
                const std::string name = r.benchmark_name().substr(0, r.benchmark_name().find('/'));
                seconds[name] = r.real_accumulated_time / double(r.iterations);
                for (const auto &[key, counter] : r.counters)
                    counters[name][key] = counter.value;
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }
    void Finalize() override {
        ConsoleReporter::Finalize();
        const char *notMeasured = "not measured: the case did not run (left out by --benchmark_filter, or its "
                                  "error above)";
        auto ratio = [&](const char *what, const char *a, const char *b) {
            if (seconds.count(a) && seconds.count(b) && seconds[b] > 0)
                std::printf("%s %.2f\n", what, seconds[a] / seconds[b]);
            else
                std::printf("%s %s\n", what, notMeasured);
        };
        ratio("save / plain QSaveFile write: ", "BM_SaveDrawing", "BM_SaveSameBytesPlain");
        ratio("load / plain QFile::readAll:  ", "BM_LoadDrawing", "BM_ReadAllPlain");
        ratio("reload / plain QFile::readAll:", "BM_ReloadDrawing", "BM_ReadAllPlain");
        if (seconds.count("BM_FullPaint"))
            std::printf("a whole repaint of %d shapes: %.2f ms\n", DragShapes, seconds["BM_FullPaint"] * 1e3);
        else
            std::printf("a whole repaint of %d shapes: %s\n", DragShapes, notMeasured);
        for (const char *name : {"BM_MoveDrag", "BM_CreationDrag"}) {
            if (!counters.count(name)) {
                std::printf("%s on %d shapes: %s\n", name + 3, DragShapes, notMeasured);
                continue;
            }
            auto &c = counters[name];
            std::printf("%s on %d shapes: first frame %.2f ms (target < 50), later frames mean %.2f ms, worst "
                        "%.2f ms (target < 16)\n",
                        name + 3, DragShapes, c["first_frame_ms"], c["mean_frame_ms"], c["worst_frame_ms"]);
        }
    }
    std::map<std::string, double> seconds;
    std::map<std::string, std::map<std::string, double>> counters;
};

} // namespace

int main(int argc, char **argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    TargetReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
