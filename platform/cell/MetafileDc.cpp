#include "MetafileDc.h"

#include "ProgramFont.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QtMath>
#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

namespace {

constexpr int kMaxSavedStates = 4096;
// An EMF counts its object handles in 16 bits.
constexpr quint32 kMaxObjects = 1 << 16;
// No picture's path has more elements; the figures beyond them are left out.
constexpr qsizetype kMaxPathElements = 1 << 18;
constexpr int kMaxClipRects = 2000;
// Scan conversion of a clip polygon: at most this many edges, and this many
// rows crossed by its edges (one per edge at least); the rows of all clip
// polygons of one playing are bounded too. Beyond kMaxClipRows a region has
// more rectangles than a clip may (kMaxClipRects), and building such regions
// costs time that grows faster than their size.
constexpr int kMaxClipEdges = 1024;
constexpr qint64 kMaxClipRows = 4 * kMaxClipRects;
constexpr qint64 kClipRowsPerPlay = 4 * kMaxClipRows;
// A clip path of more elements than this is not flattened: its box stands in.
constexpr int kMaxClipPathElements = 1024;
const QRect kEverything(-(1 << 28), -(1 << 28), 1 << 29, 1 << 29);

// Length of the image of a unit vector under the linear part of t.
double axisScale(const QTransform &t, QPointF dir) {
    const QPointF v = t.map(dir) - t.map(QPointF(0, 0));
    return std::hypot(v.x(), v.y());
}

double determinant(const QTransform &t) { return t.m11() * t.m22() - t.m12() * t.m21(); }

bool finiteRect(const QRectF &r) {
    return std::isfinite(r.x()) && std::isfinite(r.y()) && std::isfinite(r.width()) && std::isfinite(r.height());
}

// Sutherland-Hodgman: the part of a closed ring inside a rectangle. Each ring
// clipped on its own keeps every winding number inside the rectangle, so a
// fill of the clipped rings matches the fill of the whole inside it.
QPolygonF clipRing(const QPolygonF &ring, const QRectF &r) {
    QPolygonF out = ring;
    for (int edge = 0; edge < 4 && !out.isEmpty(); ++edge) {
        auto inside = [&](QPointF p) {
            switch (edge) {
            case 0: return p.x() >= r.left();
            case 1: return p.x() <= r.right();
            case 2: return p.y() >= r.top();
            default: return p.y() <= r.bottom();
            }
        };
        auto cross = [&](QPointF a, QPointF b) {
            const double t = edge < 2 ? ((edge == 0 ? r.left() : r.right()) - a.x()) / (b.x() - a.x())
                                      : ((edge == 2 ? r.top() : r.bottom()) - a.y()) / (b.y() - a.y());
            return a + (b - a) * t;
        };
        const QPolygonF in = out;
        out.clear();
        for (qsizetype i = 0; i < in.size(); ++i) {
            const QPointF cur = in[i], prev = in[(i + in.size() - 1) % in.size()];
            if (inside(cur)) {
                if (!inside(prev))
                    out.append(cross(prev, cur));
                out.append(cur);
            } else if (inside(prev)) {
                out.append(cross(prev, cur));
            }
        }
    }
    return out;
}

// One edge's share of the raster work: the cells of the device it crosses.
double edgeCells(QPointF a, QPointF b) { return 1 + std::abs(b.x() - a.x()) + std::abs(b.y() - a.y()); }

} // namespace

// A primitive's edges as the device sees them.
struct MetafileDc::Edges {
    const QPainterPath *path = nullptr;  // or
    const QPolygonF *points = nullptr;
    QTransform toDevice;
    bool closed = false;  // a fill closes each figure

    // Calls f(a, b) for each edge in device coordinates. A curve counts by
    // its control points, whose polygon is no shorter than the curve.
    template <class F> void forEach(F &&f) const {
        if (points) {
            for (qsizetype i = 1; i < points->size(); ++i)
                f(toDevice.map((*points)[i - 1]), toDevice.map((*points)[i]));
            if (closed && points->size() > 2)
                f(toDevice.map(points->last()), toDevice.map(points->first()));
            return;
        }
        QPointF start, prev;
        for (int i = 0; i < path->elementCount(); ++i) {
            const QPainterPath::Element e = path->elementAt(i);
            const QPointF p = toDevice.map(QPointF(e.x, e.y));
            if (!e.isMoveTo()) {
                f(prev, p);
            } else {
                if (closed && i > 0)
                    f(prev, start);
                start = p;
            }
            prev = p;
        }
        if (closed && path->elementCount() > 0)
            f(prev, start);
    }
};

namespace {

// Liang-Barsky: the part of segment a-b inside a rectangle; false when none.
bool clipSegment(QPointF &a, QPointF &b, const QRectF &r) {
    double t0 = 0, t1 = 1;
    const double dx = b.x() - a.x(), dy = b.y() - a.y();
    const double p[4] = {-dx, dx, -dy, dy};
    const double q[4] = {a.x() - r.left(), r.right() - a.x(), a.y() - r.top(), r.bottom() - a.y()};
    for (int i = 0; i < 4; ++i) {
        if (p[i] == 0) {
            if (q[i] < 0)
                return false;
            continue;
        }
        const double t = q[i] / p[i];
        if (p[i] < 0)
            t0 = qMax(t0, t);
        else
            t1 = qMin(t1, t);
        if (t0 > t1)
            return false;
    }
    const QPointF d(dx, dy);
    b = a + d * t1;
    a = a + d * t0;
    return true;
}

} // namespace

// Restricts the painter to the target (within any clip the caller set), so
// a picture never paints outside its place.
MetafileDc::MetafileDc(QPainter &painter, const QRectF &frame, const QRectF &target, double deviceUnitsPerInch)
    : raster_(painter, target), unitsPerInch_(deviceUnitsPerInch > 0 ? deviceUnitsPerInch : 96),
      clipRowsLeft_(kClipRowsPerPlay) {
    clock_.start();
    const double sx = frame.width() != 0 ? target.width() / frame.width() : 1;
    const double sy = frame.height() != 0 ? target.height() / frame.height() : 1;
    deviceToTarget_ = QTransform(sx, 0, 0, sy, target.x() - frame.x() * sx, target.y() - frame.y() * sy);
    // Glyphs far larger than the picture show only a fragment; bounding them
    // keeps a hostile font size from costing seconds per text.
    maxFontPixels_ = qMin(4000.0, 2 * std::hypot(target.width(), target.height()) + 64);
    maxPenPixels_ = std::hypot(target.width(), target.height()) / 2 + 16;
    const double margin = 3 * std::hypot(target.width(), target.height()) + 256;
    limitRect_ = target.normalized().adjusted(-margin, -margin, margin, margin);
    // Shares of raster work. A fill of edges whose cells crowd the rows (a
    // few hundred edges crossing the picture) took Qt's rasterizer a second,
    // tens of thousands of them a minute, while no shape a person draws comes
    // near its share. Hairlines and glyphs cost in proportion to their pixels.
    const QRect &rows = raster_.deviceTarget();
    const double w = qMax(1, rows.width()), h = qMax(1, rows.height());
    fillCost_ = w * h + (1 << 20);
    playFillCostLeft_ = 2 * fillCost_;
    lineCells_ = 4 * w * h + (1 << 20);
    playLineCellsLeft_ = 2 * lineCells_;
}

