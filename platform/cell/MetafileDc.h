#pragma once
// The drawing state of a GDI-style device context, played onto a QPainter.
// WmfPlayer and EmfPlayer decode records and call this class; it keeps the
// objects, the mapping (mapping mode, window and viewport, world transform),
// the selected pen, brush and font, colours, text alignment, clipping and the
// SaveDC stack, and draws each primitive as vectors, through the meter of
// work of MetafileRaster.
//
// Coordinates: logical units -> (world transform, page mapping) -> device
// units -> (frame to target) -> the painter's coordinates. For an EMF the
// device units are the reference device's pixels; for a WMF they are the
// units of the picture's frame.

#include "MetafileRaster.h"

#include <QBrush>
#include <QColor>
#include <QElapsedTimer>
#include <QFont>
#include <QImage>
#include <QPainterPath>
#include <QPen>
#include <QRegion>
#include <QPolygonF>
#include <QRect>
#include <QRectF>
#include <QString>
#include <QTransform>
#include <QVector>
#include <map>
#include <set>
#include <vector>

class MetafileDc {
public:
    enum MapMode { MmText = 1, MmLoMetric, MmHiMetric, MmLoEnglish, MmHiEnglish, MmTwips, MmIsotropic, MmAnisotropic };

    struct Pen {
        quint32 style = 0;  // PS_* with end-cap and join bits
        double width = 0;   // logical units; 0 is one device pixel
        QColor color = Qt::black;
    };
    struct Brush {
        quint32 style = 0;  // BS_SOLID 0, BS_NULL 1, BS_HATCHED 2, others patterned
        QColor color = Qt::white;
        quint32 hatch = 0;
    };
    struct Font {
        int height = 0;  // < 0 character height, > 0 cell height, logical units
        int width = 0;
        int escapement = 0;  // tenths of a degree, counter-clockwise
        int weight = 400;
        bool italic = false, underline = false, strikeOut = false;
        int charset = 1;
        QString face;
    };
    struct Object {
        enum Kind { Other, PenObject, BrushObject, FontObject } kind = Other;
        Pen pen;
        Brush brush;
        Font font;
    };

    // painter draws; frame is the picture's frame in device units and target
    // where it lands in the painter's coordinates.
    MetafileDc(QPainter &painter, const QRectF &frame, const QRectF &target, double deviceUnitsPerInch);
    MetafileDc(const MetafileDc &) = delete;
    MetafileDc &operator=(const MetafileDc &) = delete;

    // Playing stops once it has taken this long (no picture of a spreadsheet
    // cell needs it, and a hostile file must not hold the program up), or
    // once no record could paint anything more.
    static constexpr qint64 kPlayMillis = 3000;
    bool expired() const;
    // Each record has a bounded share of raster work, whatever it holds:
    // the players call this before each record.
    void startRecord() { recordCells_ = recordFillCost_ = 0; }

    // Objects by table index. WMF fills the lowest free slot below limit
    // (returns false when the table is full); EMF names the index.
    bool addObjectLowestFree(const Object &obj, int limit);
    void putObject(quint32 index, const Object &obj);
    void selectObject(quint32 index);
    void selectStockObject(quint32 id);
    void deleteObject(quint32 index);

    // Mapping.
    void setMapMode(int mode);
    void setWindowOrg(QPointF p) { state_.windowOrg = p; }
    void setWindowExt(QSizeF s);
    void setViewportOrg(QPointF p) { state_.viewportOrg = p; }
    void setViewportExt(QSizeF s);
    void offsetWindowOrg(QPointF d) { state_.windowOrg += d; }
    void offsetViewportOrg(QPointF d) { state_.viewportOrg += d; }
    void scaleWindowExt(int xNum, int xDenom, int yNum, int yDenom);
    void scaleViewportExt(int xNum, int xDenom, int yNum, int yDenom);
    // EMF world transform (mode 1 identity, 2 left multiply, 3 right multiply, 4 set).
    void setWorldTransform(const QTransform &t) { state_.world = t; }
    void modifyWorldTransform(const QTransform &t, quint32 mode);
    // Initial window = viewport = rect and anisotropic mode (WMF frame set-up).
    void startAnisotropic(const QRectF &rect);

    // Attributes.
    void setTextColor(QColor c) { state_.textColor = c; }
    void setBkColor(QColor c) { state_.bkColor = c; }
    void setBkMode(int mode) { state_.bkMode = mode; }
    void setTextAlign(quint32 align) { state_.textAlign = align; }
    void setPolyFillMode(int mode) { state_.polyFillMode = mode; }
    void setArcDirection(int dir) { state_.arcClockwise = (dir == 2); }
    void setCharExtra(int extra) { state_.charExtra = extra; }
    void saveDc();
    void restoreDc(int which);

    // Clipping (rectangles in logical units; region rectangles in device units).
    void intersectClipRect(const QRectF &r);
    void excludeClipRect(const QRectF &r);
    void offsetClip(QPointF d);
    void resetClip();
    void combineClipRegion(const QRegion &device, quint32 mode);
    void selectClipPath(quint32 mode);

