/*
 * Implements the half-circle shape on a diameter, keeping its ends as current ends, as base ends
 * from which ZoomShape rebuilds, and as origins from which MoveConstrained measures. Centre,
 * radius and arc angles are derived from the current ends by derive and from the base ends by
 * deriveBase. MoveBy and DragHandle go through currentChanged, which refreshes all of these. Hit,
 * near-hit and snap tests first require the point to lie on the arc's side of the diameter, then
 * compare its distance from the centre with the radius.
 */
#include "OGLSemiEllipse.h"

#include "ShapeColor.h"

#include <cmath>
#include <cstdlib>

// m is the diameter's angle from horizontal, 0 to 90 degrees truncated. In every branch end is
// start + 180: (0,0) to (10,10) gives m 45, start -135, end 45, and (0,0) to (10,0) gives -180 to
// 0.
void SemiEllipseAngles(int x1, int y1, int x2, int y2, int &start, int &end) {
    const double dx = double(x2) - x1, dy = double(y2) - y1;
    const int m = int(std::atan2(std::abs(dy), std::abs(dx)) * 180 / M_PI);
    if (x1 < x2) {
        if (y1 < y2) { start = m - 180; end = m; }
        else if (y1 > y2) { start = 180 - m; end = 360 - m; }
        else { start = -180; end = 0; }
    } else if (x1 > x2) {
        if (y1 < y2) { start = -m; end = 180 - m; }
        else if (y1 > y2) { start = m; end = m + 180; }
        else { start = 0; end = 180; }
    } else if (y1 < y2) {
        start = -90; end = 90;
    } else if (y1 > y2) {
        start = 90; end = 270;
    }
}

// Half the distance between the ends: (0,0) and (6,8) give 5.
double OGLSemiEllipse::radiusOf(QPoint p1, QPoint p2) {
    const double dx = double(p2.x()) - p1.x(), dy = double(p2.y()) - p1.y();
    return 0.5 * std::sqrt(dx * dx + dy * dy);
}

// Fill style 2 forces width 1, and baseWidth copies the member rather than the parameter, so it
// gets that forced value. With coincident ends the angles keep their initial 0.
OGLSemiEllipse::OGLSemiEllipse(Drawing *owner, int x1, int y1, int x2, int y2, quint8 fillStyle, quint32 penColor,
                               quint32 fillColor, float width)
    : OGLShape(owner), pt1(x1, y1), pt2(x2, y2), fillStyle(fillStyle), penColor(penColor), fillColor(fillColor),
      width(fillStyle == 2 ? 1.0f : width), base1(x1, y1), base2(x2, y2), baseWidth(this->width), origin1(x1, y1),
      origin2(x2, y2) {
    derive();
    baseCenter = center;
    baseRadius = radius;
    baseStartAngle = startAngle;
    baseEndAngle = endAngle;
}

void OGLSemiEllipse::derive() {
    // The integer midpoint truncates: ends (0,0) and (5,3) give centre (2,1), while the radius
    // keeps its fraction.
    center = QPoint((pt1.x() + pt2.x()) / 2, (pt1.y() + pt2.y()) / 2);
    radius = radiusOf(pt1, pt2);
    SemiEllipseAngles(pt1.x(), pt1.y(), pt2.x(), pt2.y(), startAngle, endAngle);
}

void OGLSemiEllipse::deriveBase() {
    baseCenter = QPoint((base1.x() + base2.x()) / 2, (base1.y() + base2.y()) / 2);
    baseRadius = radiusOf(base1, base2);
    SemiEllipseAngles(base1.x(), base1.y(), base2.x(), base2.y(), baseStartAngle, baseEndAngle);
}

// The ends themselves serve as handles here. Both derived sets are refreshed so drawing and later
// zooms agree with the edit.
void OGLSemiEllipse::currentChanged() {
    origin1 = pt1;
    origin2 = pt2;
    base1 = toBase(pt1);
    base2 = toBase(pt2);
    derive();
    deriveBase();
}

