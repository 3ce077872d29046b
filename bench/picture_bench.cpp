// Cost of cell pictures: decoding a JPEG through libjpeg, loading and playing
// a metafile of a few thousand records, and writing one; and the raster copy
// at 1200 x 900 (what the .xlsx export makes) and the print (a PDF at 300
// dpi, the picture 1200 x 900 of its pixels) of each hostile metafile: the
// fuzz seeds of one record of tens of thousands of edges, and pictures of
// thousands of records that each paint the whole picture, set a pixel, cut
// the clip or keep a large path aside (those of the picture tests). Last,
// the slowest of them against the second a picture may take.

#include "BenchSupport.h"
#include "CellPicture.h"
#include "EmfWriter.h"
#include "MetafilePaintDevice.h"
#include "PictureTestSupport.h"
#include "TimeCollector.h"
#include "WmfWriter.h"

#include <benchmark/benchmark.h>

#include <QBuffer>
#include <QFile>
#include <QGuiApplication>
#include <QImageWriter>
#include <QPainter>
#include <QPdfWriter>

#include <cstdio>
#include <string>

namespace {

// A sketch-like figure of n shapes with some text.
void paintShapes(QPainter &p, int n) {
    QFont f(QStringLiteral("宋体"));
    f.setPixelSize(14);
    p.setFont(f);
    for (int i = 0; i < n; ++i) {
        const int x = (i * 37) % 560, y = (i * 53) % 380;
        p.setPen(QPen(QColor(i % 255, 0, 0), 1 + i % 3));
        p.setBrush(i % 2 ? QBrush(QColor(0, i % 255, 200)) : QBrush(Qt::NoBrush));
        switch (i % 4) {
        case 0: p.drawRect(x, y, 30, 20); break;
        case 1: p.drawEllipse(x, y, 30, 20); break;
        case 2: p.drawLine(x, y, x + 40, y + 10); break;
        default: p.drawText(x, y + 14, QStringLiteral("合格 %1").arg(i)); break;
        }
    }
}

QByteArray metafile(bool wmf, int shapes) {
    std::unique_ptr<MetafileTarget> w;
    if (wmf)
        w = std::make_unique<WmfWriter>(QSize(600, 400));
    else
        w = std::make_unique<EmfWriter>(QSize(600, 400));
    MetafilePaintDevice device(*w);
    QPainter p(&device);
    paintShapes(p, shapes);
    p.end();
    return w->data();
}

void BM_JpegDecode(benchmark::State &state) {
    QImage img(1024, 768, QImage::Format_RGB32);
    QPainter(&img).fillRect(img.rect(), QLinearGradient(0, 0, 1024, 768));
    QByteArray bytes;
    QBuffer buf(&bytes);
    buf.open(QIODevice::WriteOnly);
    QImageWriter(&buf, "jpeg").write(img);
    for (auto _ : state)
        benchmark::DoNotOptimize(CellPicture::fromData(bytes).isNull());
}
BENCHMARK(BM_JpegDecode)->Unit(benchmark::kMillisecond);

void BM_MetafileLoad(benchmark::State &state) {
    const QByteArray bytes = metafile(state.range(0) == 0, 2000);
    for (auto _ : state)
        benchmark::DoNotOptimize(CellPicture::fromData(bytes).isNull());
    state.SetBytesProcessed(state.iterations() * bytes.size());
}
BENCHMARK(BM_MetafileLoad)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);  // 0 WMF, 1 EMF

void BM_MetafilePlay(benchmark::State &state) {
    const CellPicture pic = CellPicture::fromData(metafile(state.range(0) == 0, 2000));
    QImage target(600, 400, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        target.fill(Qt::white);
        QPainter p(&target);
        p.setRenderHint(QPainter::Antialiasing);
        pic.draw(p, QRectF(0, 0, 600, 400));
    }
}
BENCHMARK(BM_MetafilePlay)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_MetafileWrite(benchmark::State &state) {
    for (auto _ : state)
        benchmark::DoNotOptimize(metafile(state.range(0) == 0, 2000).size());
}
BENCHMARK(BM_MetafileWrite)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

using PictureTestSupport::BusyRecord;

// A hostile picture: a fuzz seed, or records of one kind by the thousand.
struct Hostile {
    const char *seed;
    BusyRecord kind;
    bool emf;
    int count;
    std::string name() const {
        if (seed)
            return seed;
        static const char *const kinds[] = {"stretched bitmaps", "turned bitmaps", "hatched PatBlt",
                                            "pixels",            "dotted ellipses", "opaque text boxes",
                                            "clip slivers",      "path points, saved"};
        return std::string(emf ? "EMF of " : "WMF of ") + std::to_string(count) + ' ' + kinds[int(kind)];
    }
};