    // Drawing, in logical units.
    void moveTo(QPointF p);
    void lineTo(QPointF p);
    void polyline(const QPolygonF &pts);
    void polylineTo(const QPolygonF &pts);
    void polygon(const QPolygonF &pts);
    void polyPolygon(const QVector<QPolygonF> &polys);
    void polyPolyline(const QVector<QPolygonF> &lines);
    void polyBezier(const QPolygonF &pts, bool fromCurrent);
    void rectangle(const QRectF &r);
    void roundRect(const QRectF &r, QSizeF corner);
    void ellipse(const QRectF &r);
    enum ArcKind { ArcOnly, ArcTo, Chord, Pie };
    void arc(ArcKind kind, const QRectF &box, QPointF start, QPointF end);
    void angleArc(QPointF center, double radius, double startDeg, double sweepDeg);
    void setPixel(QPointF p, QColor c);
    void fillRect(const QRectF &r, const Brush &brush);
    // Fills r with the selected brush (PatBlt with PATCOPY).
    void fillRectWithBrush(const QRectF &r) { fillRect(r, state_.brush); }
    void drawImage(const QRectF &dest, const QImage &image, const QRectF &source);
    // Pixels that bitmap records of this playing may still decode: a bound on
    // the work and memory a hostile file can ask for.
    qint64 imagePixelsLeft() const { return imagePixelsLeft_; }
    // Text: reference point (ignored with TA_UPDATECP), advances per character
    // in logical units (may be empty), ExtTextOut options and rectangle.
    void textOut(QPointF ref, const QString &text, const QVector<double> &dx, quint32 options, const QRectF &rect);

    // EMF paths.
    void beginPath();
    void endPath() { state_.inPath = false; }
    void abortPath();
    void closeFigure();
    void fillPath();
    void strokePath();
    void strokeAndFillPath();

    // Character set of the selected font: how the text of A records is read.
    int textCharset() const { return state_.font.charset; }

private:
    struct State {
        int mapMode = MmText;
        QPointF windowOrg, viewportOrg;
        QSizeF windowExt{1, 1}, viewportExt{1, 1};
        QTransform world;
        Pen pen;
        Brush brush;
        Font font;
        QColor textColor = Qt::black, bkColor = Qt::white;
        int bkMode = 2;  // 1 transparent, 2 opaque
        quint32 textAlign = 0;
        int polyFillMode = 1;  // 1 alternate, 2 winding
        bool arcClockwise = false;
        int charExtra = 0;
        QPointF cp;
        bool hasClip = false;
        QRegion clip;  // device units
        bool inPath = false;
        QPainterPath path;  // logical units
    };

    QTransform pageTransform() const;
    QTransform logicalToDevice() const { return state_.world * pageTransform(); }
    QTransform logicalToTarget() const { return logicalToDevice() * deviceToTarget_; }
    void applyClip();
    // Whether the path may grow by so many elements.
    bool pathHasRoom(qsizetype elements) const;
    void setClip(const QRegion &r);
    QRegion polygonRegion(const QPolygonF &dev, Qt::FillRule rule);
    QRegion deviceRegion(const QPolygonF &logical);
    QPen makePen(const QTransform &t) const;
    QBrush makeBrush(const Brush &b) const;
    // Sets transform, pen and brush for one primitive; false when neither
    // outline nor fill would show.
    bool prepare(bool fill, bool stroke);
    // The painter for one primitive as prepared, within logical bounds:
    // charged the pixels of its box, or where fewer those its fill (when
    // filled) and its outline may touch.
    struct Edges;
    QPainter *admitPrepared(const QRectF &bounds, const Edges &edges, bool filled);
    // The device pixels a fill of the edges may cover: in each of a few
    // bands of rows, those from the leftmost to the rightmost point of the
    // edges there (a thin slanted shape covers far less than its box).
    double fillPixels(const Edges &edges) const;
    // The device pixels a stroke of the edges may touch at the pen's width.
    double strokePixels(const Edges &edges) const;
    // A closed or open polygon's edges from logical units to the device.
    Edges edgesOf(const QPolygonF &points, bool closed) const;
    void fillHatchBackground(const QPainterPath &shape);
    // Whether a shape with these logical bounds stays near the target.
    bool fits(const QRectF &logicalBounds) const;
    // How a primitive whose edges cross `cells` cells of the target is drawn
    // within its record's share: a fill or a wide pen costs the rasterizer
    // far more than in proportion once many edges cross the same rows, a
    // hairline only in proportion to its length.
    enum class Share { AsIs, Outline, Nothing };
    Share share(const Edges &edges, bool fill, bool stroke);
    double fillCost(const Edges &edges) const;
    // The shape's fill and outline as hairlines, in the brush's and the pen's
    // colours; shape in target coordinates when inTarget.
    void drawOutline(const QPainterPath &shape, bool fill, bool stroke, bool inTarget);
    void drawHuge(const QPainterPath &shape, bool fill, bool stroke);
    void drawShape(const QPainterPath &shape, bool fill, bool stroke);
    QPainterPath arcPath(ArcKind kind, const QRectF &box, QPointF start, QPointF end) const;
    // The selected font for a target scale; emPixels receives its character
    // height on the target before rounding.
    QFont makeFont(double yScale, double *emPixels) const;

    // Everything drawn passes its meter of raster work.
    MetafileRaster raster_;
    QElapsedTimer clock_;
    QTransform deviceToTarget_;
    double unitsPerInch_;
    State state_;
    std::vector<State> saved_;
    bool clipDirty_ = true;
    qint64 imagePixelsLeft_ = 64LL * 1024 * 1024;
    qint64 clipRowsLeft_;  // rows that clip polygons of this playing may still cross
    // Raster work beside the painted area: cells crossed by the edges (and
    // glyph pixels) drawn, and the cost of fills (see fillCost), by the
    // current record; each with the share of one record and what the playing
    // may still spend.
    double recordCells_ = 0, lineCells_, playLineCellsLeft_;
    double recordFillCost_ = 0, fillCost_, playFillCostLeft_;
    double maxFontPixels_ = 4000;
    double maxPenPixels_ = 4000;
    QRectF limitRect_;  // the target and a wide margin, painter's base coordinates
    std::map<quint32, Object> objects_;
    std::set<quint32> freeSlots_;
    int slotLimit_ = -1;
};