bool MetafileDc::expired() const { return raster_.callsLeft() == 0 || clock_.hasExpired(kPlayMillis); }

bool MetafileDc::addObjectLowestFree(const Object &obj, int limit) {
    if (slotLimit_ < 0) {
        slotLimit_ = qMax(0, limit);
        for (int i = 0; i < slotLimit_; ++i)
            freeSlots_.insert(freeSlots_.end(), quint32(i));
    }
    if (freeSlots_.empty())
        return false;
    const quint32 slot = *freeSlots_.begin();
    freeSlots_.erase(freeSlots_.begin());
    objects_[slot] = obj;
    return true;
}

void MetafileDc::putObject(quint32 index, const Object &obj) {
    if (index < kMaxObjects)
        objects_[index] = obj;
}

void MetafileDc::selectObject(quint32 index) {
    const auto it = objects_.find(index);
    if (it == objects_.end())
        return;
    switch (it->second.kind) {
    case Object::PenObject: state_.pen = it->second.pen; break;
    case Object::BrushObject: state_.brush = it->second.brush; break;
    case Object::FontObject: state_.font = it->second.font; break;
    case Object::Other: break;
    }
}

// GDI's stock objects, as EMF names them (index with the high bit set).
void MetafileDc::selectStockObject(quint32 id) {
    Brush b;
    Pen p;
    switch (id) {
    case 0: case 18: b.color = Qt::white; state_.brush = b; break;
    case 1: b.color = QColor(0xC0, 0xC0, 0xC0); state_.brush = b; break;
    case 2: b.color = QColor(0x80, 0x80, 0x80); state_.brush = b; break;
    case 3: b.color = QColor(0x40, 0x40, 0x40); state_.brush = b; break;
    case 4: b.color = Qt::black; state_.brush = b; break;
    case 5: b.style = 1; state_.brush = b; break;
    case 6: p.color = Qt::white; state_.pen = p; break;
    case 7: case 19: p.color = Qt::black; state_.pen = p; break;
    case 8: p.style = 5; state_.pen = p; break;
    case 10: case 11: case 12: case 13: case 14: case 16: case 17: state_.font = Font(); break;
    default: break;
    }
}

void MetafileDc::deleteObject(quint32 index) {
    if (objects_.erase(index) && slotLimit_ >= 0 && index < quint32(slotLimit_))
        freeSlots_.insert(index);
}

void MetafileDc::setMapMode(int mode) {
    if (mode >= MmText && mode <= MmAnisotropic)
        state_.mapMode = mode;
}

// GDI refuses a zero extent; so do we.
void MetafileDc::setWindowExt(QSizeF s) {
    if (s.width() != 0 && s.height() != 0)
        state_.windowExt = s;
}

void MetafileDc::setViewportExt(QSizeF s) {
    if (s.width() != 0 && s.height() != 0)
        state_.viewportExt = s;
}

void MetafileDc::scaleWindowExt(int xNum, int xDenom, int yNum, int yDenom) {
    if (xDenom != 0 && yDenom != 0)
        setWindowExt(QSizeF(state_.windowExt.width() * xNum / xDenom, state_.windowExt.height() * yNum / yDenom));
}

void MetafileDc::scaleViewportExt(int xNum, int xDenom, int yNum, int yDenom) {
    if (xDenom != 0 && yDenom != 0)
        setViewportExt(
            QSizeF(state_.viewportExt.width() * xNum / xDenom, state_.viewportExt.height() * yNum / yDenom));
}

void MetafileDc::modifyWorldTransform(const QTransform &t, quint32 mode) {
    switch (mode) {
    case 1: state_.world = QTransform(); break;
    case 2: state_.world = t * state_.world; break;
    case 3: state_.world = state_.world * t; break;
    case 4: state_.world = t; break;
    default: break;
    }
}

void MetafileDc::startAnisotropic(const QRectF &rect) {
    state_.mapMode = MmAnisotropic;
    state_.windowOrg = state_.viewportOrg = rect.topLeft();
    state_.windowExt = state_.viewportExt = rect.size();
}

// The saved path is copied when the current one next changes: charged.
void MetafileDc::saveDc() {
    if (int(saved_.size()) < kMaxSavedStates) {
        raster_.spend(1 + state_.path.elementCount() / MetafileRaster::kRectsPerCall);
        saved_.push_back(state_);
    }
}

// which < 0 pops that many states; which > 0 returns to the state saved as
// number which (1 = the first), dropping the later ones.
void MetafileDc::restoreDc(int which) {
    qsizetype index = -1;
    if (which < 0)
        index = qsizetype(saved_.size()) + which;
    else if (which > 0)
        index = which - 1;
    if (index < 0 || index >= qsizetype(saved_.size()))
        return;
    const bool hadClip = state_.hasClip;
    state_ = saved_[size_t(index)];
    saved_.resize(size_t(index));
    if (hadClip || state_.hasClip)
        clipDirty_ = true;
}

QTransform MetafileDc::pageTransform() const {
    double sx = 1, sy = 1;
    switch (state_.mapMode) {
    case MmLoMetric: sx = unitsPerInch_ / 254; sy = -sx; break;
    case MmHiMetric: sx = unitsPerInch_ / 2540; sy = -sx; break;
    case MmLoEnglish: sx = unitsPerInch_ / 100; sy = -sx; break;
    case MmHiEnglish: sx = unitsPerInch_ / 1000; sy = -sx; break;
    case MmTwips: sx = unitsPerInch_ / 1440; sy = -sx; break;
    case MmIsotropic:
    case MmAnisotropic:
        sx = state_.viewportExt.width() / state_.windowExt.width();
        sy = state_.viewportExt.height() / state_.windowExt.height();
        if (state_.mapMode == MmIsotropic) {
            const double m = qMin(std::abs(sx), std::abs(sy));
            sx = sx < 0 ? -m : m;
            sy = sy < 0 ? -m : m;
        }
        break;
    default: break;
    }
    return QTransform(sx, 0, 0, sy, state_.viewportOrg.x() - state_.windowOrg.x() * sx,
                      state_.viewportOrg.y() - state_.windowOrg.y() * sy);
}

