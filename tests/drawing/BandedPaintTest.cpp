/*
 * Checks that painting a drawing into an image in several bands gives exactly the pixels of one
 * painter pass over the whole image. It also checks that the canvas pen, brush and font end where
 * the one-pass paint leaves them. randomDrawing builds a seeded drawing for each parameter case.
 * The case paints it once through a PainterCanvas and once through the banded PaintShapes
 * overload, and differingPixels compares the two RGB32 images word by word.
 */
#include "Drawing.h"
#include "OGLShape.h"
#include "PainterCanvas.h"

#include <QImage>
#include <QPainter>
#include <QRandomGenerator>
#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace {

// Shared by the drawing's base bounds and both images, so a band never reaches outside the
// compared area.
constexpr int Width = 480, Height = 360;

// A seeded random drawing of every kind, fill style (3 draws nothing), pen
// width and font style, many shapes over the image's edges, a few long lines
// across every band, huge shapes, some deleted, some selected and one picked.
std::unique_ptr<Drawing> randomDrawing(quint32 seed, double zoom) {
    auto d = std::make_unique<Drawing>();
    d->backColor = 0xFFFFFF;
    d->SetBaseBounds({0, 0, Width, Height});
    QRandomGenerator rng(seed);
    const QString texts[] = {QStringLiteral("施工资料"), QStringLiteral("Ag"), QStringLiteral("混凝土 C30 试块"),
                             QStringLiteral("x"), QStringLiteral("Été ÅÉ")};
    const QString fonts[] = {QStringLiteral("宋体"), QStringLiteral("arial"), QString()};
    const quint32 colors[] = {0x000000, 0xFFFFFF, 0x0000FF, 0x00FF00, 0x80000005, 0x123456};
    // bounded(size + 120) gives 0 to size + 119, so x runs from -60 to 539 for Width 480 and
    // shapes cross every edge.
    auto coordinate = [&](int size) { return -60 + rng.bounded(size + 120); };
    // Two times in three a random 24-bit colour; otherwise one of the six fixed colours, including
    // the one with the high bit set.
    auto color = [&] { return rng.bounded(3) ? rng.generate() & 0xFFFFFF : colors[rng.bounded(6)]; };
    for (int i = 0; i < 400; ++i) {
        const QPoint a(coordinate(Width), coordinate(Height));
        const QPoint b = a + QPoint(rng.bounded(-150, 151), rng.bounded(-150, 151));
        // Every seventh shape gets a half-step width from 0.5 to 4.0; the others get whole widths
        // 1 to 4.
        const float width = i % 7 == 0 ? 0.5f + rng.bounded(8) * 0.5f : float(1 + rng.bounded(4));
        // Style 3 one time in ten, otherwise 0, 1 or 2.
        const auto style = quint8(rng.bounded(10) ? rng.bounded(3) : 3);
        // i % 5 cycles the kinds, so the 400 shapes hold 80 of each.
        switch (i % 5) {
        case 0: d->CreateLine(a, b, color(), width); break;
        case 1: d->CreateRectangle(a, b, style, color(), color(), width); break;
        case 2: d->CreateEllipse(a, b, style, color(), color(), width); break;
        case 3: d->CreateSemiEllipse(a, b, style, color(), color(), width); break;
        default: {
            ShapeFont font;
            font.name = fonts[rng.bounded(3)];
            font.size = 5 + rng.bounded(30);
            font.height = -font.pixelSize();
            font.style = quint8(rng.bounded(16));
            font.color = color();
            d->CommitText(texts[rng.bounded(5)], a, font);
        }
        }
    }
    // Eight pairs of long lines: one from above the top to below the bottom, its direction
    // alternating, and one across the full width, so every band holds pieces of them.
    for (int i = 0; i < 8; ++i) {
        const QPoint a(rng.bounded(-100, Width + 100), -40), b(rng.bounded(-100, Width + 100), Height + 40);
        d->CreateLine(i % 2 ? a : b, i % 2 ? b : a, color(), float(1 + i % 4));
        d->CreateLine({-30, rng.bounded(Height)}, {Width + 30, rng.bounded(Height)}, color(), float(1 + i % 3));
    }
    // Far beyond the image: Qt cuts these before painting.
    d->CreateLine({-100000, -50000}, {100000, 60000}, color(), 1.0f);
    d->CreateLine({-90000, 70000}, {95000, -40000}, color(), 3.0f);
    d->CreateEllipse({-40000, -30000}, {40200, 30100}, 0, color(), color(), 2.0f);
    d->CreateRectangle({-70000, 100}, {70000, 260}, 1, color(), color(), 4.0f);
    // The zoom is set after creation so every shape is scaled by the same call.
    d->SetZoomFactor(zoom);
    // About one shape in six is selected and one in 25 hidden, drawn from the same seeded
    // generator so each case repeats.
    for (int i = 0; i < d->shapeCount(); ++i) {
        d->shape(i)->selected = rng.bounded(6) == 0;
        d->shape(i)->hidden = rng.bounded(25) == 0;
    }
    // Shape 57, an ellipse since 57 % 5 is 2, is forced visible and selected and made the picked
    // shape.
    d->currentIndex = 57;
    d->pickedShown = true;
    d->shape(57)->hidden = false;
    d->shape(57)->selected = true;
    return d;
}

