// Painting a whole drawing onto an image in horizontal bands, one band per
// worker thread. A first pass on the calling thread runs every shape's
// drawing through a canvas that draws nothing: it notes the pen and brush in
// force before each shape (a shape may draw with what the one before left,
// such as the brush of its handles) and the rows each shape's figures can
// reach. Each band then paints, in the drawing order, the shapes that reach
// it, on a QImage over its own scanlines, each shape starting from the pen
// and brush the single pass would hold.

#include "Drawing.h"

#include "PainterCanvas.h"

#include <QImage>
#include <QPainter>
#include <QSemaphore>
#include <QThread>
#include <QThreadPool>

#include <algorithm>
#include <climits>

namespace {

// A shape as the single pass would draw it.
struct PaintStep {
    OGLShape *shape;
    bool selectedStyle;
    ShapeCanvas::Pen pen;
    ShapeCanvas::Brush brush;
    int top, bottom;  // rows the figures can reach; top > bottom: none
};

// Follows the canvas state through the shapes' drawing and gathers the rows
// the figures can reach, with room for pens, joins and glyphs.
class ExtentCanvas : public ShapeCanvas {
public:
    int top = INT_MAX, bottom = INT_MIN;

    void moveTo(QPoint p) override { position_ = p; }
    void lineTo(QPoint p) override {
        add(std::min(position_.y(), p.y()), std::max(position_.y(), p.y()));
        position_ = p;
    }
    void polyline(const QPoint *points, int count) override { addPoints(points, count); }
    void polygon(const QPoint *points, int count) override { addPoints(points, count); }
    void rectangle(QPoint p1, QPoint p2) override { add(std::min(p1.y(), p2.y()), std::max(p1.y(), p2.y())); }
    void ellipse(QPoint p1, QPoint p2) override { add(std::min(p1.y(), p2.y()), std::max(p1.y(), p2.y())); }
    void textOut(QPoint p, const QString &, bool) override {
        // The cell is about one glyph size high; accents and fallback
        // glyphs may reach beyond it.
        const qint64 px = std::max(1, font.pixelSize());
        include(p.y() - px - 2, p.y() + 3 * px + 2);
    }
    int textWidth(const QString &) override { return 0; }

private:
    void addPoints(const QPoint *points, int count) {
        if (count < 1)
            return;
        int low = points[0].y(), high = low;
        for (int i = 1; i < count; ++i) {
            low = std::min(low, points[i].y());
            high = std::max(high, points[i].y());
        }
        add(low, high);
    }
    // A figure from row low to row high drawn with the pen in force; a wide
    // pen's mitred joins reach at most its width beyond the outline.
    void add(int low, int high) {
        const qint64 margin = 2 + 2 * qint64(std::max(pen.width, 1));
        include(low - margin, high + margin);
    }
    void include(qint64 low, qint64 high) {
        top = int(std::clamp<qint64>(std::min<qint64>(top, low), INT_MIN / 2, INT_MAX / 2));
        bottom = int(std::clamp<qint64>(std::max<qint64>(bottom, high), INT_MIN / 2, INT_MAX / 2));
    }

