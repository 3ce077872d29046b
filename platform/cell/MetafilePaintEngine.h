#pragma once
// A QPaintEngine that turns QPainter calls into MetafileTarget calls, so
// code that paints with QPainter writes a metafile. Vectors stay vectors:
// rectangles and ellipses (untransformed or only scaled) become GDI
// rectangles and ellipses, other paths polygons and polylines, text
// TextOut records in the painter's font. Images and pixmaps are not written;
// gradients and textures fill with one colour; clipping is not recorded.

#include <QPaintEngine>
#include <QPen>
#include <QBrush>
#include <QTransform>

class MetafileTarget;

class MetafilePaintEngine : public QPaintEngine {
public:
    explicit MetafilePaintEngine(MetafileTarget &target);

    bool begin(QPaintDevice *device) override;
    bool end() override;
    Type type() const override { return QPaintEngine::User; }
    void updateState(const QPaintEngineState &state) override;

    void drawRects(const QRectF *rects, int count) override;
    void drawLines(const QLineF *lines, int count) override;
    void drawEllipse(const QRectF &r) override;
    void drawPath(const QPainterPath &path) override;
    void drawPolygon(const QPointF *points, int count, PolygonDrawMode mode) override;
    void drawPoints(const QPointF *points, int count) override;
    void drawTextItem(const QPointF &p, const QTextItem &textItem) override;
    void drawPixmap(const QRectF &r, const QPixmap &pm, const QRectF &sr) override;
    void drawImage(const QRectF &r, const QImage &pm, const QRectF &sr, Qt::ImageConversionFlags flags) override;

private:
    // Logical units of the target for a point in the painter's coordinates.
    QPoint toUnits(const QPointF &p) const;
    QPolygon toUnits(const QPolygonF &p) const;
    bool axisAligned() const;
    // Selects the painter's pen and brush on the target; false when neither shows.
    bool selectPenAndBrush(bool fill);
    void fillAndStrokePolygons(const QList<QPolygonF> &polys, Qt::FillRule rule, bool fill, bool closedOutline);

    MetafileTarget &target_;
    QPen pen_;
    QBrush brush_;
    QTransform transform_;
    double units_ = 1;
};
