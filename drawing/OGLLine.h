#pragma once
// A straight line between two points, in the order given.

#include "OGLShape.h"

class OGLLine : public OGLShape {
public:
    OGLLine(Drawing *owner, int x1, int y1, int x2, int y2, quint32 color, float width);

    Kind kind() const override { return LineKind; }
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

    QPoint GetStartPoint() const { return pt1; }
    QPoint GetEndPoint() const { return pt2; }
    quint32 GetPenColor() const { return penColor; }
    float GetWidth() const { return width; }

    QPoint pt1, pt2;
    quint32 penColor;
    float width;
    QPoint handle1, handle2;
    int activeHandle = 0;
    QPoint origin1, origin2;
    QPoint base1, base2;
    float baseWidth;

private:
    // After an edit of pt1/pt2: handles, drag origin and base follow.
    void currentChanged();
    // Distance band test: tolerance t for axis-parallel lines, half-offset h
    // for oblique ones.
    bool bandHit(int x, int y, double t, double h) const;
};

// Rubber-band line while a line is drawn: not-xor, so drawing it twice
// removes it.
void PreviewLine(ShapeCanvas &canvas, double zoom, int x1, int y1, int x2, int y2, quint32 color, float width);