// ---- clipping ----

// A region from a device polygon. Rectangles become rectangle regions at
// once. Other shapes are scan-converted only while the work is bounded: the
// box a sane size inside the drawable range (the points must fit in int),
// few edges, and few rows crossed by them (the rows the scan visits, and the
// most rectangles it can make), within this polygon's and the playing's
// share; beyond that the box, cut to that range, stands in.
QRegion MetafileDc::polygonRegion(const QPolygonF &dev, Qt::FillRule rule) {
    const QRectF b = dev.boundingRect();
    if (!finiteRect(b))
        return QRegion(kEverything);
    const QRectF limited = b.intersected(QRectF(kEverything));
    const QRegion box = limited.isEmpty() ? QRegion() : QRegion(limited.toAlignedRect());
    const bool isRect = dev.size() == 5 && dev.isClosed() &&
                        ((dev[0].x() == dev[1].x() && dev[1].y() == dev[2].y() && dev[2].x() == dev[3].x()) ||
                         (dev[0].y() == dev[1].y() && dev[1].x() == dev[2].x() && dev[2].y() == dev[3].y()));
    const bool drawable = QRectF(kEverything).contains(b) && b.height() <= 8192 && b.width() <= 8192;
    if (isRect || !drawable || dev.size() > kMaxClipEdges)
        return box;
    const qint64 allowed = qMin<qint64>(kMaxClipRows, clipRowsLeft_);
    qint64 rows = 0;
    for (qsizetype i = 0; i < dev.size() && rows <= allowed; ++i)
        rows += qint64(std::abs(dev[i].y() - dev[(i + 1) % dev.size()].y())) + 1;
    if (rows > allowed)
        return box;
    clipRowsLeft_ -= rows;
    const QPolygon built = dev.toPolygon();
    raster_.countClipPolygon(built);
    return QRegion(built, rule);
}

QRegion MetafileDc::deviceRegion(const QPolygonF &logical) {
    return polygonRegion(logicalToDevice().map(logical), Qt::OddEvenFill);
}

// Every clip a record makes passes here; the work on its rectangles is
// charged.
void MetafileDc::setClip(const QRegion &r) {
    raster_.spend(1 + (r.rectCount() + state_.clip.rectCount()) / MetafileRaster::kRectsPerCall);
    if (r.rectCount() > kMaxClipRects)
        return;  // a clip this fragmented is no picture's intent; keep the last one
    // Kept inside the drawable range, so that moving it stays within int.
    state_.clip = r.intersected(kEverything);
    state_.hasClip = true;
    clipDirty_ = true;
}

void MetafileDc::intersectClipRect(const QRectF &r) {
    const QRegion add = deviceRegion(QPolygonF(r.normalized()));
    setClip(state_.hasClip ? state_.clip.intersected(add) : add);
}

void MetafileDc::excludeClipRect(const QRectF &r) {
    const QRegion cut = deviceRegion(QPolygonF(r.normalized()));
    setClip((state_.hasClip ? state_.clip : QRegion(kEverything)).subtracted(cut));
}

void MetafileDc::offsetClip(QPointF d) {
    if (!state_.hasClip)
        return;
    const QTransform t = logicalToDevice();
    const QPointF dd = t.map(d) - t.map(QPointF(0, 0));
    // Any move beyond the drawable range leaves nothing of the clip; the
    // bound keeps the rounding and the moved rectangles within int.
    const double far = kEverything.width();
    const auto bounded = [far](double v) { return std::isfinite(v) ? qRound(qBound(-far, v, far)) : int(far); };
    raster_.spend(1 + state_.clip.rectCount() / MetafileRaster::kRectsPerCall);
    QRegion moved = state_.clip;
    moved.translate(bounded(dd.x()), bounded(dd.y()));
    state_.clip = moved.intersected(kEverything);
    clipDirty_ = true;
}

void MetafileDc::resetClip() {
    if (state_.hasClip) {
        state_.hasClip = false;
        state_.clip = QRegion();
        clipDirty_ = true;
    }
}

// RGN_AND 1, RGN_OR 2, RGN_XOR 3, RGN_DIFF 4, RGN_COPY 5.
void MetafileDc::combineClipRegion(const QRegion &r, quint32 mode) {
    const QRegion cur = state_.hasClip ? state_.clip : QRegion(kEverything);
    switch (mode) {
    case 1: setClip(cur.intersected(r)); break;
    case 2: if (state_.hasClip) setClip(cur.united(r)); break;
    case 3: setClip(cur.xored(r)); break;
    case 4: setClip(cur.subtracted(r)); break;
    case 5: setClip(r); break;
    default: break;
    }
}

void MetafileDc::selectClipPath(quint32 mode) {
    const QPainterPath path = state_.path;
    state_.path = QPainterPath();
    state_.inPath = false;
    raster_.spend(1 + path.elementCount() / MetafileRaster::kRectsPerCall);
    const QTransform t = logicalToDevice();
    // One polygon for all figures: the figures are joined through their
    // starting points along lines drawn there and back, which fill nothing.
    const bool flattened = path.elementCount() <= kMaxClipPathElements;
    if (flattened)
        raster_.countClipPath(double(path.elementCount()));
    const QPolygonF outline = flattened ? path.toFillPolygon(t) : QPolygonF(t.map(path.controlPointRect()));
    const Qt::FillRule rule = state_.polyFillMode == 2 ? Qt::WindingFill : Qt::OddEvenFill;
    combineClipRegion(outline.size() < 3 ? QRegion() : polygonRegion(outline, rule), mode);
}

void MetafileDc::applyClip() {
    if (!clipDirty_)
        return;
    clipDirty_ = false;
    raster_.resetClip();
    if (state_.hasClip) {
        raster_.setTransform(deviceToTarget_);
        raster_.intersectClip(state_.clip);
    }
}

// ---- pens, brushes, preparation ----