QPoint OGLSemiEllipse::arcPoint(double xDegrees, double yDegrees) const {
    const double k = M_PI / 180;
    // x takes the cosine of one angle and y the sine of another, so a dash's ends can differ
    // slightly in angle. Screen y grows downwards, so positive angles lie below the centre.
    return QPoint(int(std::cos(xDegrees * k) * radius + center.x()), int(std::sin(yDegrees * k) * radius + center.y()));
}

void OGLSemiEllipse::draw(ShapeCanvas &canvas, int penWidth) {
    if (applyFillStyle(canvas, fillStyle, penColor, fillColor, penWidth))
        canvas.arc(center, radius, startAngle, endAngle, fillStyle != 0);
}

void OGLSemiEllipse::Draw(ShapeCanvas &canvas) {
    draw(canvas, int(width * zoom()));
}

void OGLSemiEllipse::DrawToCanvas(ShapeCanvas &canvas) {
    draw(canvas, int(width));
}

void OGLSemiEllipse::DrawSelected(ShapeCanvas &canvas) {
    // The dash spacing never shrinks for zooms below 1, but the pen width uses the raw zoom.
    const double z = std::max(zoom(), 1.0);
    const int penWidth = int(width * zoom());
    const quint32 sel = selectionColor(penColor);
    const double g = std::max(0.0, double(width) * z);
    auto dashedArc = [&] {
        canvas.pen = {sel, penWidth, ShapeCanvas::PenSolid, ShapeCanvas::ModeCopy};
        // Each dash spans 2 degrees and is followed by a gap of g, truncated: from -135 with g 1,
        // dashes start at -135, -132 and -129 while j + g stays within the end angle.
        double j = startAngle;
        while (endAngle >= j + g) {
            canvas.moveTo(arcPoint(j, j));
            canvas.lineTo(arcPoint(j + 2, j + 1));
            j = std::trunc(j + 2 + g);
        }
    };
    // Outline style draws only the dashed arc. Styles 1 and 2 fill the half disc with a clear pen,
    // and style 1 adds the dashed arc; other styles draw no arc.
    if (fillStyle == 0) {
        canvas.brush.solid = false;
        dashedArc();
    } else if (fillStyle == 1 || fillStyle == 2) {
        canvas.brush = {true, fillColor};
        canvas.pen = {sel, penWidth, ShapeCanvas::PenClear, ShapeCanvas::ModeCopy};
        canvas.arc(center, radius, startAngle, endAngle, true);
        if (fillStyle == 1)
            dashedArc();
    }
    // The diameter, dashed in the pen now in force.
    QPoint a = pt1, b = pt2;
    // Orders the ends so a is the left one, or the upper one when vertical, letting the loops step
    // forwards.
    if (a.x() > b.x() || (a.x() == b.x() && a.y() > b.y()))
        std::swap(a, b);
    const double step = std::max(1.0, double(width) * 2.0 * z);
    auto stroke = [&](QPoint from, QPoint to) {
        canvas.moveTo(from);
        canvas.lineTo(to);
    };
    if (a.x() == b.x()) {
        for (double y = a.y(); b.y() > y + step;) {
            const int y2 = int(y + step);
            stroke(QPoint(a.x(), int(y)), QPoint(a.x(), y2));
            y = std::trunc(y2 + step);
        }
    } else if (a.y() == b.y()) {
        for (double x = a.x(); b.x() > x + step;) {
            const int x2 = int(x + step);
            stroke(QPoint(int(x), a.y()), QPoint(x2, a.y()));
            x = std::trunc(x2 + step);
        }
    } else {
        const double ax = a.x(), ay = a.y(), bx = b.x(), by = b.y();
        // Within 60 degrees of horizontal, dashes step along x; steeper diameters step along y.
        if (std::abs(bx - ax) / std::abs(by - ay) > std::tan(M_PI / 6)) {
            auto yAt = [&](double x) { return int((by - ay) / (bx - ax) * (x - ax) + ay); };
            for (double x = ax; bx > x + step;) {
                const int x2 = int(x + step);
                stroke(QPoint(int(x), yAt(x)), QPoint(x2, yAt(x2)));
                x = std::trunc(x2 + step);
            }
        } else {
            auto xAt = [&](double y) { return int((bx - ax) / (by - ay) * (y - ay) + ax); };
            const double top = std::min(ay, by), bottom = std::max(ay, by);
            for (double y = top; bottom > y + step;) {
                const int y2 = int(y + step);
                stroke(QPoint(xAt(y), int(y)), QPoint(xAt(y2), y2));
                y = std::trunc(y2 + step);
            }
        }
    }
    // Handles take the selection colour on outlines and the inverse of the fill colour on filled
    // styles.
    canvas.pen.color = fillStyle == 0 ? sel : ShapeColor::inverse(fillColor);
    const int hs = drawnHandleSize(width);
    DrawHandle(canvas, pt1, hs);
    DrawHandle(canvas, pt2, hs);
}