const Hostile kHostile[] = {
    {"emf/many-edged-polygon.emf", {}, false, 0},
    {"emf/many-triangles.emf", {}, false, 0},
    {"wmf/many-edged-polygon.wmf", {}, false, 0},
    {nullptr, BusyRecord::StretchedBitmap, false, 20000},
    {nullptr, BusyRecord::StretchedBitmap, true, 20000},
    {nullptr, BusyRecord::TurnedBitmap, true, 3000},
    {nullptr, BusyRecord::HatchedPatBlt, false, 20000},
    {nullptr, BusyRecord::HatchedPatBlt, true, 20000},
    {nullptr, BusyRecord::Pixel, false, 1000000},
    {nullptr, BusyRecord::Pixel, true, 200000},
    {nullptr, BusyRecord::DottedEllipse, false, 20000},
    {nullptr, BusyRecord::DottedEllipse, true, 20000},
    {nullptr, BusyRecord::OpaqueTextBox, false, 20000},
    {nullptr, BusyRecord::OpaqueTextBox, true, 20000},
    {nullptr, BusyRecord::ClipSliver, false, 100000},
    {nullptr, BusyRecord::ClipSliver, true, 100000},
    {nullptr, BusyRecord::SavedPath, true, 500000},
};
constexpr int kHostileCount = int(std::size(kHostile));

// The hostile picture the benchmark's argument names, labelled; null (and
// the benchmark skipped) when a seed is missing.
CellPicture hostilePicture(benchmark::State &state) {
    const Hostile &h = kHostile[state.range(0)];
    QByteArray bytes;
    if (h.seed) {
        QFile f(QStringLiteral(PALVEN_SOURCE_DIR "/fuzz/seeds/") + QLatin1String(h.seed));
        if (f.open(QIODevice::ReadOnly))
            bytes = f.readAll();
    } else {
        bytes = h.emf ? PictureTestSupport::busyEmf(h.kind, h.count) : PictureTestSupport::busyWmf(h.kind, h.count);
    }
    const CellPicture pic = CellPicture::fromData(bytes);
    if (pic.isNull())
        state.SkipWithError("the seed is missing");
    state.SetLabel(h.name());
    return pic;
}

void BM_HostilePictureRasterCopy(benchmark::State &state) {
    const CellPicture pic = hostilePicture(state);
    if (pic.isNull())
        return;
    for (auto _ : state)
        benchmark::DoNotOptimize(pic.toImage(QSize(1200, 900)).isNull());
}
BENCHMARK(BM_HostilePictureRasterCopy)->DenseRange(0, kHostileCount - 1)->Unit(benchmark::kMillisecond);

void BM_HostilePicturePrint(benchmark::State &state) {
    const CellPicture pic = hostilePicture(state);
    if (pic.isNull())
        return;
    for (auto _ : state) {
        QByteArray pdf;
        QBuffer buffer(&pdf);
        buffer.open(QIODevice::WriteOnly);
        QPdfWriter writer(&buffer);
        writer.setResolution(300);
        QPainter painter(&writer);
        pic.draw(painter, QRectF(100, 100, 1200, 900));
        painter.end();
        benchmark::DoNotOptimize(pdf.size());
    }
}
BENCHMARK(BM_HostilePicturePrint)->DenseRange(0, kHostileCount - 1)->Unit(benchmark::kMillisecond);

// The slowest hostile picture of a way of drawing it: its name and seconds.
std::pair<std::string, double> slowest(const TimeCollector &times, const char *benchmark) {
    std::pair<std::string, double> worst{"-", 0.0};
    for (int i = 0; i < kHostileCount; ++i) {
        // The name itself sorts before any that extends it ("/1" before "/10").
        const double s = times.seconds(std::string(benchmark) + '/' + std::to_string(i));
        if (s > worst.second)
            worst = {kHostile[i].name(), s};
    }
    return worst;
}

} // namespace

int main(int argc, char **argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    TimeCollector times;
    benchmark::RunSpecifiedBenchmarks(&times);
    benchmark::Shutdown();
    std::printf("\nHostile pictures at 1200 x 900 device pixels (a picture may take a second):\n");
    for (const char *way : {"BM_HostilePictureRasterCopy", "BM_HostilePicturePrint"}) {
        const auto [seed, seconds] = slowest(times, way);
        if (seconds <= 0)
            continue;
        std::printf("  %-28s slowest %-36s %8.1f ms: %s\n", way + 3, seed.c_str(), seconds * 1000,
                    seconds < 1.0 ? "within the bound" : "BEYOND THE BOUND");
    }
    return 0;
}
