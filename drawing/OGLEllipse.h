#pragma once
// An axis-parallel ellipse given by its bounding box. The corners keep the
// order given (the radii are negative for a box drawn right to left or
// bottom to top); the hit tests use the radii's magnitudes.

#include "BoxHandles.h"
#include "OGLShape.h"

class OGLEllipse : public OGLShape {
public:
    OGLEllipse(Drawing *owner, int x1, int y1, int x2, int y2, quint8 fillStyle, quint32 penColor, quint32 fillColor,
               float width);

    Kind kind() const override { return EllipseKind; }
    void Draw(ShapeCanvas &canvas) override;
    void DrawSelected(ShapeCanvas &canvas) override;
    void DrawToBitmap(ShapeCanvas &canvas) override { DrawToCanvas(canvas); }
    void DrawToCanvas(ShapeCanvas &canvas) override;
    void MoveBy(int x1, int y1, int x2, int y2) override;
    void MoveConstrained(int x1, int y1, int x2, int y2) override;
    int BodyCursor(int x, int y) override;
    int HandleHitTest(int x, int y) override;
    bool HitTest(int x, int y) override;
    bool IntersectsRect(int left, int top, int right, int bottom) override;
    bool NearHitTest(int x, int y) override;
    QPoint SnapPoint(int x, int y) override;
    void DragHandle(int x1, int y1, int x2, int y2) override;
    void ZoomShape(double factor) override;
    void TranslateBy(int x1, int y1, int x2, int y2) override;

    // The eight handle points, always those of pt1 and pt2.
    BoxHandles::Points GetHandles() const { return BoxHandles::of(pt1, pt2); }

    QPoint GetTopLeft() const { return pt1; }
    QPoint GetBottomRight() const { return pt2; }
    quint8 GetFillStyle() const { return fillStyle; }
    quint32 GetPenColor() const { return penColor; }
    quint32 GetFillColor() const { return fillColor; }
    float GetWidth() const { return width; }

    // The centre and radii of a box, as the shape derives them.
    static QPoint centerOf(QPoint p1, QPoint p2) { return QPoint((p1.x() + p2.x()) / 2, (p1.y() + p2.y()) / 2); }
    static double radiusXOf(QPoint p1, QPoint p2) { return (double(p2.x()) - p1.x()) * 0.5; }
    static double radiusYOf(QPoint p1, QPoint p2) { return (double(p2.y()) - p1.y()) * 0.5; }

    // Centre and radii, always those of pt1 and pt2 (the base ones those of
    // base1 and base2).
    QPoint GetCenter() const { return centerOf(pt1, pt2); }
    double GetRadiusX() const { return radiusXOf(pt1, pt2); }
    double GetRadiusY() const { return radiusYOf(pt1, pt2); }

    QPoint pt1, pt2;
    quint8 fillStyle;
    quint32 penColor, fillColor;
    float width;
    int activeHandle = 0;
    QPoint base1, base2;
    float baseWidth;
    QPoint origin1, origin2;

private:
    void currentChanged();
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
