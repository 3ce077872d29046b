#include "PainterCanvas.h"

#include "FontTextMetrics.h"
#include "ShapeColor.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

PainterCanvas::PainterCanvas(QPainter &painter) : painter_(painter) {
    painter_.setRenderHint(QPainter::Antialiasing, false);
}

PainterCanvas::PainterCanvas(QPainter &painter, QImage &image) : PainterCanvas(painter) {
    image_ = &image;
}

PainterCanvas::~PainterCanvas() = default;

void PainterCanvas::useMode() {
    if (modeHeld_ && heldMode_ == pen.mode)
        return;
    painter_.setCompositionMode(pen.mode == ModeNotXor ? QPainter::RasterOp_NotSourceXorDestination
                                                       : QPainter::CompositionMode_SourceOver);
    heldMode_ = pen.mode;
    modeHeld_ = true;
}

void PainterCanvas::usePen() {
    useMode();
    if (pen.style == PenClear) {
        useNoPen();
        return;
    }
    const HeldPen wanted{false, pen.color, pen.width <= 1 ? 0 : pen.width, pen.style};
    if (penHeld_ && heldPen_ == wanted)
        return;
    QPen p(ShapeColor::toQColor(pen.color));
    p.setWidth(wanted.width);
    p.setStyle(pen.style == PenDot ? Qt::DotLine : Qt::SolidLine);
    p.setCapStyle(Qt::FlatCap);
    p.setJoinStyle(Qt::MiterJoin);
    painter_.setPen(p);
    heldPen_ = wanted;
    penHeld_ = true;
}

void PainterCanvas::useNoPen() {
    if (penHeld_ && heldPen_.none)
        return;
    painter_.setPen(Qt::NoPen);
    heldPen_ = HeldPen{true, 0, 0, PenClear};
    penHeld_ = true;
}

void PainterCanvas::useBrush(bool solid, quint32 color) {
    const Brush wanted{solid, solid ? color : 0};
    if (brushHeld_ && heldBrush_ == wanted)
        return;
    painter_.setBrush(solid ? QBrush(ShapeColor::toQColor(color)) : QBrush(Qt::NoBrush));
    heldBrush_ = wanted;
    brushHeld_ = true;
}

void PainterCanvas::apply() {
    usePen();
    useBrush(brush.solid, brush.color);
}

void PainterCanvas::moveTo(QPoint p) {
    position_ = p;
}

void PainterCanvas::lineTo(QPoint p) {
    if (pen.style == PenSolid && pen.width >= 2 && p != position_) {
        // Filled as a band, like a wide polyline: Qt's own wide lines take
        // other pixels where a clip cuts them.
        scratch_.assign({position_, p});
        wideSolidPolyline(2);
    } else if (pen.style != PenClear) {
        usePen();
        painter_.drawLine(position_, p);
    }
    position_ = p;
}

// The points without repeats of the point before: the same figure, fewer
// segments (arcs of small circles repeat many of their points).
static int withoutRepeats(const QPoint *points, int count, std::vector<QPoint> &out) {
    if (count < 1) {
        out.clear();
        return 0;
    }
    out.resize(size_t(count));
    QPoint *to = out.data();
    int n = 1;
    to[0] = points[0];
    for (int i = 1; i < count; ++i) {
        if (points[i] != to[n - 1])
            to[n++] = points[i];
    }
    out.resize(size_t(n));
    return n;
}

void PainterCanvas::polyline(const QPoint *points, int count) {
    if (count < 1 || pen.style == PenClear)
        return;
    const int n = withoutRepeats(points, count, scratch_);
    if (n > 1 && pen.width >= 2 && pen.style == PenSolid) {
        wideSolidPolyline(n);
        return;
    }
    usePen();
    if (n == 1)
        painter_.drawPoint(scratch_[0]);
    else
        painter_.drawPolyline(scratch_.data(), n);
}

namespace {

// Drops the points that lie straight on from the one before, in place: the
// same figure with fewer corners. Answers how many points are left.
int withoutStraightRuns(QPoint *p, int n) {
    int kept = std::min(n, 2);
    for (int i = 2; i < n; ++i) {
        const qint64 ax = qint64(p[kept - 1].x()) - p[kept - 2].x(), ay = qint64(p[kept - 1].y()) - p[kept - 2].y();
        const qint64 bx = qint64(p[i].x()) - p[kept - 1].x(), by = qint64(p[i].y()) - p[kept - 1].y();
        if (ax * by == ay * bx && ax * bx + ay * by > 0)
            p[kept - 1] = p[i];
        else
            p[kept++] = p[i];
    }
    return kept;
}

// The unit normal (-dy, dx) / length of a segment.
QPointF unitNormal(double dx, double dy) {
    const double len = std::sqrt(dx * dx + dy * dy);
    return len > 0 ? QPointF(-dy / len, dx / len) : QPointF(0, 0);
}

// Unit normals of the short segments arcs are made of, worked out once.
struct ShortNormals {
    static constexpr int Reach = 8;
    QPointF normal[2 * Reach + 1][2 * Reach + 1];
    ShortNormals() {
        for (int dy = -Reach; dy <= Reach; ++dy) {
            for (int dx = -Reach; dx <= Reach; ++dx)
                normal[dy + Reach][dx + Reach] = unitNormal(dx, dy);
        }
    }
};

const ShortNormals &shortNormals() {
    static const ShortNormals table;
    return table;
}

} // namespace

