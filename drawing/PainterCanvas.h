#pragma once
// The shape canvas on a QPainter: the drawing surface and bitmap exports.

#include "ShapeCanvas.h"

#include <QPointF>
#include <vector>

class QPainter;

class PainterCanvas : public ShapeCanvas {
public:
    explicit PainterCanvas(QPainter &painter);

    void moveTo(QPoint p) override;
    void lineTo(QPoint p) override;
    void polyline(const QPoint *points, int count) override;
    void polygon(const QPoint *points, int count) override;
    void rectangle(QPoint p1, QPoint p2) override;
    void ellipse(QPoint p1, QPoint p2) override;
    void textOut(QPoint p, const QString &text, bool opaque) override;
    int textWidth(const QString &text) override;

private:
    // Puts the canvas pen and brush on the painter (only when they changed).
    void apply(bool withBrush);
    // Puts the canvas font on the painter (only when it changed).
    void useFont();
    void wideSolidPolyline(int count);
    // Fills the next figure in the pen colour, without outline.
    void fillWithPenColour();

    QPainter &painter_;
    QPoint position_;
    Pen appliedPen_;
    Brush appliedBrush_;
    bool penApplied_ = false, brushApplied_ = false;
    ShapeFont appliedFont_;
    bool fontApplied_ = false;
    int ascent_ = 0, lineHeight_ = 0;
    std::vector<QPoint> scratch_;
    std::vector<QPointF> band_, normals_;
};
