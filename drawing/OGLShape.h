#pragma once
// The drawing editor's shape model. Every shape keeps its geometry three
// times: current (surface pixels at the drawing's zoom), drag origin (the
// current geometry when a drag began) and base (zoom 1). Current =
// trunc(base x zoom); after an edit of the current geometry each base
// coordinate becomes trunc(current / zoom). Truncation is toward zero.

#include "ShapeCanvas.h"

#include <QPoint>
#include <algorithm>

class Drawing;

class OGLShape {
public:
    // The kinds, numbered as the drawing file tags them.
    enum Kind { TextKind = 1, LineKind = 2, RectangleKind = 3, EllipseKind = 4, SemiEllipseKind = 5 };

    // Cursor numbers the hit tests answer with; crNo is a miss.
    static constexpr int crSizeNESW = -6;
    static constexpr int crSizeNS = -7;
    static constexpr int crSizeNWSE = -8;
    static constexpr int crSizeWE = -9;
    static constexpr int crNo = -18;
    static constexpr int crSizeAll = -22;

    explicit OGLShape(Drawing *owner) : owner(owner) {}
    virtual ~OGLShape() = default;
    OGLShape(const OGLShape &) = delete;
    OGLShape &operator=(const OGLShape &) = delete;

    virtual Kind kind() const = 0;

    // Draws from the current geometry, pen widths scaled by the zoom.
    virtual void Draw(ShapeCanvas &canvas) = 0;
    // Draws in the selected style with the handles.
    virtual void DrawSelected(ShapeCanvas &canvas) = 0;
    // Draws for the bitmap export: current geometry, pen widths unscaled.
    virtual void DrawToBitmap(ShapeCanvas &canvas) = 0;
    // Draws for the metafile export: current geometry, pen widths unscaled.
    virtual void DrawToCanvas(ShapeCanvas &canvas) = 0;
    // Moves the current geometry by (x2 - x1, y2 - y1).
    virtual void MoveBy(int x1, int y1, int x2, int y2) = 0;
    // Puts the shape at its drag origin moved by the offset bent to
    // horizontal, vertical or 45 degrees.
    virtual void MoveConstrained(int x1, int y1, int x2, int y2) = 0;
    // crSizeAll on the body away from the handles, crNo otherwise.
    virtual int BodyCursor(int x, int y) = 0;
    // The sizing cursor of the handle under the point (it becomes the active
    // handle), crNo when there is none.
    virtual int HandleHitTest(int x, int y) = 0;
    // The point is on the shape's body.
    virtual bool HitTest(int x, int y) = 0;
    // The shape touches the normalised rectangle.
    virtual bool IntersectsRect(int left, int top, int right, int bottom) = 0;
    // The point is within the shape's snap band.
    virtual bool NearHitTest(int x, int y) = 0;
    // The point moved onto the shape when it is near, else the point.
    virtual QPoint SnapPoint(int x, int y) = 0;
    // Moves the active handle by (x2 - x1, y2 - y1) and reshapes.
    virtual void DragHandle(int x1, int y1, int x2, int y2) = 0;
    // Absolute zoom: 1.0 restores the base geometry, > 0 scales it, <= 0
    // keeps the geometry; the drag origin becomes the current geometry.
    virtual void ZoomShape(double factor) = 0;
    // Crop shift: current geometry moves by (x1 - x2, y1 - y2), base by the
    // offset divided by the zoom, truncated.
    virtual void TranslateBy(int x1, int y1, int x2, int y2) = 0;

    bool selected = false;
    bool hidden = false;  // deleted
    bool marked = false;
    bool grouped = false;
    bool copied = false;
    int groupId = -1;
    Drawing *owner;

protected:
    double zoom() const;
    int handleSize() const;
    // Handle half-size for drawing: widened to the zoomed pen width.
    int drawnHandleSize(float width) const;
    // Handle half-size for hit tests: widened to half the zoom-1 width.
    int hitHandleSize(float width) const;
    // The usual body cursor: a handle first, then the body.
    int bodyCursor(int x, int y);
    int snapTolerance() const;
    quint32 selectionColor(quint32 penColor) const;

    // The base rule after an edit of the current geometry.
    QPoint toBase(QPoint p) const;
    static QPoint scaled(QPoint base, double factor) { return QPoint(toInt(base.x() * factor), toInt(base.y() * factor)); }
    // Truncation toward zero, held within a range no zoom of a valid drawing
    // leaves, so that an absurd zoom cannot overflow.
    static int toInt(double v) { return int(std::clamp(v, -536870912.0, 536870912.0)); }
    // A base point after a crop shift from (x1, y1) to (x2, y2).
    QPoint translatedBase(QPoint base, int x1, int y1, int x2, int y2) const;
    // The drag offset bent to an axis or the diagonal (30-degree rule).
    static QPoint constrainedOffset(int x1, int y1, int x2, int y2);
    // The point lies in the band of half-offset h around the oblique segment
    // a-b (a.x != b.x, a.y != b.y).
    static bool inBand(double x, double y, QPoint a, QPoint b, double h);
    static bool inRect(double x, double y, double left, double top, double right, double bottom) {
        return left <= x && x <= right && top <= y && y <= bottom;
    }
    // Dashed segment along x at height y (or along y at x): dashes and gaps
    // of step s, each step at least one pixel.
    static void dashAlongX(ShapeCanvas &canvas, int y, int from, int to, double s);
    static void dashAlongY(ShapeCanvas &canvas, int x, int from, int to, double s);
    // Pen and brush for fill style 0 (outline), 1 (filled and outlined) or 2
    // (filled); false for any other style, which draws nothing.
    static bool applyFillStyle(ShapeCanvas &canvas, quint8 fillStyle, quint32 penColor, quint32 fillColor, int penWidth);
};

// Pen and brush of a rubber-band preview in not-xor mode: outline (style 0),
// filled (1) or fill only (2).
void SetPreviewStyle(ShapeCanvas &canvas, int style, double zoom, quint32 penColor, quint32 fillColor, float width);

// One selection handle: a square of half-side handleSize at p, pen width
// handleSize / 2, pen and brush colours as the canvas holds them.
void DrawHandle(ShapeCanvas &canvas, QPoint p, int handleSize);
