/*
 * Declares the rectangle shape. On screen it draws with the width times zoom(), truncated, and for
 * canvas or bitmap output with the unscaled width, both through drawFigure. It fills OGLBoxShape's
 * figure and dashes hooks and adds its own area and edge tests.
 */
#pragma once
// An axis-parallel rectangle; pt1 is always the top-left corner.

#include "OGLBoxShape.h"

class OGLRectangle : public OGLBoxShape {
public:
    OGLRectangle(Drawing *owner, int x1, int y1, int x2, int y2, quint8 fillStyle, quint32 penColor, quint32 fillColor,
                 float width);

    Kind kind() const override { return RectangleKind; }
    void Draw(ShapeCanvas &canvas) override { drawFigure(canvas, int(width * zoom())); }
    void DrawToBitmap(ShapeCanvas &canvas) override { DrawToCanvas(canvas); }
    void DrawToCanvas(ShapeCanvas &canvas) override { drawFigure(canvas, int(width)); }
    bool HitTest(int x, int y) override;
    bool IntersectsRect(int left, int top, int right, int bottom) override;
    bool NearHitTest(int x, int y) override;
    QPoint SnapPoint(int x, int y) override;

private:
    // The outline is a single canvas rectangle from pt1 to pt2.
    void figure(ShapeCanvas &canvas) override { canvas.rectangle(pt1, pt2); }
    void dashes(ShapeCanvas &canvas, double zoom) override;
    // True within the tolerance of an edge line and inside that edge's span.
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