QPen MetafileDc::makePen(const QTransform &t) const {
    const Pen &p = state_.pen;
    const quint32 style = p.style & 0xF;
    if (style == 5)
        return QPen(Qt::NoPen);
    QPen pen(p.color);
    const double scale = std::sqrt(std::abs(determinant(t)));
    if (p.width <= 0 || p.width * scale < 1.0) {
        pen.setWidthF(0);
        pen.setCosmetic(true);
    } else {
        // A pen far wider than the picture paints no more than one that
        // covers it, but costs the stroker seconds: bound it.
        const double widest = qMax(axisScale(t, QPointF(1, 0)), axisScale(t, QPointF(0, 1)));
        pen.setWidthF(qMin(p.width, maxPenPixels_ / widest));
    }
    switch (style) {
    case 1: pen.setStyle(Qt::DashLine); break;
    case 2: case 8: pen.setStyle(Qt::DotLine); break;
    case 3: pen.setStyle(Qt::DashDotLine); break;
    case 4: pen.setStyle(Qt::DashDotDotLine); break;
    default: pen.setStyle(Qt::SolidLine); break;
    }
    switch (p.style & 0xF00) {
    case 0x100: pen.setCapStyle(Qt::SquareCap); break;
    case 0x200: pen.setCapStyle(Qt::FlatCap); break;
    default: pen.setCapStyle(Qt::RoundCap); break;
    }
    switch (p.style & 0xF000) {
    case 0x1000: pen.setJoinStyle(Qt::BevelJoin); break;
    case 0x2000: pen.setJoinStyle(Qt::MiterJoin); break;
    default: pen.setJoinStyle(Qt::RoundJoin); break;
    }
    return pen;
}

QBrush MetafileDc::makeBrush(const Brush &b) const {
    switch (b.style) {
    case 0: return QBrush(b.color);
    case 1: return QBrush(Qt::NoBrush);
    case 2: {
        static const Qt::BrushStyle hatches[] = {Qt::HorPattern,   Qt::VerPattern,   Qt::FDiagPattern,
                                                 Qt::BDiagPattern, Qt::CrossPattern, Qt::DiagCrossPattern};
        return QBrush(b.color, b.hatch < 6 ? hatches[b.hatch] : Qt::SolidPattern);
    }
    default: return QBrush(Qt::black, Qt::Dense4Pattern);  // pattern bitmaps are not reproduced
    }
}

bool MetafileDc::prepare(bool fill, bool stroke) {
    applyClip();
    const QTransform t = logicalToTarget();
    const QPen pen = stroke ? makePen(t) : QPen(Qt::NoPen);
    const QBrush brush = fill ? makeBrush(state_.brush) : QBrush(Qt::NoBrush);
    if (pen.style() == Qt::NoPen && brush.style() == Qt::NoBrush)
        return false;
    raster_.setTransform(t);
    raster_.setPen(pen);
    raster_.setBrush(brush);
    return true;
}

MetafileDc::Edges MetafileDc::edgesOf(const QPolygonF &points, bool closed) const {
    return {nullptr, &points, logicalToTarget() * raster_.base(), closed};
}

QPainter *MetafileDc::admitPrepared(const QRectF &bounds, const Edges &edges, bool filled) {
    return raster_.admit(bounds, true, strokePixels(edges) + (filled ? fillPixels(edges) : 0.0));
}

double MetafileDc::fillPixels(const Edges &edges) const {
    constexpr int kBands = 64;
    const QRect &device = raster_.deviceTarget();
    double top = std::numeric_limits<double>::infinity(), bottom = -top;
    edges.forEach([&](QPointF a, QPointF b) {
        top = std::min({top, a.y(), b.y()});
        bottom = std::max({bottom, a.y(), b.y()});
    });
    top = std::max(top, double(device.top()));
    bottom = std::min(bottom, device.bottom() + 1.0);
    if (!(bottom > top))
        return 0;
    const double band = std::max(1.0, (bottom - top) / kBands);
    const int bands = std::min(kBands, int(std::ceil((bottom - top) / band)));
    std::array<double, kBands> lo, hi;
    lo.fill(std::numeric_limits<double>::infinity());
    hi.fill(-std::numeric_limits<double>::infinity());
    edges.forEach([&](QPointF a, QPointF b) {
        if (a.y() > b.y())
            std::swap(a, b);
        const double y0 = std::max(a.y(), top), y1 = std::min(b.y(), bottom);
        if (!(y1 >= y0))
            return;
        const double dy = b.y() - a.y();
        const auto xAt = [&](double y) { return dy > 0 ? a.x() + (b.x() - a.x()) * (y - a.y()) / dy : a.x(); };
        const int k0 = std::clamp(int((y0 - top) / band), 0, bands - 1);
        const int k1 = std::clamp(int((y1 - top) / band), 0, bands - 1);
        for (int k = k0; k <= k1; ++k) {
            const double from = std::max(y0, top + k * band), to = std::min(y1, top + (k + 1) * band);
            const double xa = xAt(from), xb = dy > 0 ? xAt(to) : b.x();
            lo[size_t(k)] = std::min({lo[size_t(k)], xa, xb});
            hi[size_t(k)] = std::max({hi[size_t(k)], xa, xb});
        }
    });
    double pixels = 0;
    for (int k = 0; k < bands; ++k) {
        // An antialiased edge reaches a pixel beyond.
        const double left = std::max(lo[size_t(k)] - 1, double(device.left()));
        const double right = std::min(hi[size_t(k)] + 1, device.right() + 1.0);
        const double rows = std::min(band, bottom - (top + k * band));
        if (right > left && rows > 0)
            pixels += (right - left) * rows;
    }
    return pixels;
}

// A stroke touches about the cells its edges cross times the pen's width,
// and a disc of that width at each joint.
double MetafileDc::strokePixels(const Edges &edges) const {
    const double w = raster_.penPixels();
    double pixels = 0;
    if (w > 0)
        edges.forEach([&](QPointF a, QPointF b) { pixels += edgeCells(a, b) * w + w * w; });
    return pixels;
}

// An opaque background mode paints the gaps of a hatched brush in the
// background colour.
void MetafileDc::fillHatchBackground(const QPainterPath &shape) {
    if (state_.brush.style != 2 || state_.bkMode != 2)
        return;
    applyClip();
    raster_.setTransform(logicalToTarget());
    const Edges edges{&shape, nullptr, logicalToTarget() * raster_.base(), true};
    if (QPainter *p = raster_.admit(shape.controlPointRect(), false, fillPixels(edges)))
        p->fillPath(shape, state_.bkColor);
}

bool MetafileDc::fits(const QRectF &logicalBounds) const {
    const QRectF b = logicalToTarget().mapRect(logicalBounds.normalized());
    return finiteRect(b) && b.left() >= limitRect_.left() && b.right() <= limitRect_.right() &&
           b.top() >= limitRect_.top() && b.bottom() <= limitRect_.bottom();
}

