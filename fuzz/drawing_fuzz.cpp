// libFuzzer target for the drawing file: an accepted input is written,
// the written file must be accepted again, and writing that gives the same
// bytes (the writer is canonical). The shapes read are then drawn, hit-tested,
// moved and zoomed, so the sanitizers see the geometry on any valid input.

#include "Drawing.h"
#include "DrawingFile.h"
#include "OGLBoxShape.h"
#include "OGLLine.h"
#include "OGLSemiEllipse.h"
#include "ShapeCanvas.h"
#include "TextMetrics.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>

namespace {

// Drawing a shape selected dashes its outline, a step every pixel or few:
// at coordinates of up to 2^24 and a zoom of 10.8 one input would take
// seconds. Shapes wider or higher than this on the screen are not drawn
// selected.
constexpr double MaxSelectedSpan = 1 << 14;

double spanOf(OGLShape *s) {
    QPoint a, b;
    if (auto *line = dynamic_cast<OGLLine *>(s)) {
        a = line->base1;
        b = line->base2;
    } else if (auto *box = dynamic_cast<OGLBoxShape *>(s)) {
        a = box->base1;
        b = box->base2;
    } else if (auto *half = dynamic_cast<OGLSemiEllipse *>(s)) {
        a = half->base1;
        b = half->base2;
    }
    return std::max(std::abs(double(a.x()) - b.x()), std::abs(double(a.y()) - b.y()));
}

class FixedMetrics : public TextMetrics {
public:
    double textWidth(const ShapeFont &font, const QString &text) override { return 0.5 * font.size * text.size(); }
};

std::unique_ptr<Drawing> newDrawing() {
    auto d = std::make_unique<Drawing>();
    d->setTextMetrics(std::make_shared<FixedMetrics>());
    return d;
}

class NullCanvas : public ShapeCanvas {
public:
    void moveTo(QPoint) override {}
    void lineTo(QPoint) override {}
    void polyline(const QPoint *, int) override {}
    void polygon(const QPoint *, int) override {}
    void rectangle(QPoint, QPoint) override {}
    void ellipse(QPoint, QPoint) override {}
    void arc(QPoint, double, int, int, bool) override {}
    void textOut(QPoint, const QString &, bool) override {}
    int textWidth(const QString &) override { return 0; }
};

// Every operation of every shape at the given zoom, at probe points taken
// from the shapes themselves.
void exercise(Drawing &d, double zoom) {
    d.SetZoomFactor(zoom);
    NullCanvas canvas;
    for (int i = 0; i < d.shapeCount() && i < 64; ++i) {
        OGLShape *s = d.shape(i);
        s->Draw(canvas);
        if (spanOf(s) * zoom <= MaxSelectedSpan)
            s->DrawSelected(canvas);
        s->DrawToCanvas(canvas);
        QPoint p = s->SnapPoint(0, 0);
        for (int k = 0; k < 3; ++k) {
            s->HitTest(p.x(), p.y());
            s->NearHitTest(p.x(), p.y());
            s->BodyCursor(p.x(), p.y());
            s->HandleHitTest(p.x(), p.y());
            s->IntersectsRect(p.x() - 7, p.y() - 7, p.x() + 7, p.y() + 7);
            p = s->SnapPoint(p.x() + 3, p.y() - 5);
        }
        s->DragHandle(0, 0, 5, -5);
        s->MoveConstrained(0, 0, 7, 3);
        s->MoveBy(0, 0, -7, -3);
        s->TranslateBy(0, 0, 2, 2);
    }
    QPoint from, to;
    d.SelectInRect(QPoint(-100, -100), QPoint(500, 500));
    d.FindSnapPoint(from, to);
    d.MarkShapesAt(10, 10);
}

void apply(Drawing &d, DrawingFile::Contents &c) {
    d.surfaceLeft = c.left;
    d.surfaceTop = c.top;
    d.surfaceWidth = c.width;
    d.surfaceHeight = c.height;
    d.baseBounds = c.baseBounds;
    d.cropped = c.cropped;
    d.replaceShapes(std::move(c.shapes), c.pinnedCount);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const QByteArray input(reinterpret_cast<const char *>(data), qsizetype(size));
    auto first = newDrawing();
    DrawingFile::Contents contents;
    QString why;
    if (!DrawingFile::Read(input, first.get(), contents, &why))
        return 0;
    apply(*first, contents);
    const QByteArray once = DrawingFile::Write(*first);

    auto second = newDrawing();
    DrawingFile::Contents again;
    if (!DrawingFile::Read(once, second.get(), again, &why))
        abort();  // the writer wrote what the reader refuses
    apply(*second, again);
    if (DrawingFile::Write(*second) != once)
        abort();  // not canonical
    exercise(*second, 10.8);
    exercise(*second, 0.3);
    exercise(*second, 1.0);
    return 0;
}
