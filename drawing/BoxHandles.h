#pragma once
// The eight sizing handles of a box shape (rectangle, ellipse), clockwise
// from the top-left: top-left, top middle, top-right, right middle,
// bottom-right, bottom middle, bottom-left, left middle.

#include <QPoint>
#include <QtGlobal>

#include <array>

class ShapeCanvas;

class BoxHandles {
public:
    using Points = std::array<QPoint, 8>;

    // The handle points of the box with corners p1 (top-left) and p2.
    static Points of(QPoint p1, QPoint p2);
    // The cursor of the first handle within halfSize of (x, y); sets active
    // to its number (1..8). crNo when none.
    static int hitTest(const Points &handles, int x, int y, int halfSize, int &active);
    // Moves the coordinates the active handle carries by (dx, dy) and gives
    // the normalised corners.
    static void drag(const Points &handles, int active, int dx, int dy, QPoint &p1, QPoint &p2);
    // Draws the eight handles.
    static void draw(ShapeCanvas &canvas, const Points &handles, int halfSize);
    // A rubber-band rectangle or ellipse in the preview style (0 outline,
    // 1 filled, 2 fill only), not-xor, then pen mode copy again.
    static void preview(ShapeCanvas &canvas, bool ellipse, int style, double zoom, int x1, int y1, int x2, int y2,
                        quint32 penColor, quint32 fillColor, float width);
    // The corners as (min x, min y) and (max x, max y).
    static void normalise(QPoint &p1, QPoint &p2);
};
