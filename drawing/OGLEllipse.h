#pragma once
// An axis-parallel ellipse given by its bounding box, drawn or read in any
// corner order and kept top-left to bottom-right, so that every handle moves
// the edge it shows.

#include "OGLBoxShape.h"

class OGLEllipse : public OGLBoxShape {
public:
    OGLEllipse(Drawing *owner, int x1, int y1, int x2, int y2, quint8 fillStyle, quint32 penColor, quint32 fillColor,
               float width)
        : OGLBoxShape(owner, QPoint(x1, y1), QPoint(x2, y2), fillStyle, penColor, fillColor, width) {}

    Kind kind() const override { return EllipseKind; }
    void Draw(ShapeCanvas &canvas) override;
    void DrawToBitmap(ShapeCanvas &canvas) override { DrawToCanvas(canvas); }
    void DrawToCanvas(ShapeCanvas &canvas) override;
    bool HitTest(int x, int y) override;
    bool IntersectsRect(int left, int top, int right, int bottom) override;
    bool NearHitTest(int x, int y) override;
    QPoint SnapPoint(int x, int y) override;

    // The centre and radii of a box, as the shape derives them.
    static QPoint centerOf(QPoint p1, QPoint p2) { return QPoint((p1.x() + p2.x()) / 2, (p1.y() + p2.y()) / 2); }
    static double radiusXOf(QPoint p1, QPoint p2) { return (double(p2.x()) - p1.x()) * 0.5; }
    static double radiusYOf(QPoint p1, QPoint p2) { return (double(p2.y()) - p1.y()) * 0.5; }

    // Centre and radii, always those of pt1 and pt2.
    QPoint GetCenter() const { return centerOf(pt1, pt2); }
    double GetRadiusX() const { return radiusXOf(pt1, pt2); }
    double GetRadiusY() const { return radiusYOf(pt1, pt2); }

private:
    void figure(ShapeCanvas &canvas) override { canvas.ellipse(pt1, pt2); }
    void dashes(ShapeCanvas &canvas, double zoom) override;
    void mark(ShapeCanvas &canvas) override { drawCross(canvas, markColor()); }
    // The point lies in the ring around the outline of half-width t.
    bool ringHit(int x, int y, double t) const;
    // The point lies strictly inside the ellipse.
    bool insideHit(double x, double y) const;
    void drawCross(ShapeCanvas &canvas, quint32 color);
    QPoint outlinePoint(double xDegrees, double yDegrees) const;
};

// Rubber-band ellipses while one is drawn, in not-xor mode.
void PreviewEllipseOutline(ShapeCanvas &canvas, double zoom, int x1, int y1, int x2, int y2, quint8 fillStyle,
                           quint32 penColor, quint32 fillColor, float width);
void PreviewEllipseFilled(ShapeCanvas &canvas, double zoom, int x1, int y1, int x2, int y2, quint8 fillStyle,
                          quint32 penColor, quint32 fillColor, float width);
void PreviewEllipseFillOnly(ShapeCanvas &canvas, double zoom, int x1, int y1, int x2, int y2, quint8 fillStyle,
                            quint32 penColor, quint32 fillColor, float width);
