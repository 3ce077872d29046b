// Cost of the drawing editor's model on a drawing of 10,000 shapes (an even
// mix of the five kinds, 10 to 100 px, widths 1 to 4, over 800 x 520):
// saving against writing the same bytes through QSaveFile, loading against
// QFile::readAll of the same file, and painting it at zoom 1 on a QImage.
// Prints the save and load ratios (target: at most 3 each) and the paint
// time per kind in bands on the worker threads (target: all of it under
// 16 ms) beside the time of one pass on one thread, and a drag of one shape on
// the editor's surface (800 x 520): 100 pointer moves, each repainted at
// once, with the mean and the worst frame (target: under 16 ms).

#include "BenchSupport.h"
#include "Drawing.h"
#include "OGLShape.h"
#include "PainterCanvas.h"
#include "TCanvasPanel.h"
#include "TOpenGLPanel.h"

#include <benchmark/benchmark.h>

#include <QFile>
#include <QApplication>
#include <QElapsedTimer>
#include <QWindow>
#include <QMouseEvent>
#include <QImage>
#include <QPainter>
#include <QRandomGenerator>
#include <QSaveFile>
#include <QTemporaryDir>
#include <QThread>

#include <cstdio>
#include <ctime>
#include <map>
#include <string>

namespace {

constexpr int ShapeCount = 10000;

// Adds the bench drawing's shapes; kind = 0 for all five kinds, else only
// shapes of that kind (same places as in the full drawing).
void fill(Drawing &d, int onlyKind = 0) {
    d.backColor = 0xFFFFFF;
    d.SetBaseBounds({0, 0, 800, 520});
    QRandomGenerator rng(2026);
    for (int i = 0; i < ShapeCount; ++i) {
        const int kind = i % 5 + 1;
        const int x = rng.bounded(700), y = rng.bounded(420);
        const int w = 10 + rng.bounded(91), h = 10 + rng.bounded(91);
        const float width = float(1 + rng.bounded(4));
        const quint32 color = rng.generate() & 0xFFFFFF;
        if (onlyKind && kind != onlyKind)
            continue;
        switch (kind) {
        case OGLShape::LineKind: d.CreateLine({x, y}, {x + w, y + h}, color, width); break;
        case OGLShape::RectangleKind: d.CreateRectangle({x, y}, {x + w, y + h}, 0, color, 0, width); break;
        case OGLShape::EllipseKind: d.CreateEllipse({x, y}, {x + w, y + h}, 0, color, 0, width); break;
        case OGLShape::SemiEllipseKind: d.CreateSemiEllipse({x, y}, {x + w, y}, 0, color, 0, width); break;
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
        fill(*drawing);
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

void BM_LoadDrawing(benchmark::State &state) {
    benchDrawing();
    Drawing d;
    for (auto _ : state) {
        if (!d.LoadFromFile(benchFile()))
            state.SkipWithError("load failed");
    }
}
BENCHMARK(BM_LoadDrawing)->Unit(benchmark::kMillisecond);

void BM_ReadAllPlain(benchmark::State &state) {
    benchDrawing();
    for (auto _ : state) {
        QFile f(benchFile());
        f.open(QIODevice::ReadOnly);
        benchmark::DoNotOptimize(f.readAll());
    }
}
BENCHMARK(BM_ReadAllPlain)->Unit(benchmark::kMillisecond);

// Paints the drawing (kind 0) or only the shapes of one kind: in bands on
// the worker threads (BM_Paint), or in one pass on one thread (BM_PaintOnePass).
void paintBench(benchmark::State &state, bool banded) {
    const int kind = int(state.range(0));
    Drawing local;
    Drawing &d = kind == 0 ? benchDrawing() : local;
    if (kind != 0)
        fill(local, kind);
    QImage image(800, 520, QImage::Format_RGB32);
    auto paint = [&] { d.PaintShapes(image, nullptr, banded ? 0 : 1); };
    // One paint to warm the font caches.
    paint();
    const std::clock_t cpu = std::clock();
    for (auto _ : state) {
        image.fill(Qt::white);
        paint();
    }
    // Processor time of every thread of the process, per paint.
    state.counters["all_threads_cpu_ms"] =
        state.iterations() ? double(std::clock() - cpu) * 1e3 / CLOCKS_PER_SEC / double(state.iterations()) : 0;
}

void BM_Paint(benchmark::State &state) {
    paintBench(state, true);
}
BENCHMARK(BM_Paint)->Arg(0)->Arg(1)->Arg(2)->Arg(3)->Arg(4)->Arg(5)->Unit(benchmark::kMillisecond);

void BM_PaintOnePass(benchmark::State &state) {
    paintBench(state, false);
}
BENCHMARK(BM_PaintOnePass)->Arg(0)->Arg(1)->Arg(2)->Arg(3)->Arg(4)->Arg(5)->Unit(benchmark::kMillisecond);

// One selected shape dragged over the full drawing on the surface widget.
void BM_SurfaceDrag(benchmark::State &state) {
    TCanvasPanel host;
    host.resize(816, 536);
    host.show();
    for (int i = 0; i < 100 && !(host.windowHandle() && host.windowHandle()->isExposed()); ++i)
        QApplication::processEvents(QEventLoop::AllEvents, 10);
    TOpenGLPanel *surface = host.surface;
    fill(surface->drawing());
    OGLShape *moved = surface->drawing().shape(surface->drawing().shapeCount() - 1);
    moved->selected = true;
    surface->drawing().currentIndex = surface->drawing().shapeCount() - 1;
    surface->repaint();
    double worst = 0, total = 0;
    int frames = 0;
    auto send = [&](QEvent::Type type, QPoint p, Qt::MouseButton button, Qt::MouseButtons buttons) {
        QMouseEvent e(type, QPointF(p), surface->mapToGlobal(QPointF(p)), button, buttons, Qt::NoModifier);
        QApplication::sendEvent(surface, &e);
    };
    for (auto _ : state) {
        state.PauseTiming();
        surface->drawing().DeselectAll();
        moved->selected = true;
        // Press on a point of the moved shape's body.
        QPoint start;
        for (int y = 0; y < 520 && start.isNull(); ++y)
            for (int x = 0; x < 800; ++x)
                if (moved->BodyCursor(x, y) != OGLShape::crNo && moved->HandleHitTest(x, y) == OGLShape::crNo) {
                    start = QPoint(x, y);
                    break;
                }
        state.ResumeTiming();
        send(QEvent::MouseButtonPress, start, Qt::LeftButton, Qt::LeftButton);
        for (int i = 1; i <= 100; ++i) {
            QElapsedTimer frame;
            frame.start();
            send(QEvent::MouseMove, start + QPoint(i % 50, i % 30), Qt::NoButton, Qt::LeftButton);
            surface->repaint();
            const double ms = frame.nsecsElapsed() / 1e6;
            worst = std::max(worst, ms);
            total += ms;
            ++frames;
        }
        send(QEvent::MouseButtonRelease, start, Qt::LeftButton, Qt::NoButton);
    }
    QElapsedTimer full;
    full.start();
    surface->repaint();
    const double fullMs = full.nsecsElapsed() / 1e6;
    state.counters["mean_frame_ms"] = frames ? total / frames : 0;
    state.counters["worst_frame_ms"] = worst;
    state.counters["full_paint_ms"] = fullMs;
    std::printf("surface drag: mean frame %.2f ms, worst %.2f ms, one full paint %.2f ms (target < 16 ms)\n",
                frames ? total / frames : 0, worst, fullMs);
}
BENCHMARK(BM_SurfaceDrag)->Unit(benchmark::kMillisecond)->Iterations(1);

// Keeps each run's time per iteration and prints the ratios at the end.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run> &runs) override {
        for (const Run &r : runs) {
            if (r.iterations > 0 && r.run_type == Run::RT_Iteration) {
                seconds[r.benchmark_name()] = r.real_accumulated_time / double(r.iterations);
                if (auto c = r.counters.find("all_threads_cpu_ms"); c != r.counters.end())
                    allThreadsCpuMs[r.benchmark_name()] = c->second.value;
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }
    void Finalize() override {
        ConsoleReporter::Finalize();
        auto ratio = [&](const char *a, const char *b) {
            return seconds.count(a) && seconds.count(b) && seconds[b] > 0 ? seconds[a] / seconds[b] : -1.0;
        };
        std::printf("save / plain QSaveFile write: %.2f (target <= 3)\n", ratio("BM_SaveDrawing", "BM_SaveSameBytesPlain"));
        std::printf("load / plain QFile::readAll:  %.2f (target <= 3)\n", ratio("BM_LoadDrawing", "BM_ReadAllPlain"));
        const char *kinds[] = {"all", "texts", "lines", "rectangles", "ellipses", "half circles"};
        for (int k = 0; k <= 5; ++k) {
            const std::string name = "BM_Paint/" + std::to_string(k);
            const std::string onePass = "BM_PaintOnePass/" + std::to_string(k);
            if (seconds.count(name))
                std::printf("paint %-12s %.2f ms (CPU of all threads %.2f ms)%s\n", kinds[k], seconds[name] * 1e3,
                            allThreadsCpuMs[name], k == 0 ? " (target < 16 ms)" : "");
            if (seconds.count(onePass))
                std::printf("  in one pass on one thread: %.2f ms\n", seconds[onePass] * 1e3);
        }
        std::printf("paint threads: %d\n", QThread::idealThreadCount());
    }
    std::map<std::string, double> seconds, allThreadsCpuMs;
};

} // namespace

int main(int argc, char **argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