void OGLSemiEllipse::MoveBy(int x1, int y1, int x2, int y2) {
    const QPoint d(x2 - x1, y2 - y1);
    pt1 += d;
    pt2 += d;
    currentChanged();
}

void OGLSemiEllipse::MoveConstrained(int x1, int y1, int x2, int y2) {
    const QPoint d = constrainedOffset(x1, y1, x2, y2);
    // The origins are left unchanged, so each call during a move measures from the same start.
    pt1 = origin1 + d;
    pt2 = origin2 + d;
    base1 = toBase(pt1);
    base2 = toBase(pt2);
    derive();
    deriveBase();
}

int OGLSemiEllipse::HandleHitTest(int x, int y) {
    const int h = hitHandleSize(width);
    // Square test around each end; end 1 wins when both squares cover the point, and activeHandle
    // records the end DragHandle moves.
    if (std::abs(x - pt1.x()) <= h && std::abs(y - pt1.y()) <= h) {
        activeHandle = 1;
        return crSizeNESW;
    }
    if (std::abs(x - pt2.x()) <= h && std::abs(y - pt2.y()) <= h) {
        activeHandle = 2;
        return crSizeNWSE;
    }
    return crNo;
}

bool OGLSemiEllipse::sideTest(double x, double y) const {
    const double x1 = pt1.x(), y1 = pt1.y(), x2 = pt2.x(), y2 = pt2.y();
    // The accepted half-plane depends on direction: (0,0) to (10,0) accepts y <= 0, above on
    // screen, matching angles -180 to 0. Coincident ends accept nothing, so every test built on
    // this one fails.
    if (x1 < x2)
        return y <= (y2 - y1) * (x - x1) / (x2 - x1) + y1;
    if (x1 > x2)
        return y >= (y2 - y1) * (x - x1) / (x2 - x1) + y1;
    if (y1 < y2)
        return x >= x1;
    if (y1 > y2)
        return x <= x1;
    return false;
}

bool OGLSemiEllipse::HitTest(int x, int y) {
    if (!sideTest(x, y))
        return false;
    const double d = std::hypot(double(x) - center.x(), double(y) - center.y());
    // Outline style hits within width + 1 of the circle. Filled styles hit anywhere in the disc,
    // but in both cases only on the arc's side.
    if (fillStyle == 0)
        return std::abs(d - radius) <= width + 1.0;
    return d <= radius;
}

bool OGLSemiEllipse::NearHitTest(int x, int y) {
    if (!sideTest(x, y))
        return false;
    const double d = std::hypot(double(x) - center.x(), double(y) - center.y());
    // Every fill style uses the ring around the arc here, widened by the width plus half the snap
    // tolerance.
    return std::abs(d - radius) <= width + double(snapTolerance() / 2);
}

QPoint OGLSemiEllipse::SnapPoint(int x, int y) {
    if (!NearHitTest(x, y))
        return QPoint(x, y);
    // Keeps x and moves y to the circle's crossing on the same side of the centre as y: centre
    // (0,0), radius 5 and point (3,-3) give (3,-4). An x beyond the circle leaves the point as is.
    const double dx = double(x) - center.x();
    const double q = radius * radius - dx * dx;
    if (q < 0)
        return QPoint(x, y);
    const double s = std::sqrt(q);
    return QPoint(x, y < center.y() ? int(center.y() - s) : int(s + center.y()));
}