// The cost of a fill of the edges: the sum over the rows of the edges that
// cross the row times the cells they cross in it. The rasterizer slows with
// both; a long flat edge alone costs it little.
double MetafileDc::fillCost(const Edges &edges) const {
    // Only the rows of the target that the edges reach.
    const QRect &rows = raster_.deviceTarget();
    double lowest = rows.bottom() + 1, highest = rows.top();
    edges.forEach([&](QPointF a, QPointF b) {
        lowest = std::min({lowest, a.y(), b.y()});
        highest = std::max({highest, a.y(), b.y()});
    });
    const double top = std::max(std::floor(lowest), double(rows.top()));
    const double last = std::min(std::floor(highest), double(rows.bottom())) - top;
    if (!(last >= 0))
        return 0;
    std::vector<double> cellsChange(size_t(last) + 2, 0.0), edgesChange(cellsChange.size(), 0.0);
    edges.forEach([&](QPointF a, QPointF b) {
        const double y0 = std::min(a.y(), b.y()) - top, y1 = std::max(a.y(), b.y()) - top;
        if (!(y1 >= 0 && y0 <= last + 1))
            return;
        const double dy = y1 - y0;
        const double perRow = dy < 1 ? 1 + std::abs(b.x() - a.x()) : 1 + std::abs(b.x() - a.x()) / dy;
        const auto r0 = size_t(std::clamp(std::floor(y0), 0.0, last));
        const auto r1 = size_t(std::clamp(std::floor(y1), 0.0, last));
        cellsChange[r0] += perRow;
        cellsChange[r1 + 1] -= perRow;
        edgesChange[r0] += 1;
        edgesChange[r1 + 1] -= 1;
    });
    const double widest = rows.width() + 1.0;
    double cells = 0, crossing = 0, cost = 0;
    for (size_t r = 0; r + 1 < cellsChange.size(); ++r) {
        cells += cellsChange[r];
        crossing += edgesChange[r];
        cost += std::clamp(crossing, 0.0, widest) * std::clamp(cells, 0.0, widest);
    }
    return cost;
}

MetafileDc::Share MetafileDc::share(const Edges &edges, bool fill, bool stroke) {
    double cells = 0;
    edges.forEach([&cells](QPointF a, QPointF b) { cells += edgeCells(a, b); });
    if (!(recordCells_ + cells <= lineCells_ && cells <= playLineCellsLeft_))
        return Share::Nothing;
    recordCells_ += cells;
    playLineCellsLeft_ -= cells;
    raster_.countShare(cells, 0);
    // A wide pen's outline has twice the edges and their cells in each row.
    double weight = fill && state_.brush.style != 1 ? 1 : 0;
    if (stroke) {
        const QPen pen = makePen(logicalToTarget());
        if (pen.style() != Qt::NoPen && !pen.isCosmetic())
            weight += 4;
    }
    if (weight == 0)
        return Share::AsIs;
    const double cost = weight * fillCost(edges);
    if (!(recordFillCost_ + cost <= fillCost_ && cost <= playFillCostLeft_))
        return Share::Outline;
    recordFillCost_ += cost;
    playFillCostLeft_ -= cost;
    raster_.countShare(0, cost);
    return Share::AsIs;
}

void MetafileDc::drawOutline(const QPainterPath &shape, bool fill, bool stroke, bool inTarget) {
    applyClip();
    const QTransform t = inTarget ? QTransform() : logicalToTarget();
    raster_.setTransform(t);
    raster_.setBrush(Qt::NoBrush);
    QPen hairline = makePen(logicalToTarget());
    hairline.setWidthF(0);
    hairline.setCosmetic(true);
    const Edges edges{&shape, nullptr, t * raster_.base(), false};
    if (fill && state_.brush.style != 1) {
        QPen edge = hairline;
        edge.setStyle(Qt::SolidLine);
        edge.setColor(state_.brush.style <= 2 ? state_.brush.color : QColor(Qt::black));
        raster_.setPen(edge);
        if (QPainter *p = admitPrepared(shape.controlPointRect(), edges, false))
            p->drawPath(shape);
    }
    if (stroke && hairline.style() != Qt::NoPen) {
        raster_.setPen(hairline);
        if (QPainter *p = admitPrepared(shape.controlPointRect(), edges, false))
            p->drawPath(shape);
    }
}

// A shape reaching far beyond the target, cut down to the area around it
// first: Qt's rasterizer spends seconds on such shapes (a hostile file can
// hold many). Drawn in target coordinates.
void MetafileDc::drawHuge(const QPainterPath &shape, bool fill, bool stroke) {
    const QTransform m = logicalToTarget();
    const QList<QPolygonF> rings = m.map(shape).toSubpathPolygons();
    QPainterPath area;
    area.setFillRule(shape.fillRule());
    if (fill && state_.brush.style != 1) {
        for (const QPolygonF &ring : rings) {
            const QPolygonF c = clipRing(ring, limitRect_);
            if (c.size() >= 3)
                area.addPolygon(c);
        }
    }
    QList<QPolygonF> pieces;
    if (stroke) {
        for (const QPolygonF &ring : rings) {
            QPolygonF piece;
            for (qsizetype i = 1; i < ring.size(); ++i) {
                QPointF a = ring[i - 1], b = ring[i];
                if (!clipSegment(a, b, limitRect_)) {
                    continue;
                }
                if (piece.isEmpty() || piece.last() != a) {
                    if (piece.size() >= 2)
                        pieces.append(piece);
                    piece.clear();
                    piece.append(a);
                }
                piece.append(b);
            }
            if (piece.size() >= 2)
                pieces.append(piece);
        }
    }
    QPainterPath lines;
    for (const QPolygonF &piece : pieces)
        lines.addPolygon(piece);
    const Share fillAs = share({&area, nullptr, raster_.base(), true}, fill, false);
    const Share strokeAs = share({&lines, nullptr, raster_.base(), false}, false, stroke);
    if (fillAs == Share::Outline)
        drawOutline(area, fill, false, true);
    if (strokeAs == Share::Outline)
        drawOutline(lines, false, stroke, true);
    applyClip();
    raster_.setTransform(QTransform());
    if (fill && state_.brush.style != 1 && fillAs == Share::AsIs) {
        const double covered = fillPixels({&area, nullptr, raster_.base(), true});
        if (state_.brush.style == 2 && state_.bkMode == 2)
            if (QPainter *p = raster_.admit(area.controlPointRect(), false, covered))
                p->fillPath(area, state_.bkColor);
        if (QPainter *p = raster_.admit(area.controlPointRect(), false, covered))
            p->fillPath(area, makeBrush(state_.brush));
    }
    if (!stroke || strokeAs != Share::AsIs)
        return;
    QPen pen = makePen(m);
    if (pen.style() == Qt::NoPen)
        return;
    if (!pen.isCosmetic())
        pen.setWidthF(pen.widthF() * std::sqrt(std::abs(determinant(m))));
    raster_.setPen(pen);
    raster_.setBrush(Qt::NoBrush);
    const double touched = strokePixels({&lines, nullptr, raster_.base(), false});
    if (QPainter *p = raster_.admit(lines.controlPointRect(), true, touched, double(pieces.size())))
        for (const QPolygonF &piece : pieces)
            p->drawPolyline(piece);
}

