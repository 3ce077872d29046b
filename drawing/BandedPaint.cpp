// Painting shapes in horizontal bands, one band per worker thread. The
// calling thread runs every shape's drawing through a canvas that draws
// nothing: it notes the pen and brush in force before each shape (a shape may
// draw with what the one before left, such as the brush of its handles) and
// the rows the shape's figures can reach. Meanwhile each band paints, in
// order, the shapes noted so far that reach it, each from the pen and brush
// the single pass would hold, through its own painter on the whole image
// clipped to the band (Qt cuts a line at the edges of the device, and where
// it cuts decides which pixels the line takes, so every band keeps the
// image's edges).

#include "BandedPaint.h"

#include "FontTextMetrics.h"
#include "OGLEllipse.h"
#include "OGLLine.h"
#include "OGLRectangle.h"
#include "OGLSemiEllipse.h"
#include "OGLTexture.h"
#include "PainterCanvas.h"

#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QSemaphore>
#include <QThread>
#include <QThreadPool>

#include <algorithm>
#include <atomic>
#include <climits>

namespace {

// An item as the single pass would draw it.
struct PaintStep {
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
        add(std::min(position_.y(), p.y()), std::max(position_.y(), p.y()), 1);
        position_ = p;
    }
    void polyline(const QPoint *points, int count) override { addPoints(points, count); }
    void polygon(const QPoint *points, int count) override { addPoints(points, count); }
    void rectangle(QPoint p1, QPoint p2) override { add(std::min(p1.y(), p2.y()), std::max(p1.y(), p2.y()), 1); }
    void ellipse(QPoint p1, QPoint p2) override { add(std::min(p1.y(), p2.y()), std::max(p1.y(), p2.y()), 1); }
    void textOut(QPoint p, const QString &, bool) override {
        // The cell, and half a glyph size beyond it for accents and glyphs
        // of fallback fonts.
        const qint64 px = std::max(1, font.pixelSize());
        include(p.y() - px / 2 - 2, p.y() + lineHeight() + px / 2 + 2);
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
        // Mitred joins of a wide polyline reach twice its width.
        add(low, high, 2);
    }
    // A figure from row low to row high drawn with the pen in force, which
    // reaches reach times its width beyond the outline at most.
    void add(int low, int high, int reach) {
        const qint64 margin = 2 + reach * qint64(std::max(pen.width, 1));
        include(low - margin, high + margin);
    }
    void include(qint64 low, qint64 high) {
        top = int(std::clamp<qint64>(std::min<qint64>(top, low), INT_MIN / 2, INT_MAX / 2));
        bottom = int(std::clamp<qint64>(std::max<qint64>(bottom, high), INT_MIN / 2, INT_MAX / 2));
    }
    // Line height of the font in force; a drawing uses few fonts.
    int lineHeight() {
        for (const auto &[f, height] : heights_) {
            if (f.name == font.name && f.size == font.size && f.style == font.style)
                return height;
        }
        heights_.emplace_back(font, QFontMetrics(FontTextMetrics::qfont(font)).height());
        return heights_.back().second;
    }

    QPoint position_;
    std::vector<std::pair<ShapeFont, int>> heights_;
};

// The workers: kept between paints, so that their font caches stay warm.
QThreadPool &paintPool() {
    static QThreadPool *pool = [] {
        auto *p = new QThreadPool;
        p->setExpiryTimeout(-1);
        p->setMaxThreadCount(QThread::idealThreadCount());
        return p;
    }();
    return *pool;
}

// Fewer items than this are painted in one pass: the workers would cost more
// than they save.
constexpr size_t MinItemsForBands = 64;
// No band is thinner than this.
constexpr int MinBandRows = 16;

// About the rows a shape covers, without drawing it.
std::pair<qint64, qint64> roughRows(const OGLShape *s) {
    auto rows = [](QPoint a, QPoint b) {
        return std::pair<qint64, qint64>(std::min(a.y(), b.y()), std::max(a.y(), b.y()));
    };
    switch (s->kind()) {
    case OGLShape::LineKind: {
        auto *l = static_cast<const OGLLine *>(s);
        return rows(l->pt1, l->pt2);
    }
    case OGLShape::RectangleKind: {
        auto *r = static_cast<const OGLRectangle *>(s);
        return rows(r->pt1, r->pt2);
    }
    case OGLShape::EllipseKind: {
        auto *e = static_cast<const OGLEllipse *>(s);
        return rows(e->pt1, e->pt2);
    }
    case OGLShape::SemiEllipseKind: {
        auto *h = static_cast<const OGLSemiEllipse *>(s);
        const int y = h->GetCenter().y();
        const qint64 r = qint64(h->GetRadius());
        return {y - r, y + r};
    }
    case OGLShape::TextKind: {
        auto *t = static_cast<const OGLTexture *>(s);
        return {t->pos.y(), t->pos.y() + qint64(t->GetFontSize()) * 3 / 2};
    }
    }
    return {0, 0};
}