// A wide solid polyline filled as one band: each vertex offset by half the
// pen width along the mean normal of its segments (flat ends, mitred
// joins). The same pixels as stroking for the gentle turns of an arc, at a
// fraction of the stroker's cost.
void PainterCanvas::wideSolidPolyline(int n) {
    const double half = pen.width / 2.0;
    n = withoutStraightRuns(scratch_.data(), n);
    normals_.resize(size_t(std::max(1, n - 1)));
    band_.resize(2 * size_t(n));
    const QPoint *points = scratch_.data();
    QPointF *normals = normals_.data();
    QPointF *band = band_.data();
    const ShortNormals &table = shortNormals();
    constexpr int R = ShortNormals::Reach;
    for (int i = 0; i + 1 < n; ++i) {
        // The points are whole pixels, so the squared length is exact.
        const qint64 dx = qint64(points[i + 1].x()) - points[i].x(), dy = qint64(points[i + 1].y()) - points[i].y();
        normals[i] = dx >= -R && dx <= R && dy >= -R && dy <= R ? table.normal[dy + R][dx + R]
                                                                : unitNormal(double(dx), double(dy));
    }
    for (int i = 0; i < n; ++i) {
        const QPointF here = points[i];
        QPointF offset;
        if (i == 0 || i == n - 1) {
            offset = normals[i == 0 ? 0 : n - 2] * half;
        } else {
            // The sum of the two unit normals has length 2 cos(turn / 2);
            // the mitre reaches half / cos(turn / 2) along it.
            const QPointF sum = normals[i - 1] + normals[i];
            const double len2 = sum.x() * sum.x() + sum.y() * sum.y();
            offset = len2 > 0.25 ? sum * (2 * half / len2) : normals[i - 1] * half;
        }
        band[i] = here + offset;
        band[2 * n - 1 - i] = here - offset;
    }
    fillWith(pen.color);
    painter_.drawPolygon(band, 2 * n, Qt::WindingFill);
}

void PainterCanvas::fillWith(quint32 color) {
    useMode();
    useNoPen();
    useBrush(true, color);
}

void PainterCanvas::polygon(const QPoint *points, int count) {
    if (count < 1)
        return;
    apply();
    const int n = withoutRepeats(points, count, scratch_);
    painter_.drawPolygon(scratch_.data(), n);
}

namespace {

// Wider or taller rings than this are filled from Qt's curves, which follow
// a huge ellipse closely where it crosses the image.
constexpr double MaxPolygonRingSize = 2000;

// The pixel box a GDI figure from p1 to p2 covers, for the outline pen.
QRect gdiBox(QPoint p1, QPoint p2, bool outlined) {
    const int l = qMin(p1.x(), p2.x()), r = qMax(p1.x(), p2.x());
    const int t = qMin(p1.y(), p2.y()), b = qMax(p1.y(), p2.y());
    if (outlined)
        return QRect(QPoint(l, t), QPoint(qMax(l, r - 1), qMax(t, b - 1)));
    return QRect(l, t, r - l, b - t);
}

} // namespace

void PainterCanvas::rectangle(QPoint p1, QPoint p2) {
    if (pen.width < 2 || pen.style != PenSolid) {
        apply();
        painter_.drawRect(gdiBox(p1, p2, pen.style != PenClear));
        return;
    }
    // A wide solid outline as a filled frame: the stroker's pixels at about
    // half its cost.
    const QRectF box = QRectF(gdiBox(p1, p2, true));
    const double half = pen.width / 2.0;
    if (brush.solid) {
        fillWith(brush.color);
        painter_.drawRect(box);
    }
    QPainterPath frame;
    frame.setFillRule(Qt::OddEvenFill);
    frame.addRect(box.adjusted(-half, -half, half, half));
    const QRectF inside = box.adjusted(half, half, -half, -half);
    if (inside.width() > 0 && inside.height() > 0)
        frame.addRect(inside);
    fillWith(pen.color);
    painter_.drawPath(frame);
}

