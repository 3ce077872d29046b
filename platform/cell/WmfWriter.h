#pragma once
// Writes a placeable Windows metafile: the frame is (0, 0) to the frame's
// logical size, at 96 * unitsPerPixel units per inch. Coordinates are 16-bit
// in this format and are clamped to that range.

#include "MetafileTarget.h"

class WmfWriter : public MetafileTarget {
public:
    explicit WmfWriter(QSize framePixels, int unitsPerPixel = 1);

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
    void record(quint16 function, const QByteArray &params);
    void record(quint16 function, std::initializer_list<int> words);
    // Creates an object in the lowest free slot (as a player assigns them),
    // selects it and deletes the one it replaces.
    void replaceObject(quint16 createFunction, const QByteArray &params, int &slot);
    void points(quint16 function, const QPolygon &pts);

    QByteArray records_;
    quint32 maxRecordWords_ = 0;
    int penSlot_ = -1, brushSlot_ = -1, fontSlot_ = -1;
};