// Counts differing 32-bit pixels of two images of equal size. first is set only at the first
// mismatch in row order and is left untouched when none differ.
int differingPixels(const QImage &a, const QImage &b, QPoint &first) {
    int count = 0;
    for (int y = 0; y < a.height(); ++y) {
        const auto *ra = reinterpret_cast<const quint32 *>(a.constScanLine(y));
        const auto *rb = reinterpret_cast<const quint32 *>(b.constScanLine(y));
        for (int x = 0; x < a.width(); ++x) {
            // count++ == 0 is true only on the first mismatch.
            if (ra[x] != rb[x] && count++ == 0)
                first = QPoint(x, y);
        }
    }
    return count;
}

struct BandCase {
    quint32 seed;
    double zoom;
    int bands;
    bool background;  // a pen and brush in force before the first shape
};

void PrintTo(const BandCase &c, std::ostream *os) {
    *os << "seed " << c.seed << ", zoom " << c.zoom << ", " << c.bands << " bands" << (c.background ? ", background" : "");
}

class BandedPaintTest : public ::testing::TestWithParam<BandCase> {};

// Both images start white, and start gives both canvases the same pen and brush before any shape
// is painted.
TEST_P(BandedPaintTest, SamePixelsAndStateAsOnePass) {
    const BandCase c = GetParam();
    auto d = randomDrawing(c.seed, c.zoom);
    auto start = [&](ShapeCanvas &canvas) {
        if (c.background) {
            canvas.pen = {0x00FFFF, 2, ShapeCanvas::PenSolid, ShapeCanvas::ModeCopy};
            canvas.brush = {true, 0x3080C0};
        }
    };
    QImage expected(Width, Height, QImage::Format_RGB32);
    expected.fill(Qt::white);
    QPainter painter(&expected);
    PainterCanvas onePass(painter);
    start(onePass);
    d->PaintShapes(onePass);
    painter.end();

    QImage banded(Width, Height, QImage::Format_RGB32);
    banded.fill(Qt::white);
    PainterCanvas state(painter);
    start(state);
    // The banded overload paints into the image itself, carrying pen, brush and font across bands
    // in state.
    d->PaintShapes(banded, &state, c.bands);

    QPoint first;
    EXPECT_EQ(differingPixels(expected, banded, first), 0) << "first at " << first.x() << "," << first.y();
    // The final drawing state must match too, so a paint that follows starts from the same pen,
    // brush and font.
    EXPECT_EQ(state.pen, onePass.pen);
    EXPECT_EQ(state.brush, onePass.brush);
    EXPECT_EQ(state.font, onePass.font);
}

// The cases cover zooms 0.7, 1 and 1.5 and 2 to 22 bands, half of them with a background pen and
// brush. Names are built from seed and bands, such as "Seed4Bands16".
INSTANTIATE_TEST_SUITE_P(Layouts, BandedPaintTest,
                         ::testing::Values(BandCase{1, 1.0, 2, false}, BandCase{2, 1.0, 5, true},
                                           BandCase{3, 1.5, 3, false}, BandCase{4, 1.5, 16, true},
                                           BandCase{5, 1.0, 22, false}, BandCase{6, 0.7, 8, true}),
                         [](const ::testing::TestParamInfo<BandCase> &info) {
                             return "Seed" + std::to_string(info.param.seed) + "Bands" + std::to_string(info.param.bands);
                         });

} // namespace
