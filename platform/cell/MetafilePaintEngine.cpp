/*
 * Turns QPainter drawing into MetafileTarget records. updateState keeps copies of the pen, brush
 * and transform. Each draw call first runs selectPenAndBrush, which converts them to target pens
 * and brushes and skips the call when nothing would show; it then maps points through toUnits into
 * the target's logical units. Shapes that stay axis-aligned go out as rectangles or ellipses, and
 * the rest as polygons, poly-polygons and polylines. begin and end only toggle the active flag, so
 * neither writes anything.
 */
#include "MetafilePaintEngine.h"

#include "MetafileTarget.h"

#include <QPainterPath>
#include <QTextItem>
#include <QtMath>
#include <cmath>

namespace {

// One colour for a brush GDI cannot express (gradients, textures).
QColor solidColorOf(const QBrush &b) {
    // A gradient with stops gives its first stop's colour; a solid or texture brush falls back to
    // color().
    if (const QGradient *g = b.gradient(); g && !g->stops().isEmpty())
        return g->stops().first().second;
    return b.color();
}

} // namespace

MetafilePaintEngine::MetafilePaintEngine(MetafileTarget &target)
    : QPaintEngine(QPaintEngine::AllFeatures), target_(target), units_(target.unitsPerPixel()) {}

bool MetafilePaintEngine::begin(QPaintDevice *) {
    setActive(true);
    return true;
}

bool MetafilePaintEngine::end() {
    setActive(false);
    return true;
}

void MetafilePaintEngine::updateState(const QPaintEngineState &state) {
    // Only the pen, brush and transform are copied when dirty; clip, font and other state changes
    // are dropped, so clipping never reaches the metafile.
    const DirtyFlags flags = state.state();
    if (flags & DirtyPen)
        pen_ = state.pen();
    if (flags & DirtyBrush)
        brush_ = state.brush();
    if (flags & DirtyTransform)
        transform_ = state.transform();
}

QPoint MetafilePaintEngine::toUnits(const QPointF &p) const {
    // The point is mapped through the painter's transform and then scaled: with units_ 20 and an
    // identity transform, (1.5, 2) becomes (30, 40). Rounding and clamping to ±1e9 keep huge
    // coordinates inside int.
    const QPointF d = transform_.map(p) * units_;
    auto clamp = [](double v) { return int(qBound(-1e9, std::round(v), 1e9)); };
    return QPoint(clamp(d.x()), clamp(d.y()));
}

QPolygon MetafilePaintEngine::toUnits(const QPolygonF &p) const {
    QPolygon out;
    out.reserve(p.size());
    for (const QPointF &pt : p)
        out.append(toUnits(pt));
    return out;
}

bool MetafilePaintEngine::axisAligned() const {
    // True for identity, translation or scaling, where no rotation or shear is involved, so a
    // mapped rectangle or ellipse is still an upright one.
    return transform_.type() <= QTransform::TxScale;
}

// The painter's pen as a GDI pen: its width scaled into logical units (a
// cosmetic pen keeps its pixel width), one pixel for width zero.
bool MetafilePaintEngine::selectPenAndBrush(bool fill) {
    MetafileTarget::Pen pen;
    const QColor pc = pen_.brush().color();
    if (pen_.style() == Qt::NoPen || pc.alpha() == 0) {
        pen.style = Qt::NoPen;
    } else {
        // A non-cosmetic width scales by sqrt|det|, the transform's mean linear scale: width 2
        // under a 3× scale with units_ 10 gives 2 × 3 × 10 = 60. A positive width that rounds to 0
        // is raised to 1.
        const double scale = pen_.isCosmetic() ? 1.0 : std::sqrt(std::abs(transform_.determinant()));
        const double w = pen_.widthF() * scale * units_;
        pen.width = pen_.widthF() <= 0 ? 0 : qMax(1, int(std::lround(w)));
        pen.color = pc;
        // GDI has no custom dash pattern, so a custom dash falls back to plain dashes; an SVG
        // miter join becomes an ordinary miter join.
        pen.style = pen_.style() == Qt::CustomDashLine ? Qt::DashLine : pen_.style();
        pen.cap = pen_.capStyle();
        pen.join = pen_.joinStyle() == Qt::SvgMiterJoin ? Qt::MiterJoin : pen_.joinStyle();
    }
    MetafileTarget::Brush brush;
    const Qt::BrushStyle bs = brush_.style();
    const QColor bc = solidColorOf(brush_);
    // The brush is used only when the caller asks to fill; lines, points and polylines pass false,
    // so they select a null brush.
    if (!fill || bs == Qt::NoBrush || bc.alpha() == 0) {
        brush.style = Qt::NoBrush;
    } else {
        brush.color = bc;
        // The six hatch patterns pass through unchanged; dense patterns and every other style,
        // gradients and textures included, become solid in the colour found above.
        switch (bs) {
        case Qt::HorPattern: case Qt::VerPattern: case Qt::FDiagPattern: case Qt::BDiagPattern:
        case Qt::CrossPattern: case Qt::DiagCrossPattern: brush.style = bs; break;
        default: brush.style = Qt::SolidPattern; break;
        }
    }
    // Returning before anything is written lets callers skip invisible shapes and leaves the
    // target's current selection untouched.
    if (pen.style == Qt::NoPen && brush.style == Qt::NoBrush)
        return false;
    target_.setPen(pen);
    target_.setBrush(brush);
    return true;
}