void PainterCanvas::ellipse(QPoint p1, QPoint p2) {
    if (pen.width < 2 || pen.style != PenSolid) {
        apply();
        painter_.drawEllipse(gdiBox(p1, p2, pen.style != PenClear));
        return;
    }
    // A wide solid outline as a filled ring: much cheaper than stroking.
    const QRectF box = QRectF(gdiBox(p1, p2, false));
    const double half = pen.width / 2.0;
    if (brush.solid) {
        fillWith(brush.color);
        painter_.drawEllipse(box);
    }
    const QRectF outer = box.adjusted(-half, -half, half, half);
    const bool hollow = box.width() > pen.width && box.height() > pen.width;
    fillWith(pen.color);
    if (std::max(outer.width(), outer.height()) > MaxPolygonRingSize) {
        QPainterPath ring;
        ring.setFillRule(Qt::OddEvenFill);
        ring.addEllipse(outer);
        if (hollow)
            ring.addEllipse(box.adjusted(half, half, -half, -half));
        painter_.drawPath(ring);
        return;
    }
    // The ring as one polygon: the outer ellipse, a bridge to the inner one
    // and the inner one backwards; the bridge is crossed twice and so fills
    // nothing. Chords of about 0.63 * sqrt(r) px stay within 0.05 px of the
    // curve.
    const double rx = outer.width() / 2, ry = outer.height() / 2;
    const int n = 4 * std::max(2, int(std::ceil(M_PI * std::sqrt(10 * std::max(rx, ry)) / 4)));
    const double step = 2 * M_PI / n, cs = std::cos(step), sn = std::sin(step);
    const double irx = rx - pen.width, iry = ry - pen.width;
    const QPointF c = outer.center();
    band_.resize(size_t(hollow ? 2 * n + 2 : n));
    double x = 1, y = 0;
    for (int i = 0; i < n; ++i) {
        band_[size_t(i)] = QPointF(c.x() + rx * x, c.y() + ry * y);
        if (hollow)
            band_[size_t(2 * n + 1 - i)] = QPointF(c.x() + irx * x, c.y() + iry * y);
        const double nx = x * cs - y * sn;
        y = x * sn + y * cs;
        x = nx;
    }
    if (hollow) {
        band_[size_t(n)] = band_[0];
        band_[size_t(n + 1)] = band_[size_t(2 * n + 1)];
    }
    painter_.drawPolygon(band_.data(), int(band_.size()), Qt::OddEvenFill);
}

void PainterCanvas::useFont() {
    if (fontApplied_ && font.name == appliedFont_.name && font.size == appliedFont_.size &&
        font.style == appliedFont_.style)
        return;
    appliedFont_ = font;
    fontApplied_ = true;
    painter_.setFont(FontTextMetrics::qfont(font));
    const QFontMetrics fm = painter_.fontMetrics();
    ascent_ = fm.ascent();
    lineHeight_ = fm.height();
}

// Fonts a canvas keeps painters for; more start the set again.
static constexpr size_t MaxTextPainters = 32;

PainterCanvas::TextPainter &PainterCanvas::textPainter() {
    auto same = [&](const TextPainter &t) {
        return font.name == t.font.name && font.size == t.font.size && font.style == t.font.style;
    };
    if (lastTextPainter_ < textPainters_.size() && same(*textPainters_[lastTextPainter_]))
        return *textPainters_[lastTextPainter_];
    for (size_t i = 0; i < textPainters_.size(); ++i) {
        if (same(*textPainters_[i])) {
            lastTextPainter_ = i;
            return *textPainters_[i];
        }
    }
    if (textPainters_.size() == MaxTextPainters)
        textPainters_.clear();
    auto t = std::make_unique<TextPainter>();
    t->font = font;
    t->image = QImage(image_->bits(), image_->width(), image_->height(), image_->bytesPerLine(), image_->format());
    t->painter = std::make_unique<QPainter>(&t->image);
    t->painter->setTransform(painter_.transform());
    if (painter_.hasClipping())
        t->painter->setClipRegion(painter_.clipRegion());
    t->painter->setFont(FontTextMetrics::qfont(font));
    const QFontMetrics fm = t->painter->fontMetrics();
    t->ascent = fm.ascent();
    t->lineHeight = fm.height();
    textPainters_.push_back(std::move(t));
    lastTextPainter_ = textPainters_.size() - 1;
    return *textPainters_.back();
}

void PainterCanvas::textOut(QPoint p, const QString &text, bool opaque) {
    if (image_) {
        TextPainter &t = textPainter();
        if (opaque) {
            t.painter->fillRect(QRect(p.x(), p.y(), t.painter->fontMetrics().horizontalAdvance(text), t.lineHeight),
                                ShapeColor::toQColor(brush.color));
        }
        if (!t.colored || t.color != font.color) {
            t.painter->setPen(ShapeColor::toQColor(font.color));
            t.color = font.color;
            t.colored = true;
        }
        t.painter->drawText(QPoint(p.x(), p.y() + t.ascent), text);
        return;
    }
    useFont();
    if (opaque) {
        painter_.fillRect(QRect(p.x(), p.y(), painter_.fontMetrics().horizontalAdvance(text), lineHeight_),
                          ShapeColor::toQColor(brush.color));
    }
    if (pen.mode != ModeCopy) {
        painter_.setCompositionMode(QPainter::CompositionMode_SourceOver);
        modeHeld_ = false;
    }
    painter_.setPen(ShapeColor::toQColor(font.color));
    penHeld_ = false;  // the next figure sets its pen again
    painter_.drawText(QPoint(p.x(), p.y() + ascent_), text);
}

int PainterCanvas::textWidth(const QString &text) {
    useFont();
    return painter_.fontMetrics().horizontalAdvance(text);
}
