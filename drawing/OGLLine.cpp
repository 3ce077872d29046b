/*
 * Implements a line shape that keeps three copies of its two ends besides pt1/pt2: handles for hit
 * tests and handle drags, origins from which a constrained move is measured, and base points from
 * which ZoomShape rebuilds the line at any factor. MoveBy and DragHandle go through
 * currentChanged, so all three copies follow. MoveConstrained, ZoomShape and TranslateBy each
 * update only some of them. HitTest and NearHitTest share one band test that SnapPoint builds on.
 */
#include "OGLLine.h"

#include <cmath>
#include <cstdlib>

OGLLine::OGLLine(Drawing *owner, int x1, int y1, int x2, int y2, quint32 color, float width)
    : OGLShape(owner), pt1(x1, y1), pt2(x2, y2), penColor(color), width(width), handle1(x1, y1), handle2(x2, y2),
      origin1(x1, y1), origin2(x2, y2), base1(x1, y1), base2(x2, y2), baseWidth(width) {}

// Origins follow the ends so a later MoveConstrained starts from here, and the base points are
// refreshed through toBase so a later ZoomShape keeps this edit.
void OGLLine::currentChanged() {
    handle1 = pt1;
    handle2 = pt2;
    origin1 = pt1;
    origin2 = pt2;
    base1 = toBase(pt1);
    base2 = toBase(pt2);
}

void OGLLine::Draw(ShapeCanvas &canvas) {
    // Pen width is the stored width times zoom(), truncated: width 1.5 gives 3 at zoom 2 and 0 at
    // zoom 0.5.
    canvas.pen = {penColor, int(width * zoom()), ShapeCanvas::PenSolid, ShapeCanvas::ModeCopy};
    canvas.brush.solid = false;
    canvas.moveTo(pt1);
    canvas.lineTo(pt2);
}

void OGLLine::DrawSelected(ShapeCanvas &canvas) {
    const double z = zoom();
    canvas.pen = {selectionColor(penColor), int(width * z), ShapeCanvas::PenSolid, ShapeCanvas::ModeCopy};
    canvas.brush.solid = false;
    QPoint p = pt1, q = pt2;
    // Orders the ends so p is the left one, or the upper one on a vertical line, letting every
    // dash loop step forwards.
    if (p.x() == q.x() ? p.y() > q.y() : p.x() > q.x())
        std::swap(p, q);
    // Dash and gap length, at least 1, with zooms below 1 ignored: width 2 gives 4 at zoom 0.5 and
    // 12 at zoom 3.
    const double s = std::max(1.0, double(width) * 2 * std::max(z, 1.0));
    if (p.x() == q.x()) {
        dashAlongY(canvas, p.x(), p.y(), q.y(), s);
    } else if (p.y() == q.y()) {
        dashAlongX(canvas, p.y(), p.x(), q.x(), s);
    } else {
        const double r = std::abs(double(p.x()) - q.x()) / std::abs(double(p.y()) - q.y());
        // r above tan 30 degrees (about 0.577) means the line lies within 60 degrees of
        // horizontal, so dashes step along x; steeper lines step along y from the smaller y.
        if (r > std::tan(M_PI / 6)) {
            auto yAt = [&](double u) { return int((double(q.y()) - p.y()) / (double(q.x()) - p.x()) * (u - p.x()) + p.y()); };
            double u = p.x();
            // Each pass draws one dash of length s and skips a gap of s; a tail shorter than s is
            // not drawn, so x from 0 to 10 with s 4 draws only 0 to 4.
            while (u + s < q.x()) {
                canvas.moveTo(QPoint(int(u), yAt(u)));
                u = std::trunc(u + s);
                canvas.lineTo(QPoint(int(u), yAt(u)));
                u = std::trunc(u + s);
            }
        } else {
            auto xAt = [&](double v) { return int((double(q.x()) - p.x()) / (double(q.y()) - p.y()) * (v - p.y()) + p.x()); };
            double v = std::min(p.y(), q.y());
            const int end = std::max(p.y(), q.y());
            while (v + s < end) {
                canvas.moveTo(QPoint(xAt(v), int(v)));
                v = std::trunc(v + s);
                canvas.lineTo(QPoint(xAt(v), int(v)));
                v = std::trunc(v + s);
            }
        }
    }
    const int hs = drawnHandleSize(width);
    DrawHandle(canvas, pt1, hs);
    DrawHandle(canvas, pt2, hs);
}

