/*
 * Shared helpers of the shape classes. Zoom, handle size and snap tolerance come from the owning
 * drawing, with fixed values when there is none. The rest converts between current and base
 * geometry, bends drag offsets, tests the oblique band, draws dashes, and sets pen and brush for
 * fills, previews and handles. Subclasses call these from their draw, hit-test, move and zoom
 * methods; beyond the owner pointer nothing here keeps state.
 */
#include "OGLShape.h"

#include "Drawing.h"
#include "ShapeColor.h"

#include <cmath>
#include <cstdlib>

double OGLShape::zoom() const {
    return owner ? owner->GetZoomFactor() : 1.0;
}

int OGLShape::handleSize() const {
    return owner ? owner->handleSize : 3;
}

int OGLShape::snapTolerance() const {
    return owner ? owner->snapTolerance : 20;
}

// Example: handle size 3 and pen width 4 at zoom 2 give 8, so the handle grows with a thick line;
// width 1 at zoom 1 keeps 3.
int OGLShape::drawnHandleSize(float width) const {
    const int h = handleSize();
    return h < width * zoom() ? int(width * zoom()) : h;
}

// Uses the zoom-1 width without scaling: handle size 3 and width 10 give 5.
int OGLShape::hitHandleSize(float width) const {
    const int h = handleSize();
    return h < width * 0.5 ? int(width * 0.5) : h;
}

// Handles are tested first, so a point on a handle gets crNo here and its sizing cursor is left to
// HandleHitTest.
int OGLShape::bodyCursor(int x, int y) {
    if (HandleHitTest(x, y) != crNo)
        return crNo;
    return HitTest(x, y) ? crSizeAll : crNo;
}

quint32 OGLShape::selectionColor(quint32 penColor) const {
    return ShapeColor::selectionColor(penColor, owner ? owner->backColor : 0u);
}

// A zoom of exactly 1 or not above 0 returns the point unchanged. At zoom 2, (7, -5) becomes (3,
// -2), truncated toward zero.
QPoint OGLShape::toBase(QPoint p) const {
    const double z = zoom();
    if (z == 1.0 || z <= 0)
        return p;
    return QPoint(toInt(p.x() / z), toInt(p.y() / z));
}

// At zoom 2, a shift from x1 10 to x2 15 moves the current x by -5 and the base x by -2.5, so base
// 100 becomes 97.
QPoint OGLShape::translatedBase(QPoint base, int x1, int y1, int x2, int y2) const {
    double z = zoom();
    if (z <= 0)
        z = 1.0;
    return QPoint(toInt(base.x() - (double(x2) - x1) / z), toInt(base.y() - (double(y2) - y1) / z));
}

// Offsets within 30 degrees (in radians here) of an axis snap to it; the rest go to the diagonal
// of the shorter side. For (10, 3), atan2(3, 10) is about 17 degrees, giving (10, 0). For (-10, 8)
// it is about 39 degrees, giving (-8, 8). Equal sides always go diagonal, and a zero side returns
// the offset unchanged.
QPoint OGLShape::constrainedOffset(int x1, int y1, int x2, int y2) {
    const int dx = x2 - x1, dy = y2 - y1;
    if (dx == 0 || dy == 0)
        return QPoint(dx, dy);
    const double adx = std::abs(double(dx)), ady = std::abs(double(dy));
    const double limit = 0.5235987755982988;
    if (ady > adx && std::atan2(adx, ady) <= limit)
        return QPoint(0, dy);
    if (adx > ady && std::atan2(ady, adx) <= limit)
        return QPoint(dx, 0);
    const int d = std::min(std::abs(dx), std::abs(dy));
    return QPoint(dx > 0 ? d : -d, dy > 0 ? d : -d);
}