    QPoint position_;
};

// The workers of the banded paint: kept between paints, so that their font
// caches stay warm.
QThreadPool &paintPool() {
    static QThreadPool *pool = [] {
        auto *p = new QThreadPool;
        p->setExpiryTimeout(-1);
        p->setMaxThreadCount(std::max(1, QThread::idealThreadCount() - 1));
        return p;
    }();
    return *pool;
}

// Fewer shapes than this are painted in one pass: the workers would cost
// more than they save.
constexpr int MinShapesForBands = 64;
// No band is thinner than this.
constexpr int MinBandRows = 16;

// Band limits (first rows, then the image height) giving the bands about the
// same number of shapes to paint.
std::vector<int> bandLimits(const std::vector<PaintStep> &steps, int height, int bands) {
    std::vector<int> perRow(size_t(height), 0);
    long total = 0;
    for (const PaintStep &s : steps) {
        if (s.top > s.bottom || s.bottom < 0 || s.top >= height)
            continue;
        // Each shape counts at the middle of the rows it reaches here.
        const int from = std::max(s.top, 0), to = std::min(s.bottom, height - 1);
        ++perRow[size_t(from + (to - from) / 2)];
        ++total;
    }
    std::vector<int> limits{0};
    long sum = 0;
    int next = 1;
    for (int y = 0; y < height && next < bands; ++y) {
        sum += perRow[size_t(y)];
        if (sum * bands >= total * next && y + 1 - limits.back() >= MinBandRows && height - (y + 1) >= MinBandRows) {
            limits.push_back(y + 1);
            ++next;
        }
    }
    limits.push_back(height);
    return limits;
}

} // namespace

void Drawing::PaintShapes(QImage &image, ShapeCanvas *state, int bands) {
    if (image.isNull())
        return;
    ExtentCanvas extents;
    if (state) {
        extents.pen = state->pen;
        extents.brush = state->brush;
        extents.font = state->font;
    }
    const int threads = std::min(bands > 0 ? bands : paintPool().maxThreadCount() + 1, image.height() / MinBandRows);
    int visible = 0;
    for (const auto &s : shapes_)
        visible += s->hidden ? 0 : 1;
    if (threads < 2 || visible < MinShapesForBands) {
        QPainter painter(&image);
        PainterCanvas canvas(painter, image);
        canvas.pen = extents.pen;
        canvas.brush = extents.brush;
        canvas.font = extents.font;
        PaintShapes(canvas);
        if (state) {
            state->pen = canvas.pen;
            state->brush = canvas.brush;
            state->font = canvas.font;
        }
        return;
    }

    // The single pass's order and state, without painting.
    std::vector<PaintStep> steps;
    steps.reserve(size_t(visible));
    OGLShape *picked = pickedShape();
    auto note = [&](OGLShape *s, bool selectedStyle) {
        steps.push_back({s, selectedStyle, extents.pen, extents.brush, 0, 0});
        extents.top = INT_MAX;
        extents.bottom = INT_MIN;
        if (selectedStyle)
            s->DrawSelected(extents);
        else
            s->Draw(extents);
        steps.back().top = extents.top;
        steps.back().bottom = extents.bottom;
    };
    for (auto &s : shapes_) {
        if (!s->hidden && s.get() != picked)
            note(s.get(), s->selected);
    }
    if (picked && !picked->hidden)
        note(picked, true);
    if (state) {
        state->pen = extents.pen;
        state->brush = extents.brush;
        state->font = extents.font;
    }

    const std::vector<int> limits = bandLimits(steps, image.height(), threads);
    uchar *bits = image.bits();
    const qsizetype stride = image.bytesPerLine();
    auto paintBand = [&, bits, stride](int band) {
        const int top = limits[size_t(band)], bottom = limits[size_t(band) + 1];
        // The whole image, clipped to the band: Qt cuts a line at the edges of
        // the device, and where it cuts decides which pixels the line takes.
        QImage rows(bits, image.width(), image.height(), stride, image.format());
        QPainter painter(&rows);
        painter.setClipRect(0, top, image.width(), bottom - top);
        PainterCanvas canvas(painter, rows);
        for (const PaintStep &s : steps) {
            if (s.bottom < top || s.top >= bottom)
                continue;
            canvas.pen = s.pen;
            canvas.brush = s.brush;
            if (s.selectedStyle)
                s.shape->DrawSelected(canvas);
            else
                s.shape->Draw(canvas);
        }
    };
    const int count = int(limits.size()) - 1;
    QSemaphore done;
    for (int band = 1; band < count; ++band) {
        paintPool().start([&paintBand, &done, band] {
            paintBand(band);
            done.release();
        });
    }
    paintBand(0);
    done.acquire(count - 1);
}