void MetafileDc::drawShape(const QPainterPath &shape, bool fill, bool stroke) {
    if (state_.inPath) {
        if (pathHasRoom(shape.elementCount()))
            state_.path.addPath(shape);
        return;
    }
    if (!fits(shape.controlPointRect())) {
        drawHuge(shape, fill, stroke);
        return;
    }
    const Edges edges{&shape, nullptr, logicalToTarget() * raster_.base(), fill};
    switch (share(edges, fill, stroke)) {
    case Share::AsIs: break;
    case Share::Outline: drawOutline(shape, fill, stroke, false); return;
    case Share::Nothing: return;
    }
    if (fill)
        fillHatchBackground(shape);
    if (!prepare(fill, stroke))
        return;
    if (QPainter *p = admitPrepared(shape.controlPointRect(), edges, fill && state_.brush.style != 1))
        p->drawPath(shape);
}

// ---- drawing ----

void MetafileDc::moveTo(QPointF p) {
    state_.cp = p;
    if (state_.inPath && pathHasRoom(1))
        state_.path.moveTo(p);
}

void MetafileDc::lineTo(QPointF p) {
    if (state_.inPath) {
        if (pathHasRoom(2)) {
            if (state_.path.elementCount() == 0 || state_.path.currentPosition() != state_.cp)
                state_.path.moveTo(state_.cp);
            state_.path.lineTo(p);
        }
    } else if (!fits(QRectF(state_.cp, p))) {
        QPainterPath line(state_.cp);
        line.lineTo(p);
        drawHuge(line, false, true);
    } else if (const QPolygonF line{state_.cp, p};
               share(edgesOf(line, false), false, true) == Share::AsIs && prepare(false, true)) {
        if (QPainter *painter = admitPrepared(line.boundingRect(), edgesOf(line, false), false))
            painter->drawLine(state_.cp, p);
    }
    state_.cp = p;
}

void MetafileDc::polyline(const QPolygonF &pts) {
    if (pts.size() < 2)
        return;
    if (state_.inPath) {
        if (!pathHasRoom(pts.size()))
            return;
        state_.path.moveTo(pts.first());
        for (qsizetype i = 1; i < pts.size(); ++i)
            state_.path.lineTo(pts[i]);
    } else if (!fits(pts.boundingRect())) {
        QPainterPath path;
        path.addPolygon(pts);
        drawHuge(path, false, true);
    } else {
        switch (share(edgesOf(pts, false), false, true)) {
        case Share::AsIs:
            if (prepare(false, true))
                if (QPainter *p = admitPrepared(pts.boundingRect(), edgesOf(pts, false), false))
                    p->drawPolyline(pts);
            break;
        case Share::Outline: {
            QPainterPath path;
            path.addPolygon(pts);
            drawOutline(path, false, true, false);
            break;
        }
        case Share::Nothing: break;
        }
    }
}

void MetafileDc::polylineTo(const QPolygonF &pts) {
    for (const QPointF &p : pts)
        lineTo(p);
}

void MetafileDc::polygon(const QPolygonF &pts) {
    if (pts.size() < 2)
        return;
    const Qt::FillRule rule = state_.polyFillMode == 2 ? Qt::WindingFill : Qt::OddEvenFill;
    if (state_.inPath || (state_.brush.style == 2 && state_.bkMode == 2) || !fits(pts.boundingRect())) {
        QPainterPath path;
        path.setFillRule(rule);
        path.addPolygon(pts);
        path.closeSubpath();
        drawShape(path, true, true);
        return;
    }
    switch (share(edgesOf(pts, true), true, true)) {
    case Share::AsIs:
        if (prepare(true, true))
            if (QPainter *p = admitPrepared(pts.boundingRect(), edgesOf(pts, true), state_.brush.style != 1))
                p->drawPolygon(pts, rule);
        break;
    case Share::Outline: {
        QPainterPath path;
        path.addPolygon(pts);
        path.closeSubpath();
        drawOutline(path, true, true, false);
        break;
    }
    case Share::Nothing: break;
    }
}

void MetafileDc::polyPolygon(const QVector<QPolygonF> &polys) {
    QPainterPath path;
    path.setFillRule(state_.polyFillMode == 2 ? Qt::WindingFill : Qt::OddEvenFill);
    for (const QPolygonF &p : polys) {
        if (p.size() < 2)
            continue;
        path.addPolygon(p);
        path.closeSubpath();
    }
    drawShape(path, true, true);
}

void MetafileDc::polyPolyline(const QVector<QPolygonF> &lines) {
    for (const QPolygonF &l : lines)
        polyline(l);
}

// Cubic Béziers: pts holds the start point (unless fromCurrent) and then
// three points per curve; the current position ends on the last point.
void MetafileDc::polyBezier(const QPolygonF &pts, bool fromCurrent) {
    qsizetype i = 0;
    QPainterPath path;
    if (fromCurrent) {
        path.moveTo(state_.cp);
    } else {
        if (pts.isEmpty())
            return;
        path.moveTo(pts[0]);
        i = 1;
    }
    for (; i + 2 < pts.size(); i += 3)
        path.cubicTo(pts[i], pts[i + 1], pts[i + 2]);
    if (fromCurrent)
        state_.cp = path.currentPosition();
    if (state_.inPath) {
        if (!pathHasRoom(path.elementCount()))
            return;
        if (fromCurrent && state_.path.elementCount() > 0 && state_.path.currentPosition() == path.elementAt(0))
            state_.path.connectPath(path);
        else
            state_.path.addPath(path);
        return;
    }
    drawShape(path, false, true);
}

void MetafileDc::rectangle(const QRectF &r) {
    const QRectF n = r.normalized();
    if (state_.inPath || (state_.brush.style == 2 && state_.bkMode == 2) || !fits(n)) {
        QPainterPath path;
        path.addRect(n);
        drawShape(path, true, true);
        return;
    }
    if (prepare(true, true))
        if (QPainter *p = admitPrepared(n, edgesOf(QPolygonF(n), true), state_.brush.style != 1))
            p->drawRect(n);
}