// The band is a parallelogram: the segment shifted by h up and down in y and by h across in x. The
// sign of the x shift follows the slope, so the end edges lean across the segment. The point must
// lie between the low and high edges in y and between the two end edges in x.
bool OGLShape::inBand(double x, double y, QPoint a, QPoint b, double h) {
    const QPoint l = a.x() < b.x() ? a : b;
    const QPoint r = a.x() < b.x() ? b : a;
    // Low and high corners of each end: shifted across the segment.
    const double lowDx = l.y() < r.y() ? -h : h;
    const double lx = l.x(), ly = l.y(), rx = r.x(), ry = r.y();
    const double lowLx = lx + lowDx, lowLy = ly + h, lowRx = rx + lowDx, lowRy = ry + h;
    const double highLx = lx - lowDx, highLy = ly - h, highRx = rx - lowDx, highRy = ry - h;
    auto yAt = [](double x1, double y1, double x2, double y2, double x) { return y1 + (y2 - y1) * (x - x1) / (x2 - x1); };
    auto xAt = [](double x1, double y1, double x2, double y2, double y) { return x1 + (x2 - x1) * (y - y1) / (y2 - y1); };
    return y <= yAt(lowLx, lowLy, lowRx, lowRy, x) && y >= yAt(highLx, highLy, highRx, highRy, x) &&
           x <= xAt(lowRx, lowRy, highRx, highRy, y) && x >= xAt(lowLx, lowLy, highLx, highLy, y);
}

// The position drops its fraction after every move and every line, and the loop stops once a full
// step no longer fits before to. From 0 to 10 with s 2.5 this draws 0-2 and 4-6, then stops at 8.
// Clamping s to 1 keeps the loop advancing.
void OGLShape::dashAlongX(ShapeCanvas &canvas, int y, int from, int to, double s) {
    s = std::max(s, 1.0);
    double u = from;
    while (u + s < to) {
        canvas.moveTo(QPoint(int(u), y));
        u = std::trunc(u + s);
        canvas.lineTo(QPoint(int(u), y));
        u = std::trunc(u + s);
    }
}

// Same stepping as dashAlongX, along the y axis.
void OGLShape::dashAlongY(ShapeCanvas &canvas, int x, int from, int to, double s) {
    s = std::max(s, 1.0);
    double v = from;
    while (v + s < to) {
        canvas.moveTo(QPoint(x, int(v)));
        v = std::trunc(v + s);
        canvas.lineTo(QPoint(x, int(v)));
        v = std::trunc(v + s);
    }
}

bool OGLShape::applyFillStyle(ShapeCanvas &canvas, quint8 fillStyle, quint32 penColor, quint32 fillColor, int penWidth) {
    // For styles above 2 the canvas is left untouched.
    if (fillStyle > 2)
        return false;
    // Without fill the brush keeps its colour and only stops being solid.
    canvas.brush = {fillStyle != 0, fillStyle != 0 ? fillColor : canvas.brush.color};
    canvas.pen = {penColor, penWidth, fillStyle == 2 ? ShapeCanvas::PenClear : ShapeCanvas::PenSolid, ShapeCanvas::ModeCopy};
    return true;
}

void SetPreviewStyle(ShapeCanvas &canvas, int style, double zoom, quint32 penColor, quint32 fillColor, float width) {
    canvas.brush = {style != 0, style != 0 ? fillColor : canvas.brush.color};
    // Drawing the same figure twice in not-xor restores the surface, so a preview is erased by
    // drawing it again.
    canvas.pen = {penColor, style == 2 ? 1 : int(width * zoom), style == 2 ? ShapeCanvas::PenClear : ShapeCanvas::PenSolid,
                  ShapeCanvas::ModeNotXor};
}

void DrawHandle(ShapeCanvas &canvas, QPoint p, int handleSize) {
    // Only width, style, mode and fill are set; the colours are whatever the caller left on the
    // canvas. The square reaches handleSize to each side of p.
    canvas.pen.width = handleSize / 2;
    canvas.pen.style = ShapeCanvas::PenSolid;
    canvas.pen.mode = ShapeCanvas::ModeCopy;
    canvas.brush.solid = true;
    canvas.rectangle(QPoint(p.x() - handleSize, p.y() - handleSize), QPoint(p.x() + handleSize, p.y() + handleSize));
}