int OGLSemiEllipse::BodyCursor(int x, int y) {
    // Over a handle this returns crNo, leaving the cursor to HandleHitTest. Otherwise the shape or
    // its diameter, within width + 1 or the oblique band, gives the move cursor.
    if (HandleHitTest(x, y) != crNo)
        return crNo;
    if (HitTest(x, y))
        return crSizeAll;
    const double t = width + 1.0;
    bool onDiameter;
    if (pt1.y() == pt2.y())
        onDiameter = std::abs(double(y) - pt1.y()) <= t && std::min(pt1.x(), pt2.x()) <= x && x <= std::max(pt1.x(), pt2.x());
    else if (pt1.x() == pt2.x())
        onDiameter = std::abs(double(x) - pt1.x()) <= t && std::min(pt1.y(), pt2.y()) <= y && y <= std::max(pt1.y(), pt2.y());
    else
        onDiameter = inBand(x, y, pt1, pt2, (width + 2.0) * 0.5);
    return onDiameter ? crSizeAll : crNo;
}

bool OGLSemiEllipse::IntersectsRect(int left, int top, int right, int bottom) {
    const double w = width * 0.5;
    for (const QPoint &p : {pt1, pt2}) {
        if (left <= p.x() - w && p.x() + w <= right && top <= p.y() - w && p.y() + w <= bottom)
            return true;
    }
    const double cx = center.x(), cy = center.y(), r2 = radius * radius;
    if (fillStyle == 0) {
        // The outline counts where the circle crosses a selection edge line inside that edge's
        // span and on the arc's side.
        if (pt1 == pt2)
            return false;
        const bool horizontal = pt1.y() == pt2.y(), vertical = pt1.x() == pt2.x();
        // Crossings of the whole circle with one edge line, counted when on
        // the edge and (for an oblique diameter) on the arc's side.
        auto horizontalEdge = [&](double ey) {
            const double q = r2 - (ey - cy) * (ey - cy);
            if (q < 0)
                return false;
            const double s = std::sqrt(q);
            for (double x : {cx + s, cx - s}) {
                if (left <= x && x <= right && (horizontal || sideTest(x, ey)))
                    return true;
            }
            return false;
        };
        auto verticalEdge = [&](double ex) {
            const double q = r2 - (ex - cx) * (ex - cx);
            if (q < 0)
                return false;
            const double s = std::sqrt(q);
            for (double y : {cy + s, cy - s}) {
                if (top <= y && y <= bottom && (vertical || sideTest(ex, y)))
                    return true;
            }
            return false;
        };
        // For an axis-parallel diameter only one edge is tried, chosen by the diameter's
        // direction, and the side test is skipped.
        if (horizontal)
            return pt1.x() < pt2.x() ? horizontalEdge(bottom) : horizontalEdge(top);
        if (vertical)
            return pt1.y() < pt2.y() ? verticalEdge(left) : verticalEdge(right);
        return horizontalEdge(top) || horizontalEdge(bottom) || verticalEdge(left) || verticalEdge(right);
    }
    // A filled shape counts when a selection corner lies in the half disc, or when a selection
    // edge crosses the diameter's line within its span widened by half the width.
    if (HitTest(left, top) || HitTest(left, bottom) || HitTest(right, top) || HitTest(right, bottom))
        return true;
    const double x1 = pt1.x(), y1 = pt1.y(), x2 = pt2.x(), y2 = pt2.y();
    const double minX = std::min(x1, x2) - w, maxX = std::max(x1, x2) + w;
    const double minY = std::min(y1, y2) - w, maxY = std::max(y1, y2) + w;
    if (pt1.x() != pt2.x()) {
        for (int edge : {left, right}) {
            const double y = (y2 - y1) * (edge - x1) / (x2 - x1) + y1;
            if (top <= y && y <= bottom && minX <= edge && edge <= maxX)
                return true;
        }
    }
    if (pt1.y() != pt2.y()) {
        for (int edge : {top, bottom}) {
            const double x = (x2 - x1) * (edge - y1) / (y2 - y1) + x1;
            if (left <= x && x <= right && minY <= edge && edge <= maxY)
                return true;
        }
    }
    return false;
}

