#pragma once
// What the rectangle and the ellipse share: a box from pt1 (top-left) to pt2
// (bottom-right), kept in that order from construction on, with a fill
// style (0 outline, 1 filled and outlined, 2 filled), colours, a pen width and
// eight sizing handles, clockwise from the top-left: top-left, top middle,
// top-right, right middle, bottom-right, bottom middle, bottom-left, left
// middle (numbered 1 to 8 as the active handle).

#include "OGLShape.h"

#include <array>

class OGLBoxShape : public OGLShape {
public:
    using Handles = std::array<QPoint, 8>;

    void DrawSelected(ShapeCanvas &canvas) override;
    void MoveBy(int x1, int y1, int x2, int y2) override;
    void MoveConstrained(int x1, int y1, int x2, int y2) override;
    int BodyCursor(int x, int y) override { return bodyCursor(x, y); }
    int HandleHitTest(int x, int y) override;
    void DragHandle(int x1, int y1, int x2, int y2) override;
    void ZoomShape(double factor) override;
    void TranslateBy(int x1, int y1, int x2, int y2) override;

    // The eight handle points, always those of pt1 and pt2.
    Handles GetHandles() const { return handlesOf(pt1, pt2); }
    QPoint GetTopLeft() const { return pt1; }
    QPoint GetBottomRight() const { return pt2; }
    quint8 GetFillStyle() const { return fillStyle; }
    quint32 GetPenColor() const { return penColor; }
    quint32 GetFillColor() const { return fillColor; }
    float GetWidth() const { return width; }

    // The handle points of the box with corners p1 (top-left) and p2.
    static Handles handlesOf(QPoint p1, QPoint p2);
    // The corners as (min x, min y) and (max x, max y).
    static void normalise(QPoint &p1, QPoint &p2);

    QPoint pt1, pt2;
    quint8 fillStyle;
    quint32 penColor, fillColor;
    float width;  // 1 for fill style 2
    int activeHandle = 0;
    QPoint base1, base2;
    float baseWidth;
    QPoint origin1, origin2;

protected:
    OGLBoxShape(Drawing *owner, QPoint p1, QPoint p2, quint8 fillStyle, quint32 penColor, quint32 fillColor,
                float width);
    // The box's figure in the canvas pen and brush.
    virtual void figure(ShapeCanvas &canvas) = 0;
    // The outline dashed in the selected style, in the canvas pen.
    virtual void dashes(ShapeCanvas &canvas, double zoom) = 0;
    // What the selected style draws between the outline and the handles.
    virtual void mark(ShapeCanvas &) {}
    // The colour of the selected style's handles.
    quint32 markColor() const;
    // The figure in the fill style's pen and brush; false for an unknown
    // style, which draws nothing.
    bool drawFigure(ShapeCanvas &canvas, int penWidth);

private:
    // After an edit of pt1 and pt2: drag origin and base follow.
    void currentChanged();
};

// A rubber-band rectangle or ellipse in the preview style (0 outline,
// 1 filled, 2 fill only), not-xor, then pen mode copy again.
void PreviewBox(ShapeCanvas &canvas, bool ellipse, int style, double zoom, int x1, int y1, int x2, int y2,
                quint32 penColor, quint32 fillColor, float width);
