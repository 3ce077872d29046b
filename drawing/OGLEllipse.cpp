/*
 * Draws, hit-tests and snaps an axis-parallel ellipse whose centre and radii are worked out from
 * the box corners on each use. Drawing uses the box's fill-style figure and adds a small centre
 * cross. The tests multiply the ellipse equation through by the squared radii, so no radius is
 * divided by.
 */
#include "OGLEllipse.h"

#include "ShapeColor.h"

#include <cmath>
#include <cstdlib>

void OGLEllipse::drawCross(ShapeCanvas &canvas, quint32 color) {
    const QPoint center = GetCenter();
    canvas.pen = {color, 1, ShapeCanvas::PenSolid, ShapeCanvas::ModeCopy};
    canvas.moveTo(QPoint(center.x() - 4, center.y()));
    canvas.lineTo(QPoint(center.x() + 4, center.y()));
    canvas.moveTo(QPoint(center.x(), center.y() - 4));
    canvas.lineTo(QPoint(center.x(), center.y() + 4));
}

void OGLEllipse::Draw(ShapeCanvas &canvas) {
    // An unknown fill style draws no figure, but the cross is still drawn in the pen colour the
    // canvas already holds.
    if (drawFigure(canvas, int(width * zoom())))
        drawCross(canvas, fillStyle == 0 ? penColor : ShapeColor::inverse(fillColor));
    else
        drawCross(canvas, canvas.pen.color);
}

void OGLEllipse::DrawToCanvas(ShapeCanvas &canvas) {
    if (drawFigure(canvas, int(width)))
        drawCross(canvas, fillStyle == 0 ? penColor : ShapeColor::complement(fillColor));
}

QPoint OGLEllipse::outlinePoint(double xDegrees, double yDegrees) const {
    const double k = M_PI / 180;
    const QPoint center = GetCenter();
    const double radiusX = GetRadiusX(), radiusY = GetRadiusY();
    return QPoint(int(center.x() + radiusX * std::cos(xDegrees * k)), int(center.y() + radiusY * std::sin(yDegrees * k)));
}

void OGLEllipse::dashes(ShapeCanvas &canvas, double zoom) {
    // The gap grows with the width, and with zoom only above 1. For example, width 2 at zoom 1
    // gives g 2, so dashes start at 0, 4, 8, and so on, each spanning 2 degrees in x and 1 in y.
    const double g = std::max(0.0, double(width) * std::max(zoom, 1.0));
    canvas.pen.color = markColor();
    double a = 0;
    while (a + g <= 360) {
        canvas.moveTo(outlinePoint(a, a));
        canvas.lineTo(outlinePoint(a + 2, a + 1));
        a = std::trunc(a + 2 + g);
    }
}

bool OGLEllipse::ringHit(int x, int y, double t) const {
    const QPoint center = GetCenter();
    const double dx = double(x) - center.x(), dy = double(y) - center.y();
    const double rx = std::abs(GetRadiusX()), ry = std::abs(GetRadiusY());
    const double ox = rx + t, oy = ry + t;
    // A hit must lie within the ellipse with both radii grown by t, and not strictly inside the
    // one with both radii shrunk by t.
    if (std::pow(dx * oy, 2) + std::pow(dy * ox, 2) > std::pow(ox * oy, 2))
        return false;
    const double ix = rx - t, iy = ry - t;
    return std::pow(dx * iy, 2) + std::pow(dy * ix, 2) >= std::pow(ix * iy, 2);
}

bool OGLEllipse::insideHit(double x, double y) const {
    const QPoint center = GetCenter();
    const double dx = x - center.x(), dy = y - center.y();
    const double rx = std::abs(GetRadiusX()), ry = std::abs(GetRadiusY());
    return std::pow(dx * ry, 2) + std::pow(dy * rx, 2) < std::pow(rx * ry, 2);
}

bool OGLEllipse::HitTest(int x, int y) {
    if (fillStyle == 0)
        return ringHit(x, y, width + 1.0);
    return insideHit(x, y);
}

bool OGLEllipse::IntersectsRect(int left, int top, int right, int bottom) {
    const double w = width / 2.0;
    const double l = std::min(pt1.x(), pt2.x()) - w, r = std::max(pt1.x(), pt2.x()) + w;
    const double t = std::min(pt1.y(), pt2.y()) - w, b = std::max(pt1.y(), pt2.y()) + w;
    auto inSel = [&](double x, double y) { return inRect(x, y, left, top, right, bottom); };
    const QPoint center = GetCenter();
    // The rectangle is met when it holds the whole grown box, or one of the four edge midpoints,
    // or when one of its corners lies inside the ellipse.
    if (inSel(l, t) && inSel(r, b))
        return true;
    if (inSel(center.x(), b) || inSel(center.x(), t) || inSel(r, center.y()) || inSel(l, center.y()))
        return true;
    return insideHit(left, top) || insideHit(right, top) || insideHit(right, bottom) || insideHit(left, bottom);
}

bool OGLEllipse::NearHitTest(int x, int y) {
    return ringHit(x, y, width + double(snapTolerance() / 2));
}

QPoint OGLEllipse::SnapPoint(int x, int y) {
    const QPoint center = GetCenter();
    const double radiusX = GetRadiusX(), radiusY = GetRadiusY();
    if (!NearHitTest(x, y) || radiusX == 0)
        return QPoint(x, y);
    const double dx = double(x) - center.x();
    // Snaps vertically onto the outline at the same x, on the point's side of the centre. For
    // example, centre (0,0), rx 10, ry 5 and point (6,3) give q 0.64 and s 4, so the result is
    // (6,4).
    const double q = 1 - dx * dx / (radiusX * radiusX);
    if (q < 0)
        return QPoint(x, y);
    const double s = std::sqrt(radiusY * radiusY * q);
    return QPoint(x, y >= center.y() ? int(center.y() + s) : int(center.y() - s));
}

void PreviewEllipseOutline(ShapeCanvas &canvas, double zoom, int x1, int y1, int x2, int y2, quint8,
                           quint32 penColor, quint32 fillColor, float width) {
    // Each preview passes its own style to PreviewBox and ignores the fillStyle argument.
    PreviewBox(canvas, true, 0, zoom, x1, y1, x2, y2, penColor, fillColor, width);
}

void PreviewEllipseFilled(ShapeCanvas &canvas, double zoom, int x1, int y1, int x2, int y2, quint8,
                          quint32 penColor, quint32 fillColor, float width) {
    PreviewBox(canvas, true, 1, zoom, x1, y1, x2, y2, penColor, fillColor, width);
}

void PreviewEllipseFillOnly(ShapeCanvas &canvas, double zoom, int x1, int y1, int x2, int y2, quint8,
                            quint32 penColor, quint32 fillColor, float width) {
    PreviewBox(canvas, true, 2, zoom, x1, y1, x2, y2, penColor, fillColor, width);
}