void OGLSemiEllipse::DragHandle(int x1, int y1, int x2, int y2) {
    const QPoint d(x2 - x1, y2 - y1);
    // Moves the end picked by the last HandleHitTest hit; activeHandle 0 moves nothing but still
    // refreshes everything.
    if (activeHandle == 1)
        pt1 += d;
    else if (activeHandle == 2)
        pt2 += d;
    currentChanged();
}

void OGLSemiEllipse::ZoomShape(double factor) {
    // Factor 1 restores base ends, centre, radius, angles and width exactly. Any other positive
    // factor scales the base ends, derives the rest and keeps the current width; zero or a
    // negative factor changes only the origins.
    if (factor == 1.0) {
        pt1 = base1;
        pt2 = base2;
        center = baseCenter;
        radius = baseRadius;
        startAngle = baseStartAngle;
        endAngle = baseEndAngle;
        width = baseWidth;
    } else if (factor > 0) {
        pt1 = scaled(base1, factor);
        pt2 = scaled(base2, factor);
        derive();
    }
    origin1 = pt1;
    origin2 = pt2;
}

void OGLSemiEllipse::TranslateBy(int x1, int y1, int x2, int y2) {
    // The sign is opposite to MoveBy. The angles depend only on the diameter's direction, which a
    // shift keeps, so only centre and radius are recomputed; origins are not updated.
    const QPoint d(x1 - x2, y1 - y2);
    pt1 += d;
    pt2 += d;
    center = QPoint((pt1.x() + pt2.x()) / 2, (pt1.y() + pt2.y()) / 2);
    radius = radiusOf(pt1, pt2);
    base1 = translatedBase(base1, x1, y1, x2, y2);
    base2 = translatedBase(base2, x1, y1, x2, y2);
    deriveBase();
}

namespace {

void previewSemi(ShapeCanvas &canvas, int x1, int y1, int x2, int y2, bool fill, bool outline) {
    // Coincident ends give no direction, so nothing is drawn.
    if (x1 == x2 && y1 == y2)
        return;
    int start = 0, end = 0;
    SemiEllipseAngles(x1, y1, x2, y2, start, end);
    const QPoint center((x1 + x2) / 2, (y1 + y2) / 2);
    const double radius = OGLSemiEllipse::radiusOf(QPoint(x1, y1), QPoint(x2, y2));
    canvas.moveTo(QPoint(x1, y1));
    canvas.lineTo(QPoint(x2, y2));
    if (fill)
        canvas.arc(center, radius, start, end, true);
    if (outline)
        canvas.arc(center, radius, start, end, false);
    // Later drawing on this canvas is left in copy mode.
    canvas.pen.mode = ShapeCanvas::ModeCopy;
}

} // namespace

// The fillStyle argument is ignored; each preview passes its own fixed style to SetPreviewStyle.
void PreviewSemiEllipseOutline(ShapeCanvas &canvas, double zoom, int x1, int y1, int x2, int y2, quint8,
                               quint32 penColor, quint32 fillColor, float width) {
    SetPreviewStyle(canvas, 0, zoom, penColor, fillColor, width);
    previewSemi(canvas, x1, y1, x2, y2, false, true);
}

void PreviewSemiEllipseFilled(ShapeCanvas &canvas, double zoom, int x1, int y1, int x2, int y2, quint8,
                              quint32 penColor, quint32 fillColor, float width) {
    SetPreviewStyle(canvas, 1, zoom, penColor, fillColor, width);
    previewSemi(canvas, x1, y1, x2, y2, true, true);
}

// Uses zoom 1, width 1 and pen colour 0 whatever the shape's settings.
void PreviewSemiEllipseFillOnly(ShapeCanvas &canvas, int x1, int y1, int x2, int y2, quint8, quint32 fillColor) {
    SetPreviewStyle(canvas, 2, 1.0, 0, fillColor, 1.0f);
    previewSemi(canvas, x1, y1, x2, y2, true, false);
}
