#pragma once
// The shape canvas on a metafile writer: the EMF and WMF picture exports.

#include "ShapeCanvas.h"

class MetafileTarget;

class MetafileCanvas : public ShapeCanvas {
public:
    explicit MetafileCanvas(MetafileTarget &target);

    void moveTo(QPoint p) override;
    void lineTo(QPoint p) override;
    void polyline(const QPoint *points, int count) override;
    void polygon(const QPoint *points, int count) override;
    void rectangle(QPoint p1, QPoint p2) override;
    void ellipse(QPoint p1, QPoint p2) override;
    // As points at whole degrees: a polyline, or a polygon when closed.
    void arc(QPoint center, double radius, int startAngle, int endAngle, bool closed) override;
    void textOut(QPoint p, const QString &text, bool opaque) override;
    int textWidth(const QString &text) override;

private:
    // Selects the canvas pen and brush into the metafile (the writer skips
    // unchanged ones).
    void apply(bool withBrush);

    MetafileTarget &target_;
};