void OGLLine::DrawToCanvas(ShapeCanvas &canvas) {
    canvas.brush.solid = false;
    // Uses the stored width without zoom, unlike Draw.
    canvas.pen = {penColor, int(width), ShapeCanvas::PenSolid, ShapeCanvas::ModeCopy};
    canvas.moveTo(pt1);
    canvas.lineTo(pt2);
}

void OGLLine::MoveBy(int x1, int y1, int x2, int y2) {
    // Offset runs from the first point to the second: MoveBy(10, 10, 13, 8) shifts both ends by
    // (3, -2).
    const QPoint d(x2 - x1, y2 - y1);
    pt1 += d;
    pt2 += d;
    currentChanged();
}

void OGLLine::MoveConstrained(int x1, int y1, int x2, int y2) {
    // The offset is added to the origins, which are left as they are, so each call during one move
    // measures from the same start instead of adding up.
    const QPoint d = constrainedOffset(x1, y1, x2, y2);
    pt1 = origin1 + d;
    pt2 = origin2 + d;
    handle1 = pt1;
    handle2 = pt2;
    base1 = toBase(pt1);
    base2 = toBase(pt2);
}

int OGLLine::BodyCursor(int x, int y) {
    return bodyCursor(x, y);
}

int OGLLine::HandleHitTest(int x, int y) {
    const int h = hitHandleSize(width);
    // Square test around each handle; handle 1 is tried first and wins when both squares cover the
    // point. activeHandle tells DragHandle which end to move, and a miss leaves it unchanged.
    if (std::abs(x - handle1.x()) <= h && std::abs(y - handle1.y()) <= h) {
        activeHandle = 1;
        return crSizeNESW;
    }
    if (std::abs(x - handle2.x()) <= h && std::abs(y - handle2.y()) <= h) {
        activeHandle = 2;
        return crSizeNWSE;
    }
    return crNo;
}

bool OGLLine::bandHit(int x, int y, double t, double h) const {
    if (pt1.y() == pt2.y())
        return std::abs(double(y) - pt1.y()) <= t && std::min(pt1.x(), pt2.x()) <= x && x <= std::max(pt1.x(), pt2.x());
    if (pt1.x() == pt2.x())
        return std::abs(double(x) - pt1.x()) <= t && std::min(pt1.y(), pt2.y()) <= y && y <= std::max(pt1.y(), pt2.y());
    return inBand(x, y, pt1, pt2, h);
}

bool OGLLine::HitTest(int x, int y) {
    // Resyncs the handles to the ends so a following handle test or drag works on the current
    // position. For width 4 the tolerance is 5 on axis lines and 3 on oblique ones.
    handle1 = pt1;
    handle2 = pt2;
    return bandHit(x, y, width + 1.0, (width + 2.0) * 0.5);
}

bool OGLLine::IntersectsRect(int left, int top, int right, int bottom) {
    // An end inside the rectangle counts at once. Otherwise the segment must cross an edge line
    // inside both the rectangle and its own span. Pen width plays no part.
    if (inRect(pt1.x(), pt1.y(), left, top, right, bottom) || inRect(pt2.x(), pt2.y(), left, top, right, bottom))
        return true;
    const double x1 = pt1.x(), y1 = pt1.y(), x2 = pt2.x(), y2 = pt2.y();
    auto between = [](double v, double a, double b) { return std::min(a, b) <= v && v <= std::max(a, b); };
    // A vertical segment has no single y at a given x, so it skips this pass; a horizontal one
    // skips the next.
    if (pt1.x() != pt2.x()) {
        for (int edge : {left, right}) {
            const double yAt = (edge - x1) * (y2 - y1) / (x2 - x1) + y1;
            if (top <= yAt && yAt <= bottom && between(edge, x1, x2))
                return true;
        }
    }
    if (pt1.y() != pt2.y()) {
        for (int edge : {top, bottom}) {
            const double xAt = (edge - y1) * (x2 - x1) / (y2 - y1) + x1;
            if (left <= xAt && xAt <= right && between(edge, y1, y2))
                return true;
        }
    }
    return false;
}