void MetafilePaintEngine::drawRects(const QRectF *rects, int count) {
    if (!selectPenAndBrush(true))
        return;
    for (int i = 0; i < count; ++i) {
        if (axisAligned()) {
            // The rectangle is built from the two mapped corners, so a negative scale gives a
            // negative width or height: corners (0, 0) and (100, 50) give a 100×50 rectangle.
            const QPoint a = toUnits(rects[i].topLeft()), b = toUnits(rects[i].bottomRight());
            target_.rectangle(QRect(a, QSize(b.x() - a.x(), b.y() - a.y())));
        } else {
            // Under rotation or shear, the rectangle's four mapped corners go out as a polygon.
            target_.polygon(toUnits(QPolygonF(rects[i])));
        }
    }
}

void MetafilePaintEngine::drawLines(const QLineF *lines, int count) {
    if (!selectPenAndBrush(false))
        return;
    for (int i = 0; i < count; ++i) {
        target_.moveTo(toUnits(lines[i].p1()));
        target_.lineTo(toUnits(lines[i].p2()));
    }
}

void MetafilePaintEngine::drawEllipse(const QRectF &r) {
    // A rotated or sheared ellipse has no GDI form, so it is flattened to a path and drawn as
    // polygons.
    if (!axisAligned()) {
        QPainterPath path;
        path.addEllipse(r);
        drawPath(path);
        return;
    }
    if (!selectPenAndBrush(true))
        return;
    const QPoint a = toUnits(r.topLeft()), b = toUnits(r.bottomRight());
    target_.ellipse(QRect(a, QSize(b.x() - a.x(), b.y() - a.y())));
}

// Closed figures fill as one poly-polygon; open ones are filled without an
// outline and then stroked as polylines, as QPainter does.
void MetafilePaintEngine::fillAndStrokePolygons(const QList<QPolygonF> &polys, Qt::FillRule rule, bool fill,
                                                bool closedOutline) {
    // Only the brush style is checked here; a brush that turns out invisible is caught later in
    // selectPenAndBrush.
    const bool hasFill = fill && brush_.style() != Qt::NoBrush;
    // Filled closed figures go out as one record that both fills and outlines them under the
    // path's fill rule.
    if (hasFill && closedOutline) {
        if (!selectPenAndBrush(true))
            return;
        target_.setFillRule(rule);
        QVector<QPolygon> out;
        for (const QPolygonF &p : polys)
            out.push_back(toUnits(p));
        // A single figure is written as a plain polygon rather than a poly-polygon.
        if (out.size() == 1)
            target_.polygon(out.first());
        else
            target_.polyPolygon(out);
        return;
    }
    // Open figures are filled with the pen cleared, so no outline closes them, and then stroked on
    // their own; the saved pen is put back before stroking.
    if (hasFill) {
        const QPen keep = pen_;
        pen_ = QPen(Qt::NoPen);
        if (selectPenAndBrush(true)) {
            target_.setFillRule(rule);
            QVector<QPolygon> out;
            for (const QPolygonF &p : polys)
                out.push_back(toUnits(p));
            target_.polyPolygon(out);
        }
        pen_ = keep;
    }
    // This also runs when there is no fill, so closed figures without a brush are stroked as
    // polylines whose last point meets the first.
    if (selectPenAndBrush(false))
        for (const QPolygonF &p : polys)
            target_.polyline(toUnits(p));
}

