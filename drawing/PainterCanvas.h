#pragma once
// The shape canvas on a QPainter: the drawing surface and bitmap exports.
// Wide pens draw with round ends (lines meeting at their ends leave no
// notch) and mitred joins.

#include "ShapeCanvas.h"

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
    void arc(QPoint center, double radius, int startAngle, int endAngle, bool closed) override;
    void textOut(QPoint p, const QString &text, bool opaque) override;
    int textWidth(const QString &text) override;

private:
    // Puts the canvas pen, brush and pen mode on the painter.
    void usePen();
    void apply();
    // Puts the canvas font on the painter when it changed.
    void useFont();

    QPainter &painter_;
    QPoint position_;
    ShapeFont appliedFont_;
    bool fontApplied_ = false;
    int ascent_ = 0, lineHeight_ = 0;
};
