#pragma once
// A half circle on a diameter from pt1 to pt2; the arc runs from the first
// end's side to the second's through the direction 90 degrees before the
// diameter's (screen angles: 90 points down).

#include "OGLShape.h"

class OGLSemiEllipse : public OGLShape {
public:
    OGLSemiEllipse(Drawing *owner, int x1, int y1, int x2, int y2, quint8 fillStyle, quint32 penColor,
                   quint32 fillColor, float width);

    Kind kind() const override { return SemiEllipseKind; }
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
    quint8 GetFillStyle() const { return fillStyle; }
    quint32 GetPenColor() const { return penColor; }
    quint32 GetFillColor() const { return fillColor; }
    float GetWidth() const { return width; }
    // Centre, radius and arc angles of the ends, current and base.
    QPoint GetCenter() const { return center; }
    double GetRadius() const { return radius; }
    int GetStartAngle() const { return startAngle; }
    int GetEndAngle() const { return endAngle; }
    QPoint GetBaseCenter() const { return baseCenter; }
    double GetBaseRadius() const { return baseRadius; }
    int GetBaseStartAngle() const { return baseStartAngle; }
    int GetBaseEndAngle() const { return baseEndAngle; }

    static double radiusOf(QPoint p1, QPoint p2);

    QPoint pt1, pt2;
    quint8 fillStyle;
    quint32 penColor, fillColor;
    float width;
    int activeHandle = 0;
    QPoint base1, base2;
    float baseWidth;
    QPoint origin1, origin2;

private:
    // What the ends give; coincident ends keep the angles they had.
    void derive();
    void deriveBase();
    void currentChanged();
    // The point lies on the arc's side of the diameter's line (line included).
    bool sideTest(double x, double y) const;
    void draw(ShapeCanvas &canvas, int penWidth);
    QPoint arcPoint(double xDegrees, double yDegrees) const;

    QPoint center, baseCenter;
    double radius = 0, baseRadius = 0;
    int startAngle = 0, endAngle = 0, baseStartAngle = 0, baseEndAngle = 0;
};

// The arc's angles for a diameter from (x1, y1) to (x2, y2); coincident ends
// leave them as they are.
void SemiEllipseAngles(int x1, int y1, int x2, int y2, int &start, int &end);

// Rubber-band half circles while one is drawn, in not-xor mode; coincident
// ends draw nothing.
void PreviewSemiEllipseOutline(ShapeCanvas &canvas, double zoom, int x1, int y1, int x2, int y2, quint8 fillStyle,
                               quint32 penColor, quint32 fillColor, float width);
void PreviewSemiEllipseFilled(ShapeCanvas &canvas, double zoom, int x1, int y1, int x2, int y2, quint8 fillStyle,
                              quint32 penColor, quint32 fillColor, float width);
void PreviewSemiEllipseFillOnly(ShapeCanvas &canvas, int x1, int y1, int x2, int y2, quint8 fillStyle,
                                quint32 fillColor);