void MetafileDc::roundRect(const QRectF &r, QSizeF corner) {
    QPainterPath path;
    path.addRoundedRect(r.normalized(), std::abs(corner.width()) / 2, std::abs(corner.height()) / 2);
    drawShape(path, true, true);
}

void MetafileDc::ellipse(const QRectF &r) {
    const QRectF n = r.normalized();
    if (state_.inPath || (state_.brush.style == 2 && state_.bkMode == 2) || !fits(n)) {
        QPainterPath path;
        path.addEllipse(n);
        drawShape(path, true, true);
        return;
    }
    // Its box's edges are no shorter than the ellipse.
    if (prepare(true, true))
        if (QPainter *p = admitPrepared(n, edgesOf(QPolygonF(n), true), state_.brush.style != 1))
            p->drawEllipse(n);
}

// The arc of box's ellipse from the radial through start to the radial
// through end, counter-clockwise on the device unless the arc direction says
// otherwise (GDI's compatible graphics mode).
QPainterPath MetafileDc::arcPath(ArcKind kind, const QRectF &box, QPointF start, QPointF end) const {
    QPainterPath path;
    const QRectF r = box.normalized();
    const double rx = r.width() / 2, ry = r.height() / 2;
    if (rx <= 0 || ry <= 0)
        return path;
    const QPointF c = r.center();
    const double a1 = qRadiansToDegrees(std::atan2(-(start.y() - c.y()) / ry, (start.x() - c.x()) / rx));
    const double a2 = qRadiansToDegrees(std::atan2(-(end.y() - c.y()) / ry, (end.x() - c.x()) / rx));
    const bool flipped = determinant(logicalToDevice()) < 0;
    const bool clockwise = state_.arcClockwise != flipped;
    double span = a2 - a1;
    if (!clockwise) {
        while (span <= 1e-9)
            span += 360;
        while (span > 360)
            span -= 360;
    } else {
        while (span >= -1e-9)
            span -= 360;
        while (span < -360)
            span += 360;
    }
    switch (kind) {
    case ArcOnly:
    case Chord:
        path.arcMoveTo(r, a1);
        path.arcTo(r, a1, span);
        if (kind == Chord)
            path.closeSubpath();
        break;
    case ArcTo:
        path.moveTo(state_.cp);
        path.arcTo(r, a1, span);
        break;
    case Pie:
        path.moveTo(c);
        path.arcTo(r, a1, span);
        path.closeSubpath();
        break;
    }
    return path;
}

void MetafileDc::arc(ArcKind kind, const QRectF &box, QPointF start, QPointF end) {
    const QPainterPath path = arcPath(kind, box, start, end);
    if (path.isEmpty())
        return;
    if (kind == ArcTo)
        state_.cp = path.currentPosition();
    if (kind == ArcOnly || kind == ArcTo) {
        if (state_.inPath && kind == ArcTo && state_.path.elementCount() > 0) {
            if (pathHasRoom(path.elementCount()))
                state_.path.connectPath(path);
        } else
            drawShape(path, false, true);
    } else {
        drawShape(path, true, true);
    }
}

void MetafileDc::angleArc(QPointF center, double radius, double startDeg, double sweepDeg) {
    if (!(radius > 0) || !std::isfinite(startDeg) || !std::isfinite(sweepDeg))
        return;
    const QRectF box(center.x() - radius, center.y() - radius, 2 * radius, 2 * radius);
    QPainterPath path;
    path.moveTo(state_.cp);
    path.arcTo(box, startDeg, qBound(-360.0 * 4, sweepDeg, 360.0 * 4));
    state_.cp = path.currentPosition();
    drawShape(path, false, true);
}

void MetafileDc::setPixel(QPointF p, QColor c) {
    if (state_.inPath)
        return;
    applyClip();
    const QPointF t = logicalToTarget().map(p);
    raster_.setTransform(QTransform());
    const QRectF pixel(std::floor(t.x()), std::floor(t.y()), 1, 1);
    if (QPainter *painter = raster_.admit(pixel, false))
        painter->fillRect(pixel, c);
}

void MetafileDc::fillRect(const QRectF &r, const Brush &brush) {
    applyClip();
    raster_.setTransform(logicalToTarget());
    if (QPainter *p = raster_.admit(r.normalized(), false))
        p->fillRect(r.normalized(), makeBrush(brush));
}

void MetafileDc::drawImage(const QRectF &dest, const QImage &image, const QRectF &source) {
    if (state_.inPath || image.isNull() || !finiteRect(dest))
        return;
    imagePixelsLeft_ -= qint64(image.width()) * image.height();
    applyClip();
    raster_.setTransform(logicalToTarget());
    const QRectF n = dest.normalized();
    QPainter *p = raster_.admit(n, false);
    if (!p)
        return;
    // A negative extent mirrors the bitmap, as StretchDIBits does.
    const QImage img = image.mirrored(dest.width() < 0, dest.height() < 0);
    QRectF src = source.isValid() ? source.normalized() : QRectF(img.rect());
    p->drawImage(n, img, src);
}

// ---- text ----

// The selected font at the size it has on the target, whose vertical scale
// (target pixels per logical unit) is yScale.
QFont MetafileDc::makeFont(double yScale, double *emPixels) const {
    const Font &f = state_.font;
    QFont font;
    if (!f.face.isEmpty())
        font.setFamilies(ProgramFont::Families(f.face));
    font.setWeight(QFont::Weight(qBound(1, f.weight > 0 ? f.weight : 400, 1000)));
    font.setItalic(f.italic);
    font.setUnderline(f.underline);
    font.setStrikeOut(f.strikeOut);
    double em;
    if (f.height < 0) {
        em = -double(f.height) * yScale;
    } else if (f.height > 0) {
        // A positive height is the cell height (ascent + descent).
        QFont probe(font);
        probe.setPixelSize(100);
        const double cell = QFontMetricsF(probe).height();
        em = double(f.height) * yScale * (cell > 0 ? 100.0 / cell : 1.0);
    } else {
        em = 16;  // the device's default font height
    }
    em = qMin(em, maxFontPixels_);
    *emPixels = em;
    font.setPixelSize(qMax(1, qRound(em)));
    return font;
}

