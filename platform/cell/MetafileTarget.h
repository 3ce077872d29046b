#pragma once
// A small GDI-style drawing target that writes a metafile. The drawing
// editor's shapes and the evaluation-mark pictures draw through it, directly
// or through MetafilePaintDevice (any QPainter code).
//
// Coordinates are integer logical units; the frame spans (0, 0) to
// framePixels * unitsPerPixel. Rectangles are GDI rectangles: from x(), y()
// to x() + width(), y() + height().

#include <QByteArray>
#include <QColor>
#include <QPoint>
#include <QPolygon>
#include <QRect>
#include <QSize>
#include <QString>
#include <QVector>
#include <memory>
#include <vector>

class MetafileTarget {
public:
    struct Pen {
        QColor color = Qt::black;
        int width = 0;  // logical units; 0 is one pixel
        Qt::PenStyle style = Qt::SolidLine;  // Solid, Dash, Dot, DashDot, DashDotDot or NoPen
        Qt::PenCapStyle cap = Qt::RoundCap;
        Qt::PenJoinStyle join = Qt::RoundJoin;
        bool operator==(const Pen &) const = default;
    };
    struct Brush {
        QColor color = Qt::white;
        Qt::BrushStyle style = Qt::SolidPattern;  // Solid, NoBrush or one of the six hatches
        bool operator==(const Brush &) const = default;
    };
    struct Font {
        QString family = QStringLiteral("宋体");
        int height = -16;  // < 0 character height, > 0 cell height, logical units
        int weight = 400;
        bool italic = false, underline = false, strikeOut = false;
        int charset = 134;     // GB2312_CHARSET: text stored as GB18030/GBK bytes in a WMF
        int escapement = 0;    // tenths of a degree, counter-clockwise
        bool operator==(const Font &) const = default;
    };
    // Text alignment flags (GDI's TA_* values).
    enum TextAlign { AlignLeft = 0, AlignRight = 2, AlignCenter = 6, AlignTop = 0, AlignBottom = 8, AlignBaseline = 24 };
    enum ArcKind { Arc, Chord, Pie };

    MetafileTarget(QSize framePixels, int unitsPerPixel);
    virtual ~MetafileTarget();
    MetafileTarget(const MetafileTarget &) = delete;
    MetafileTarget &operator=(const MetafileTarget &) = delete;

    QSize framePixels() const { return framePixels_; }
    int unitsPerPixel() const { return unitsPerPixel_; }
    QSize frameUnits() const { return framePixels_ * unitsPerPixel_; }

    // Drawing attributes. Only a change is written; the first pen, brush
    // and font always are.
    void setPen(const Pen &pen);
    void setBrush(const Brush &brush);
    void setFont(const Font &font);
    void setTextColor(const QColor &color);
    void setTextAlign(int align);
    // Transparent (the default) or opaque text background in the given colour.
    void setBackground(bool opaque, const QColor &color);
    void setFillRule(Qt::FillRule rule);

    virtual void moveTo(QPoint p) = 0;
    virtual void lineTo(QPoint p) = 0;
    virtual void polyline(const QPolygon &points) = 0;
    virtual void polygon(const QPolygon &points) = 0;
    virtual void polyPolygon(const QVector<QPolygon> &polygons) = 0;
    virtual void rectangle(const QRect &r) = 0;
    virtual void ellipse(const QRect &r) = 0;
    // The arc of r's ellipse counter-clockwise from the radial through start
    // to the radial through end; a chord or pie closes and fills it.
    virtual void arc(ArcKind kind, const QRect &r, QPoint start, QPoint end) = 0;
    // Text at p, placed by the text alignment.
    virtual void textOut(QPoint p, const QString &text) = 0;

    // The finished metafile (the writer stays usable; later drawing adds to it).
    virtual QByteArray data() const = 0;
    // Writes data() to path atomically; false (and a reason) on failure.
    bool save(const QString &path, QString *error = nullptr) const;

    // A placeable WMF writer for a name ending in ".wmf" (any case), an EMF
    // writer for every other name.
    static std::unique_ptr<MetafileTarget> forFileName(const QString &path, QSize framePixels, int unitsPerPixel = 1);

protected:
    // The records of an attribute that changed.
    virtual void writePen(const Pen &pen) = 0;
    virtual void writeBrush(const Brush &brush) = 0;
    virtual void writeFont(const Font &font) = 0;
    virtual void writeTextColor(const QColor &color) = 0;
    virtual void writeTextAlign(int align) = 0;
    virtual void writeBackgroundMode(bool opaque) = 0;
    virtual void writeBackgroundColor(const QColor &color) = 0;
    virtual void writeFillRule(Qt::FillRule rule) = 0;

    // The font selected last.
    const Font &font() const { return font_; }

    // The object table as a player keeps it: a created object takes the
    // lowest free index.
    int takeObjectIndex();
    void releaseObjectIndex(int index);
    int objectTableSize() const { return int(objects_.size()); }

    // Little-endian appends and GDI forms of the drawing attributes, shared
    // by the writers.
    static void put16(QByteArray &b, int v) {
        b.append(char(v & 0xFF));
        b.append(char((v >> 8) & 0xFF));
    }
    static void put32(QByteArray &b, quint32 v) {
        for (int i = 0; i < 4; ++i)
            b.append(char((v >> (8 * i)) & 0xFF));
    }
    static quint32 colorRef(const QColor &c);
    static quint32 gdiPenStyle(const Pen &pen);
    // BS_* style; hatch receives the HS_* index for a hatched brush.
    static quint32 gdiBrushStyle(const Brush &brush, quint32 *hatch);

private:
    QSize framePixels_;
    int unitsPerPixel_;
    std::vector<bool> objects_;
    Pen pen_;
    Brush brush_;
    Font font_;
    bool penSelected_ = false, brushSelected_ = false, fontSelected_ = false;
    int textAlign_ = -1;
    QColor textColor_ = Qt::black;
    bool opaque_ = true;
    QColor bkColor_ = Qt::white;
    Qt::FillRule fillRule_ = Qt::OddEvenFill;
};