void MetafilePaintEngine::drawPath(const QPainterPath &path) {
    // Curves are flattened here, and each subpath becomes one polygon.
    const QList<QPolygonF> polys = path.toSubpathPolygons();
    if (polys.isEmpty())
        return;
    bool allClosed = true;
    for (const QPolygonF &p : polys)
        if (p.size() < 3 || p.first() != p.last())
            allClosed = false;
    fillAndStrokePolygons(polys, path.fillRule(), true, allClosed);
}

void MetafilePaintEngine::drawPolygon(const QPointF *points, int count, PolygonDrawMode mode) {
    // Fewer than two points draw nothing.
    if (count < 2)
        return;
    QPolygonF poly;
    poly.reserve(count);
    for (int i = 0; i < count; ++i)
        poly.append(points[i]);
    if (mode == PolylineMode) {
        if (selectPenAndBrush(false))
            target_.polyline(toUnits(poly));
        return;
    }
    if (!selectPenAndBrush(true))
        return;
    // Only WindingMode selects winding; odd-even and convex modes both fill by the odd-even rule.
    target_.setFillRule(mode == WindingMode ? Qt::WindingFill : Qt::OddEvenFill);
    target_.polygon(toUnits(poly));
}

void MetafilePaintEngine::drawPoints(const QPointF *points, int count) {
    if (!selectPenAndBrush(false))
        return;
    for (int i = 0; i < count; ++i) {
        const QPoint p = toUnits(points[i]);
        target_.moveTo(p);
        // Each point becomes a horizontal line one pixel's worth of units long, and at least one
        // unit: with units_ 20, a point at (10, 10) in units runs to (30, 10).
        target_.lineTo(p + QPoint(qMax(1, int(units_)), 0));
    }
}

// Text at its baseline in the painter's font: the font's pixel height, the
// transform's scale and rotation, the pen's colour.
void MetafilePaintEngine::drawTextItem(const QPointF &p, const QTextItem &textItem) {
    const QString text = textItem.text();
    if (text.isEmpty())
        return;
    const QFont f = textItem.font();
    // Point sizes convert at 96 dpi, so 12 pt gives 16 pixels.
    double em = f.pixelSize() > 0 ? f.pixelSize() : f.pointSizeF() * 96.0 / 72.0;
    const double scale = std::sqrt(std::abs(transform_.determinant()));
    MetafileTarget::Font font;
    font.family = f.family();
    // The negative height follows the GDI font convention of a character height rather than a cell
    // height: a 16-pixel em at scale 1 with units_ 20 gives -320.
    font.height = -qMax(1, int(std::lround(em * scale * units_)));
    font.weight = int(f.weight());
    font.italic = f.italic();
    font.underline = f.underline();
    font.strikeOut = f.strikeOut();
    // x is where the unit x vector lands, with translation cancelled out. Its angle, negated
    // because y grows downward and counted in tenths of a degree, is the escapement: a 30°
    // rotation in Qt's clockwise sense gives -300.
    const QPointF x = transform_.map(QPointF(1, 0)) - transform_.map(QPointF(0, 0));
    font.escapement = int(std::lround(-qRadiansToDegrees(std::atan2(x.y(), x.x())) * 10));
    target_.setFont(font);
    // Text takes the pen's colour, as QPainter does.
    target_.setTextColor(pen_.brush().color());
    target_.setTextAlign(MetafileTarget::AlignLeft | MetafileTarget::AlignBaseline);
    target_.textOut(toUnits(p), text);
}

// Pixmaps and images produce no records.
void MetafilePaintEngine::drawPixmap(const QRectF &, const QPixmap &, const QRectF &) {}

void MetafilePaintEngine::drawImage(const QRectF &, const QImage &, const QRectF &, Qt::ImageConversionFlags) {}
