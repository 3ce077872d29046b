#pragma once
// An axis-parallel rectangle; pt1 is always the top-left corner.

#include "BoxHandles.h"
#include "OGLShape.h"

class OGLRectangle : public OGLShape {
public:
    OGLRectangle(Drawing *owner, int x1, int y1, int x2, int y2, quint8 fillStyle, quint32 penColor, quint32 fillColor,
                 float width);

    Kind kind() const override { return RectangleKind; }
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

    QPoint pt1, pt2;
    quint8 fillStyle;
    quint32 penColor, fillColor;
    float width;
    int activeHandle = 0;
    QPoint base1, base2;
    float baseWidth;
    QPoint origin1, origin2;

private:
    void draw(ShapeCanvas &canvas, int penWidth);
    void currentChanged();
    bool outlineHit(int x, int y, double tolerance) const;
};

// Rubber-band rectangles while one is drawn (outline, filled, fill only), in
// not-xor mode so that drawing one twice removes it.
void PreviewRectangleOutline(ShapeCanvas &canvas, double zoom, int x1, int y1, int x2, int y2, quint8 fillStyle,
                             quint32 penColor, quint32 fillColor, float width);
void PreviewRectangleFilled(ShapeCanvas &canvas, double zoom, int x1, int y1, int x2, int y2, quint8 fillStyle,
                            quint32 penColor, quint32 fillColor, float width);
void PreviewRectangleFillOnly(ShapeCanvas &canvas, double zoom, int x1, int y1, int x2, int y2, quint8 fillStyle,
                              quint32 penColor, quint32 fillColor, float width);
