/*
 * Shared box behaviour of rectangles and ellipses over three corner pairs. pt1 and pt2 are the box
 * as shown. base1 and base2 are the box that ZoomShape restores at factor 1 and scales from.
 * origin1 and origin2 are where a constrained move starts. Moves and handle drags edit pt1 and pt2
 * and then call currentChanged, so the other two pairs follow. Subclasses supply the figure, the
 * dashed selected outline and an optional mark.
 */
#include "OGLBoxShape.h"

#include "ShapeColor.h"

#include <algorithm>
#include <cstdlib>

namespace {

QPoint topLeft(QPoint a, QPoint b) { return QPoint(std::min(a.x(), b.x()), std::min(a.y(), b.y())); }
QPoint bottomRight(QPoint a, QPoint b) { return QPoint(std::max(a.x(), b.x()), std::max(a.y(), b.y())); }

// The handle on the other side after the box turned over left to right, or
// top to bottom (index: the handle number).
constexpr int acrossX[9] = {0, 3, 2, 1, 8, 7, 6, 5, 4};
// acrossX pairs 1 with 3, 8 with 4 and 7 with 5, and keeps 2 and 6; acrossY pairs 1 with 7, 2 with
// 6 and 3 with 5, and keeps 4 and 8; entry 0 only pads the 1-based numbering.
constexpr int acrossY[9] = {0, 7, 6, 5, 4, 3, 2, 1, 8};

} // namespace

// Corners are sorted on entry, and fill style 2 forces width 1, which also becomes baseWidth; the
// base and origin pairs start equal to the box.
OGLBoxShape::OGLBoxShape(Drawing *owner, QPoint p1, QPoint p2, quint8 fillStyle, quint32 penColor, quint32 fillColor,
                         float width)
    : OGLShape(owner), pt1(topLeft(p1, p2)), pt2(bottomRight(p1, p2)), fillStyle(fillStyle), penColor(penColor),
      fillColor(fillColor), width(fillStyle == 2 ? 1.0f : width), base1(pt1), base2(pt2), baseWidth(this->width),
      origin1(pt1), origin2(pt2) {}

OGLBoxShape::Handles OGLBoxShape::handlesOf(QPoint p1, QPoint p2) {
    // Middles use integer division, so corners 0 and 5 give a middle at 2.
    const int mx = (p1.x() + p2.x()) / 2, my = (p1.y() + p2.y()) / 2;
    return {p1, QPoint(mx, p1.y()), QPoint(p2.x(), p1.y()), QPoint(p2.x(), my),
            p2, QPoint(mx, p2.y()), QPoint(p1.x(), p2.y()), QPoint(p1.x(), my)};
}

void OGLBoxShape::normalise(QPoint &p1, QPoint &p2) {
    const QPoint a(std::min(p1.x(), p2.x()), std::min(p1.y(), p2.y()));
    const QPoint b(std::max(p1.x(), p2.x()), std::max(p1.y(), p2.y()));
    p1 = a;
    p2 = b;
}

bool OGLBoxShape::drawFigure(ShapeCanvas &canvas, int penWidth) {
    if (!applyFillStyle(canvas, fillStyle, penColor, fillColor, penWidth))
        return false;
    figure(canvas);
    return true;
}

void OGLBoxShape::DrawSelected(ShapeCanvas &canvas) {
    const double z = zoom();
    const quint32 sel = selectionColor(penColor);
    const int penWidth = int(width * z);
    // Styles 1 and 2 first fill the figure under a clear pen, so only the brush paints; style 0
    // just drops the brush.
    if (fillStyle == 1 || fillStyle == 2) {
        canvas.brush = {true, fillColor};
        canvas.pen = {sel, penWidth, ShapeCanvas::PenClear, ShapeCanvas::ModeCopy};
        figure(canvas);
    } else if (fillStyle == 0) {
        canvas.brush.solid = false;
    }
    // Styles 0 and 1 then get the dashed outline; style 2 and any other value get none.
    if (fillStyle == 0 || fillStyle == 1) {
        canvas.pen = {sel, penWidth, ShapeCanvas::PenSolid, ShapeCanvas::ModeCopy};
        dashes(canvas, z);
    }
    mark(canvas);
    canvas.pen.color = markColor();
    const int hs = drawnHandleSize(width);
    for (const QPoint &p : GetHandles())
        DrawHandle(canvas, p, hs);
}

