// Cost of cell pictures: decoding a JPEG through libjpeg, loading and playing
// a metafile of a few thousand records, and writing one; and the raster copy
// at 1200 x 900 (what the .xlsx export makes) of each hostile metafile of the
// fuzz seeds, whose one record holds tens of thousands of edges.

#include "BenchSupport.h"
#include "CellPicture.h"
#include "EmfWriter.h"
#include "MetafilePaintDevice.h"
#include "WmfWriter.h"

#include <benchmark/benchmark.h>

#include <QBuffer>
#include <QFile>
#include <QGuiApplication>
#include <QImageWriter>
#include <QPainter>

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

void BM_HostilePictureRasterCopy(benchmark::State &state) {
    static const char *const seeds[] = {"emf/many-edged-polygon.emf", "emf/many-triangles.emf",
                                        "wmf/many-edged-polygon.wmf"};
    const char *seed = seeds[state.range(0)];
    QFile f(QStringLiteral(PALVEN_SOURCE_DIR "/fuzz/seeds/") + QLatin1String(seed));
    const CellPicture pic = CellPicture::fromData(f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray());
    if (pic.isNull()) {
        state.SkipWithError("the seed is missing");
        return;
    }
    state.SetLabel(seed);
    for (auto _ : state)
        benchmark::DoNotOptimize(pic.toImage(QSize(1200, 900)).isNull());
}
BENCHMARK(BM_HostilePictureRasterCopy)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv) { return BenchSupport::runUnderQt<QGuiApplication>(argc, argv); }
