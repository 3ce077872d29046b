/*
 * Implements the axis-parallel rectangle on OGLBoxShape, which supplies the corners, fill style,
 * colours and width read here. This code adds selection dashes, hit, near-hit and snap tests,
 * rubber-band selection and the three previews. The edge tests read pt1 as the top-left and pt2 as
 * the bottom-right corner; with the other order their spans are empty.
 */
#include "OGLRectangle.h"

#include <cmath>
#include <cstdlib>

OGLRectangle::OGLRectangle(Drawing *owner, int x1, int y1, int x2, int y2, quint8 fillStyle, quint32 penColor,
                           quint32 fillColor, float width)
    : OGLBoxShape(owner, QPoint(x1, y1), QPoint(x2, y2), fillStyle, penColor, fillColor, width) {}

void OGLRectangle::dashes(ShapeCanvas &canvas, double zoom) {
    // Twice the width, with zooms below 1 ignored: width 2 at zoom 3 gives 12.
    const double s = double(width) * 2 * std::max(zoom, 1.0);
    dashAlongX(canvas, pt1.y(), pt1.x(), pt2.x(), s);
    dashAlongX(canvas, pt2.y(), pt1.x(), pt2.x(), s);
    dashAlongY(canvas, pt1.x(), pt1.y(), pt2.y(), s);
    dashAlongY(canvas, pt2.x(), pt1.y(), pt2.y(), s);
}

bool OGLRectangle::outlineHit(int x, int y, double t) const {
    if ((std::abs(double(y) - pt1.y()) <= t || std::abs(double(y) - pt2.y()) <= t) && pt1.x() <= x && x <= pt2.x())
        return true;
    return (std::abs(double(x) - pt1.x()) <= t || std::abs(double(x) - pt2.x()) <= t) && pt1.y() <= y && y <= pt2.y();
}

bool OGLRectangle::HitTest(int x, int y) {
    // Fill style 0 hits only near an edge, within width + 1. Filled styles hit anywhere inside the
    // rectangle grown by half the width on each side, 2 for width 4.
    if (fillStyle == 0)
        return outlineHit(x, y, width + 1.0);
    const double w = width / 2.0;
    return inRect(x, y, std::min(pt1.x() - w, pt2.x() - w), std::min(pt1.y() - w, pt2.y() - w),
                  std::max(pt1.x() + w, pt2.x() + w), std::max(pt1.y() + w, pt2.y() + w));
}

bool OGLRectangle::IntersectsRect(int left, int top, int right, int bottom) {
    const double w = width / 2.0;
    const double bl = std::min(pt1.x() - w, pt2.x() - w), br = std::max(pt1.x() + w, pt2.x() + w);
    const double bt = std::min(pt1.y() - w, pt2.y() - w), bb = std::max(pt1.y() + w, pt2.y() + w);
    auto inSel = [&](double x, double y) { return inRect(x, y, left, top, right, bottom); };
    auto inBox = [&](double x, double y) { return inRect(x, y, bl, bt, br, bb); };
    // A corner of the grown rectangle inside the selection counts, as does a selection corner
    // inside the grown rectangle.
    if (inSel(pt1.x() - w, pt1.y() - w) || inSel(pt2.x() + w, pt2.y() + w) || inSel(pt2.x() + w, pt1.y() - w) ||
        inSel(pt1.x() - w, pt2.y() + w))
        return true;
    if (inBox(left, top) || inBox(left, bottom) || inBox(right, top) || inBox(right, bottom))
        return true;
    // With no corner inside the other, the two can still cross. This case is a selection strip
    // inside the shape's x range that spans its whole height; the last line is a strip spanning
    // its whole width.
    if (bl <= left && left <= br && bl <= right && right <= br && top <= bt && bottom >= bb)
        return true;
    return bt <= top && top <= bb && bt <= bottom && bottom <= bb && left <= bl && right >= br;
}

bool OGLRectangle::NearHitTest(int x, int y) {
    return outlineHit(x, y, snapTolerance() / 2 + double(width));
}

QPoint OGLRectangle::SnapPoint(int x, int y) {
    if (!NearHitTest(x, y))
        return QPoint(x, y);
    const double t = snapTolerance() / 2 + double(width);
    const bool inX = pt1.x() <= x && x <= pt2.x(), inY = pt1.y() <= y && y <= pt2.y();
    // Edges are tried top, bottom, left, right, and the first within tolerance wins, so near a
    // corner the point goes to a horizontal edge with its x kept.
    if (std::abs(double(y) - pt1.y()) <= t && inX)
        return QPoint(x, pt1.y());
    if (std::abs(double(y) - pt2.y()) <= t && inX)
        return QPoint(x, pt2.y());
    if (std::abs(double(x) - pt1.x()) <= t && inY)
        return QPoint(pt1.x(), y);
    if (std::abs(double(x) - pt2.x()) <= t && inY)
        return QPoint(pt2.x(), y);
    return QPoint(x, y);
}

// The fillStyle argument is ignored; each preview passes its own fixed style 0, 1 or 2.
void PreviewRectangleOutline(ShapeCanvas &canvas, double zoom, int x1, int y1, int x2, int y2, quint8,
                             quint32 penColor, quint32 fillColor, float width) {
    PreviewBox(canvas, false, 0, zoom, x1, y1, x2, y2, penColor, fillColor, width);
}

void PreviewRectangleFilled(ShapeCanvas &canvas, double zoom, int x1, int y1, int x2, int y2, quint8,
                            quint32 penColor, quint32 fillColor, float width) {
    PreviewBox(canvas, false, 1, zoom, x1, y1, x2, y2, penColor, fillColor, width);
}

void PreviewRectangleFillOnly(ShapeCanvas &canvas, double zoom, int x1, int y1, int x2, int y2, quint8,
                              quint32 penColor, quint32 fillColor, float width) {
    PreviewBox(canvas, false, 2, zoom, x1, y1, x2, y2, penColor, fillColor, width);
}