void MetafileDc::textOut(QPointF ref, const QString &text, const QVector<double> &dx, quint32 options,
                         const QRectF &rect) {
    if (state_.inPath)
        return;
    const QTransform m = logicalToTarget();
    const bool updateCp = state_.textAlign & 1;
    const QPointF anchor = updateCp ? state_.cp : ref;
    const QPointF u = m.map(QPointF(1, 0)) - m.map(QPointF(0, 0));
    const double xScale = std::hypot(u.x(), u.y());
    const double yScale = axisScale(m, QPointF(0, 1));
    if (!(xScale > 0) || !(yScale > 0) || !std::isfinite(xScale) || !std::isfinite(yScale))
        return;

    applyClip();
    constexpr quint32 etoOpaque = 2, etoClipped = 4;
    if ((options & etoOpaque) && finiteRect(rect)) {
        raster_.setTransform(m);
        if (QPainter *painter = raster_.admit(rect.normalized(), false))
            painter->fillRect(rect.normalized(), state_.bkColor);
    }
    if (text.isEmpty())
        return;

    double em = 0;
    const QFont font = makeFont(yScale, &em);
    const QFontMetricsF fm(font, raster_.device());
    // Text space: target pixels along the logical x axis, upright, with the
    // anchor at the origin. A logical length L is L * yScale long in it.
    // Bounded: FreeType fails on glyphs stretched a thousandfold (and Qt
    // then reads a missing glyph image), and such text is no text anyway.
    const double hs = qBound(0.05, xScale / yScale, 20.0);
    QTransform ts;
    const QPointF p = m.map(anchor);
    ts.translate(p.x(), p.y());
    ts.rotate(qRadiansToDegrees(std::atan2(u.y(), u.x())) - state_.font.escapement / 10.0);
    ts.scale(hs, 1);

    // Advances of each character (a surrogate pair is one character); those
    // beyond the characters the playing may still paint are not laid out.
    const qsizetype most = raster_.callsLeft();
    QVector<double> adv;
    QVector<QString> chars;
    qsizetype i = 0;
    for (; i < text.size() && chars.size() < most; ++i) {
        const qsizetype n = (text[i].isHighSurrogate() && i + 1 < text.size()) ? 2 : 1;
        const QString ch = text.mid(i, n);
        const qsizetype k = chars.size();
        double a = k < dx.size() ? dx[k] * yScale : fm.horizontalAdvance(ch);
        a += state_.charExtra * yScale;
        chars.push_back(ch);
        adv.push_back(a);
        i += n - 1;
    }
    const bool whole = i >= text.size();
    double width = 0;
    for (double a : adv)
        width += a;

    double x0 = 0;
    switch (state_.textAlign & 6) {
    case 2: x0 = -width; break;
    case 6: x0 = -width / 2; break;
    default: break;
    }
    double baseline = 0;
    switch (state_.textAlign & 24) {
    case 0: baseline = fm.ascent(); break;
    case 8: baseline = -fm.descent(); break;
    default: break;
    }

    raster_.setTransform(ts);
    if (state_.bkMode == 2 && !(options & etoOpaque)) {
        const QRectF box(x0, baseline - fm.ascent(), width, fm.ascent() + fm.descent());
        if (QPainter *painter = raster_.admit(box, false))
            painter->fillRect(box, state_.bkColor);
    }
    // Glyphs beyond the record's share of pixels are left out.
    const double glyphPixels = qMax(1.0, em * em * hs);
    const double room = qMin(lineCells_ - recordCells_, playLineCellsLeft_);
    const qsizetype drawn = room > 0 ? qsizetype(std::min(room / glyphPixels, double(chars.size()))) : 0;
    if (em >= 0.5) {
        recordCells_ += double(drawn) * glyphPixels;
        playLineCellsLeft_ -= double(drawn) * glyphPixels;
    }
    // The box of the drawn glyphs: from the first to the last origin, an em
    // beyond on each side.
    double left = x0, right = x0, x = x0;
    for (qsizetype k = 0; k < drawn; ++k) {
        left = std::min(left, x);
        right = std::max(right, x);
        x += adv[k];
    }
    const QRectF run(left - em, baseline - fm.ascent() - em, right - left + 2 * em, fm.ascent() + fm.descent() + 2 * em);
    QPainter *painter = em < 0.5 || drawn == 0 ? nullptr : raster_.admit(run, false, qInf(), double(drawn));
    if (painter)
        raster_.countShare(double(drawn) * glyphPixels, 0);
    // Characters laid out are charged as calls, those drawn by the admission.
    raster_.spend(double(chars.size() - (painter ? drawn : 0)));
    if (!painter) {
        // Smaller than half a pixel on the target (nothing to see), or
        // beyond what the playing may paint: no clip is set for nothing.
    } else {
        const bool clipped = (options & etoClipped) && finiteRect(rect);
        if (clipped) {
            raster_.save();
            raster_.setTransform(m);
            raster_.intersectClip(rect.normalized());
            raster_.setTransform(ts);
        }
        raster_.setFont(font);
        raster_.setPen(state_.textColor);
        raster_.setBrush(Qt::NoBrush);
        if (dx.isEmpty() && state_.charExtra == 0 && whole && drawn == chars.size()) {
            painter->drawText(QPointF(x0, baseline), text);
        } else {
            x = x0;
            for (qsizetype k = 0; k < drawn; ++k) {
                painter->drawText(QPointF(x, baseline), chars[k]);
                x += adv[k];
            }
        }
        if (clipped)
            raster_.restore();
    }
    if (updateCp && (state_.textAlign & 6) == 0)
        state_.cp = anchor + QPointF(width / yScale, 0);
}

// ---- paths ----

bool MetafileDc::pathHasRoom(qsizetype elements) const {
    return state_.path.elementCount() + elements <= kMaxPathElements;
}

void MetafileDc::beginPath() {
    state_.path = QPainterPath();
    state_.inPath = true;
}

void MetafileDc::abortPath() {
    state_.path = QPainterPath();
    state_.inPath = false;
}

void MetafileDc::closeFigure() {
    if (state_.inPath)
        state_.path.closeSubpath();
}

void MetafileDc::fillPath() {
    QPainterPath path = state_.path;
    abortPath();
    path.setFillRule(state_.polyFillMode == 2 ? Qt::WindingFill : Qt::OddEvenFill);
    drawShape(path, true, false);
}

void MetafileDc::strokePath() {
    const QPainterPath path = state_.path;
    abortPath();
    drawShape(path, false, true);
}

void MetafileDc::strokeAndFillPath() {
    QPainterPath path = state_.path;
    abortPath();
    path.setFillRule(state_.polyFillMode == 2 ? Qt::WindingFill : Qt::OddEvenFill);
    drawShape(path, true, true);
}