// Band limits (first rows, then the image height) giving the bands about the
// same number of shapes to paint, those crossing a limit counted in both.
std::vector<int> bandLimits(const std::vector<BandedPaint::Item> &items, int height, int bands) {
    // startsBy[y]: shapes starting at row y or above; endsBefore[y]: shapes
    // ending above row y.
    std::vector<int> startsBy(size_t(height) + 1, 0), endsBefore(size_t(height) + 1, 0);
    for (const BandedPaint::Item &item : items) {
        const auto [top, bottom] = roughRows(item.shape);
        if (bottom < 0 || top >= height)
            continue;
        ++startsBy[size_t(std::max<qint64>(top, 0))];
        if (bottom + 1 < height)
            ++endsBefore[size_t(bottom + 1)];
    }
    for (int y = 1; y <= height; ++y) {
        startsBy[size_t(y)] += startsBy[size_t(y - 1)];
        endsBefore[size_t(y)] += endsBefore[size_t(y - 1)];
    }
    // Shapes reaching rows from to to - 1.
    auto meeting = [&](int from, int to) { return startsBy[size_t(to - 1)] - endsBefore[size_t(from)]; };
    // Limits of bands of at most most shapes each (a band of MinBandRows
    // may hold more).
    auto split = [&](int most) {
        std::vector<int> limits{0};
        while (limits.back() < height) {
            const int from = limits.back();
            int to = std::min(height, from + MinBandRows);
            while (to < height && meeting(from, to + 1) <= most)
                ++to;
            if (height - to < MinBandRows)
                to = height;
            limits.push_back(to);
        }
        return limits;
    };
    // The least band size that needs no more than bands bands.
    int low = 0, high = int(items.size());
    while (low < high) {
        const int mid = low + (high - low) / 2;
        if (int(split(mid).size()) - 1 <= bands)
            high = mid;
        else
            low = mid + 1;
    }
    return split(low);
}

void drawItem(const BandedPaint::Item &item, ShapeCanvas &canvas) {
    switch (item.call) {
    case BandedPaint::Draw: item.shape->Draw(canvas); break;
    case BandedPaint::DrawSelected: item.shape->DrawSelected(canvas); break;
    case BandedPaint::DrawToBitmap: item.shape->DrawToBitmap(canvas); break;
    }
}

void copyState(const ShapeCanvas &from, ShapeCanvas &to) {
    to.pen = from.pen;
    to.brush = from.brush;
    to.font = from.font;
}

} // namespace

void BandedPaint::paint(QImage &image, const std::vector<Item> &items, ShapeCanvas *state, int bands) {
    if (image.isNull())
        return;
    const int count = std::min(bands > 0 ? bands : paintPool().maxThreadCount(), image.height() / MinBandRows);
    if (count < 2 || items.size() < MinItemsForBands) {
        QPainter painter(&image);
        PainterCanvas canvas(painter, image);
        if (state)
            copyState(*state, canvas);
        for (const Item &item : items)
            drawItem(item, canvas);
        if (state)
            copyState(canvas, *state);
        return;
    }

    const std::vector<int> limits = bandLimits(items, image.height(), count);
    const int bandCount = int(limits.size()) - 1;
    std::vector<PaintStep> steps(items.size());
    std::atomic<size_t> noted{0};
    std::atomic<int> nextBand{0};
    uchar *bits = image.bits();
    auto paintBand = [&, bits](int band) {
        const int top = limits[size_t(band)], bottom = limits[size_t(band) + 1];
        QImage whole(bits, image.width(), image.height(), image.bytesPerLine(), image.format());
        QPainter painter(&whole);
        painter.setClipRect(0, top, image.width(), bottom - top);
        PainterCanvas canvas(painter, whole);
        size_t ready = 0;
        for (size_t i = 0; i < items.size(); ++i) {
            while (i >= ready) {
                ready = noted.load(std::memory_order_acquire);
                if (i >= ready)
                    QThread::yieldCurrentThread();
            }
            const PaintStep &s = steps[i];
            if (s.bottom < top || s.top >= bottom)
                continue;
            canvas.pen = s.pen;
            canvas.brush = s.brush;
            drawItem(items[i], canvas);
        }
    };
    auto paintBands = [&] {
        for (int band = nextBand++; band < bandCount; band = nextBand++)
            paintBand(band);
    };
    QSemaphore done;
    for (int worker = 0; worker < bandCount; ++worker) {
        paintPool().start([&paintBands, &done] {
            paintBands();
            done.release();
        });
    }

    // Note the steps for the bands as they paint. Drawing an item here also
    // decodes a text shape's text and face name (GbField) on this thread,
    // before noted lets a band read them.
    ExtentCanvas extents;
    if (state)
        copyState(*state, extents);
    for (size_t i = 0; i < items.size(); ++i) {
        PaintStep &s = steps[i];
        s.pen = extents.pen;
        s.brush = extents.brush;
        extents.top = INT_MAX;
        extents.bottom = INT_MIN;
        drawItem(items[i], extents);
        s.top = extents.top;
        s.bottom = extents.bottom;
        if (i % 32 == 31)
            noted.store(i + 1, std::memory_order_release);
    }
    noted.store(items.size(), std::memory_order_release);
    if (state)
        copyState(extents, *state);

    paintBands();
    done.acquire(bandCount);
}
