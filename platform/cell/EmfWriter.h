#pragma once
// Writes an enhanced metafile. The reference device is 96 dpi; logical units
// are 1 / unitsPerPixel of a pixel through an anisotropic window.

#include "MetafileTarget.h"

#include <vector>

class EmfWriter : public MetafileTarget {
public:
    explicit EmfWriter(QSize framePixels, int unitsPerPixel = 1);

    void setPen(const Pen &pen) override;
    void setBrush(const Brush &brush) override;
    void setFont(const Font &font) override;
    void setTextColor(const QColor &color) override;
    void setTextAlign(int align) override;
    void setBackground(bool opaque, const QColor &color) override;
    void setFillRule(Qt::FillRule rule) override;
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

private:
    void record(quint32 type, const QByteArray &params);
    void record(quint32 type, std::initializer_list<qint32> values);
    // Creates an object under the lowest free handle, selects it and deletes
    // the one it replaces.
    void replaceObject(quint32 createType, const QByteArray &paramsAfterHandle, quint32 &handle);
    void points(quint32 type, const QPolygon &pts);

    QByteArray records_;
    quint32 recordCount_ = 0;
    std::vector<bool> handles_{true};  // handle 0 is the metafile itself
    quint32 penHandle_ = 0, brushHandle_ = 0, fontHandle_ = 0;
    Pen pen_;
    Brush brush_;
    Font font_;
    bool fontSelected_ = false;
    int textAlign_ = -1;
    QColor textColor_ = Qt::black;
    bool opaque_ = true;
    QColor bkColor_ = Qt::white;
    Qt::FillRule fillRule_ = Qt::OddEvenFill;
};