quint32 OGLBoxShape::markColor() const {
    return fillStyle == 0 ? selectionColor(penColor) : ShapeColor::inverse(fillColor);
}

void OGLBoxShape::currentChanged() {
    origin1 = pt1;
    origin2 = pt2;
    base1 = toBase(pt1);
    base2 = toBase(pt2);
}

void OGLBoxShape::MoveBy(int x1, int y1, int x2, int y2) {
    const QPoint d(x2 - x1, y2 - y1);
    pt1 += d;
    pt2 += d;
    currentChanged();
}

void OGLBoxShape::MoveConstrained(int x1, int y1, int x2, int y2) {
    // The offset is applied to the drag's start (origin), not to the last position, so repeated
    // calls do not add up; base follows, while origin stays as it is.
    const QPoint d = constrainedOffset(x1, y1, x2, y2);
    pt1 = origin1 + d;
    pt2 = origin2 + d;
    base1 = toBase(pt1);
    base2 = toBase(pt2);
}

int OGLBoxShape::HandleHitTest(int x, int y) {
    static constexpr int cursors[8] = {crSizeNWSE, crSizeNS, crSizeNESW, crSizeWE,
                                       crSizeNWSE, crSizeNS, crSizeNESW, crSizeWE};
    const int h = hitHandleSize(width);
    const Handles handles = GetHandles();
    for (int i = 0; i < 8; ++i) {
        if (std::abs(x - handles[i].x()) <= h && std::abs(y - handles[i].y()) <= h) {
            activeHandle = i + 1;
            return cursors[i];
        }
    }
    return crNo;
}

void OGLBoxShape::DragHandle(int x1, int y1, int x2, int y2) {
    const int dx = x2 - x1, dy = y2 - y1;
    QPoint tl = pt1, br = pt2;
    switch (activeHandle) {
    case 1: tl += QPoint(dx, dy); break;
    case 2: tl.ry() += dy; break;
    case 3: tl.ry() += dy; br.rx() += dx; break;
    case 4: br.rx() += dx; break;
    case 5: br += QPoint(dx, dy); break;
    case 6: br.ry() += dy; break;
    case 7: tl.rx() += dx; br.ry() += dy; break;
    case 8: tl.rx() += dx; break;
    default: break;
    }
    // Dragged across the opposite edge, the handle goes on as the one the
    // pointer now holds.
    if (activeHandle >= 1 && activeHandle <= 8) {
        // For example, handle 3 dragged past the left edge makes tl.x exceed br.x, so it becomes
        // handle 1; if it also passes the bottom edge, acrossY turns 1 into 7.
        if (tl.x() > br.x())
            activeHandle = acrossX[activeHandle];
        if (tl.y() > br.y())
            activeHandle = acrossY[activeHandle];
    }
    normalise(tl, br);
    pt1 = tl;
    pt2 = br;
    currentChanged();
}

void OGLBoxShape::ZoomShape(double factor) {
    // Factor 1 restores the base box and width exactly rather than scaling them; other positive
    // factors scale the base corners; zero or negative factors keep the box. Origin follows in
    // every case.
    if (factor == 1.0) {
        pt1 = base1;
        pt2 = base2;
        width = baseWidth;
    } else if (factor > 0) {
        pt1 = scaled(base1, factor);
        pt2 = scaled(base2, factor);
    }
    origin1 = pt1;
    origin2 = pt2;
}

void OGLBoxShape::TranslateBy(int x1, int y1, int x2, int y2) {
    const QPoint d(x1 - x2, y1 - y2);
    pt1 += d;
    pt2 += d;
    base1 = translatedBase(base1, x1, y1, x2, y2);
    base2 = translatedBase(base2, x1, y1, x2, y2);
}

void PreviewBox(ShapeCanvas &canvas, bool ellipse, int style, double zoom, int x1, int y1, int x2, int y2,
                quint32 penColor, quint32 fillColor, float width) {
    SetPreviewStyle(canvas, style, zoom, penColor, fillColor, width);
    if (ellipse)
        canvas.ellipse(QPoint(x1, y1), QPoint(x2, y2));
    else
        canvas.rectangle(QPoint(x1, y1), QPoint(x2, y2));
    // The pen mode is put back to copy so that later drawing does not keep the preview mode set by
    // SetPreviewStyle.
    canvas.pen.mode = ShapeCanvas::ModeCopy;
}