bool OGLLine::NearHitTest(int x, int y) {
    handle1 = pt1;
    handle2 = pt2;
    return bandHit(x, y, snapTolerance() / 2 + double(width), (snapTolerance() + double(width)) * 0.5);
}

// Axis lines replace one coordinate when the other lies in their span. Oblique lines keep the
// coordinate along their longer extent and compute the other: line (0,0)-(10,5) and point (4,3)
// give (4,2). At exactly 45 degrees, or when a steep line's y is out of span, x is kept if in
// span; otherwise the point is returned as is.
QPoint OGLLine::SnapPoint(int x, int y) {
    if (!NearHitTest(x, y))
        return QPoint(x, y);
    const int minX = std::min(pt1.x(), pt2.x()), maxX = std::max(pt1.x(), pt2.x());
    const int minY = std::min(pt1.y(), pt2.y()), maxY = std::max(pt1.y(), pt2.y());
    if (pt1.y() == pt2.y())
        return minX <= x && x <= maxX ? QPoint(x, pt1.y()) : QPoint(x, y);
    if (pt1.x() == pt2.x())
        return minY <= y && y <= maxY ? QPoint(pt1.x(), y) : QPoint(x, y);
    const double x1 = pt1.x(), y1 = pt1.y(), x2 = pt2.x(), y2 = pt2.y();
    auto yOn = [&](double u) { return int((y2 - y1) * (u - x1) / (x2 - x1) + y1); };
    auto xOn = [&](double v) { return int((v - y1) * (x2 - x1) / (y2 - y1) + x1); };
    const double adx = std::abs(x1 - x2), ady = std::abs(y1 - y2);
    const bool xInside = minX <= x && x <= maxX;
    if (ady < adx && xInside)
        return QPoint(x, yOn(x));
    if (adx < ady && minY <= y && y <= maxY)
        return QPoint(xOn(y), y);
    return xInside ? QPoint(x, yOn(x)) : QPoint(x, y);
}

void OGLLine::DragHandle(int x1, int y1, int x2, int y2) {
    // Moves only the handle picked by the last HandleHitTest hit; with activeHandle 0 neither
    // moves, but the ends are still reset to the handles.
    const QPoint d(x2 - x1, y2 - y1);
    if (activeHandle == 1)
        handle1 += d;
    else if (activeHandle == 2)
        handle2 += d;
    pt1 = handle1;
    pt2 = handle2;
    currentChanged();
}

void OGLLine::ZoomShape(double factor) {
    // Factor 1 restores the base ends and width exactly. Any other positive factor scales the base
    // ends but keeps the current width, and zero or a negative factor leaves the ends alone. Base
    // points are only read, so repeated zooms do not compound rounding.
    if (factor == 1.0) {
        pt1 = base1;
        pt2 = base2;
        width = baseWidth;
    } else if (factor > 0) {
        pt1 = scaled(base1, factor);
        pt2 = scaled(base2, factor);
    }
    origin1 = handle1 = pt1;
    origin2 = handle2 = pt2;
}

void OGLLine::TranslateBy(int x1, int y1, int x2, int y2) {
    // The sign is opposite to MoveBy: the ends shift by the first point minus the second. Origins
    // are not updated.
    const QPoint d(x1 - x2, y1 - y2);
    pt1 += d;
    pt2 += d;
    handle1 = pt1;
    handle2 = pt2;
    base1 = translatedBase(base1, x1, y1, x2, y2);
    base2 = translatedBase(base2, x1, y1, x2, y2);
}

void PreviewLine(ShapeCanvas &canvas, double zoom, int x1, int y1, int x2, int y2, quint32 color, float width) {
    canvas.pen = {color, int(width * zoom), ShapeCanvas::PenSolid, ShapeCanvas::ModeNotXor};
    canvas.brush.solid = false;
    canvas.moveTo(QPoint(x1, y1));
    canvas.lineTo(QPoint(x2, y2));
    // Resets the mode so later drawing on this canvas is not done in not-xor.
    canvas.pen.mode = ShapeCanvas::ModeCopy;
}
