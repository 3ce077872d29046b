#pragma once
// Writes an enhanced metafile. The reference device is 96 dpi; logical units
// are 1 / unitsPerPixel of a pixel through an anisotropic window.

#include "MetafileTarget.h"

class EmfWriter : public MetafileTarget {
public:
    explicit EmfWriter(QSize framePixels, int unitsPerPixel = 1);

    void moveTo(QPoint p) override;
    void lineTo(QPoint p) override;
    void polyline(const QPolygon &points) override;
    void polygon(const QPolygon &points) override;
    void polyPolygon(const QVector<QPolygon> &polygons) override;
    void rectangle(const QRect &r) override;
    void ellipse(const QRect &r) override;
    void arc(ArcKind kind, const QRect &r, QPoint start, QPoint end) override;
    void textOut(QPoint p, const QString &text) override;
    QByteArray data() const override;

protected:
    void writePen(const Pen &pen) override;
    void writeBrush(const Brush &brush) override;
    void writeFont(const Font &font) override;
    void writeTextColor(const QColor &color) override;
    void writeTextAlign(int align) override;
    void writeBackgroundMode(bool opaque) override;
    void writeBackgroundColor(const QColor &color) override;
    void writeFillRule(Qt::FillRule rule) override;

private:
    void record(quint32 type, const QByteArray &params);
    void record(quint32 type, std::initializer_list<qint32> values);
    // Creates an object under the lowest free handle, selects it and deletes
    // the one it replaces.
    void replaceObject(quint32 createType, const QByteArray &paramsAfterHandle, quint32 &handle);
    void points(quint32 type, const QPolygon &pts);
    static void putRect(QByteArray &b, const QRect &r);

    QByteArray records_;
    quint32 recordCount_ = 0;
    quint32 penHandle_ = 0, brushHandle_ = 0, fontHandle_ = 0;
};
