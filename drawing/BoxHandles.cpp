/*
 * Computes the eight sizing handles of a box from its two corners and supports the handle
 * interactions built on them. `of` produces the handle array that `hitTest`, `drag` and `draw` all
 * take. `hitTest` reports a 1-based handle number through `active`, and `drag` uses that number to
 * decide which corner coordinates a mouse delta moves. `drag` then normalises the corners, so
 * dragging a handle past the opposite edge flips the box instead of inverting it. `preview` draws
 * a rubber-band box in a preview style and restores copy pen mode afterwards.
 */
#include "BoxHandles.h"

#include "OGLShape.h"

#include <cstdlib>

BoxHandles::Points BoxHandles::of(QPoint p1, QPoint p2) {
    // The middles use integer division, which truncates: corners (0,0) and (5,9) give mx 2 and my
    // 4.
    const int mx = (p1.x() + p2.x()) / 2, my = (p1.y() + p2.y()) / 2;
    Points h;
    h[0] = p1;
    h[1] = QPoint(mx, p1.y());
    h[2] = QPoint(p2.x(), p1.y());
    h[3] = QPoint(p2.x(), my);
    h[4] = p2;
    h[5] = QPoint(mx, p2.y());
    h[6] = QPoint(p1.x(), p2.y());
    h[7] = QPoint(p1.x(), my);
    return h;
}

int BoxHandles::hitTest(const Points &h, int x, int y, int halfSize, int &active) {
    // Handles opposite each other share a cursor, so the array repeats after four entries.
    static constexpr int cursors[8] = {OGLShape::crSizeNWSE, OGLShape::crSizeNS, OGLShape::crSizeNESW, OGLShape::crSizeWE,
                                       OGLShape::crSizeNWSE, OGLShape::crSizeNS, OGLShape::crSizeNESW, OGLShape::crSizeWE};
    for (int i = 0; i < 8; ++i) {
        if (std::abs(x - h[i].x()) <= halfSize && std::abs(y - h[i].y()) <= halfSize) {
            // The number is 1-based and matches the cases in drag; when no handle is hit, active
            // is left as it was.
            active = i + 1;
            return cursors[i];
        }
    }
    return OGLShape::crNo;
}

void BoxHandles::drag(const Points &h, int active, int dx, int dy, QPoint &p1, QPoint &p2) {
    // Only the corner handles h[0] and h[4] carry coordinates; each middle handle moves one
    // coordinate of one corner, and handle 3 (top-right) moves the top of tl and the right of br.
    QPoint tl = h[0], br = h[4];
    switch (active) {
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
    // With tl (10,10) and br (20,20), dragging handle 5 by (-15,0) gives br (5,20), which
    // normalises to tl (5,10) and br (10,20).
    normalise(tl, br);
    p1 = tl;
    p2 = br;
}

void BoxHandles::draw(ShapeCanvas &canvas, const Points &h, int halfSize) {
    for (const QPoint &p : h)
        DrawHandle(canvas, p, halfSize);
}

void BoxHandles::preview(ShapeCanvas &canvas, bool ellipse, int style, double zoom, int x1, int y1, int x2, int y2,
                         quint32 penColor, quint32 fillColor, float width) {
    SetPreviewStyle(canvas, style, zoom, penColor, fillColor, width);
    if (ellipse)
        canvas.ellipse(QPoint(x1, y1), QPoint(x2, y2));
    else
        canvas.rectangle(QPoint(x1, y1), QPoint(x2, y2));
    // The preview leaves the canvas in another pen mode; resetting it here keeps later drawing on
    // the same canvas from inheriting it.
    canvas.pen.mode = ShapeCanvas::ModeCopy;
}

void BoxHandles::normalise(QPoint &p1, QPoint &p2) {
    const QPoint a(std::min(p1.x(), p2.x()), std::min(p1.y(), p2.y()));
    const QPoint b(std::max(p1.x(), p2.x()), std::max(p1.y(), p2.y()));
    p1 = a;
    p2 = b;
}
