#pragma once
// The painter a metafile plays onto, reached for painting only through a
// meter of the work a playing does. Each painting call is charged the
// device pixels its bounds cover within the target (or fewer, where the
// caller knows what its strokes touch) and a share of the target for the
// call itself; work beside painting (clip regions, paths kept aside) is
// charged as calls; a playing may spend a bounded multiple of the target's
// pixels. Every record of every kind paints through admit(), so none paints
// beyond that bound, and playing stops once no call is left: a file of many
// records, each painting the whole picture or reshaping the clip, plays in
// a bounded time at any target size, on screen, in print and in a raster
// copy.

#include <QPainterPath>
#include <QRect>
#include <QRectF>
#include <QTransform>

#include <algorithm>
#include <limits>
#include <vector>

class QBrush;
class QFont;
class QPaintDevice;
class QPainter;
class QPen;
class QPolygon;
class QRegion;

// The work one playing's meters admitted. Unlike the time a playing takes,
// these figures do not depend on the machine: tests bound the work of a
// hostile file by them.
struct MetafileWork {
    // The target's device pixels.
    double targetPixels = 0;
    // The device pixels painting calls were admitted for.
    double pixels = 0;
    // The painting calls admitted, the work beside painting and the
    // attempts refused, all in calls.
    double calls = 0;
    // The device cells the edges and glyphs admitted cross, and the cost of
    // the fills admitted (MetafileDc's shares of each record).
    double cells = 0, fillWork = 0;
    // Clips: the most elements of one clip path flattened, the most edges
    // of one clip polygon scan-converted, and the rows the edges of those
    // polygons cross (one for each edge at least), all told.
    double mostClipPathElements = 0, mostClipEdges = 0, clipRows = 0;
};

// Keeps the work of each playing on this thread that ends while it lives
// (for tests). Logs may nest; the innermost one keeps.
class MetafileWorkLog {
public:
    MetafileWorkLog();
    ~MetafileWorkLog();
    MetafileWorkLog(const MetafileWorkLog &) = delete;
    MetafileWorkLog &operator=(const MetafileWorkLog &) = delete;
    const std::vector<MetafileWork> &plays() const { return plays_; }

private:
    friend class MetafileRaster;
    std::vector<MetafileWork> plays_;
    MetafileWorkLog *outer_;
};

class MetafileRaster {
public:
    // Saves the painter, which then draws into target (in its coordinates
    // as they stand) until this is destroyed.
    MetafileRaster(QPainter &painter, const QRectF &target);
    ~MetafileRaster();
    MetafileRaster(const MetafileRaster &) = delete;
    MetafileRaster &operator=(const MetafileRaster &) = delete;

    // The painter's transform when playing began.
    const QTransform &base() const { return base_; }
    // The target on the device, in its pixels.
    const QRect &deviceTarget() const { return device_; }
    QPaintDevice *device() const;

    // State of the painter; none of it paints. A transform is given from
    // the base coordinates on.
    void setTransform(const QTransform &fromBase);
    // Back to the painter's clip when playing began, within the target.
    void resetClip();
    void intersectClip(const QRegion &region);
    // Costs a call and the work on the clip it narrows.
    void intersectClip(const QRectF &rect);
    void setPen(const QPen &pen);
    void setBrush(const QBrush &brush);
    void setFont(const QFont &font);
    void save();
    void restore();

    // The painter for `calls` painting calls within bounds (in the current
    // transform's coordinates; grown by the pen's reach when stroked),
    // charged for them; nullptr when the playing has no room left for them,
    // and one call charged for the attempt. pixels, when given, is what the
    // calls touch where that is less than their bounds (the cells a
    // stroke's edges cross).
    QPainter *admit(const QRectF &bounds, bool stroked,
                    double pixels = std::numeric_limits<double>::infinity(), double calls = 1);
    // Charges work done beside painting, counted in calls.
    void spend(double calls) {
        pixelsLeft_ -= calls * callPixels_;
        work_.calls += calls;
    }
    // Counts the work beside the painted area a caller's own share admitted
    // (see MetafileWork).
    void countShare(double cells, double fillWork) {
        work_.cells += cells;
        work_.fillWork += fillWork;
    }
    // Counts a clip path flattened, of so many elements.
    void countClipPath(double elements) {
        work_.mostClipPathElements = std::max(work_.mostClipPathElements, elements);
    }
    // Counts a clip polygon scan-converted: its edges and the rows they
    // cross.
    void countClipPolygon(const QPolygon &polygon);
    // How many more calls the playing may make at the least.
    qsizetype callsLeft() const;
    // The device pixels bounds cover within the target; the same for a
    // pen's reach when stroked.
    double coveredPixels(const QRectF &bounds, bool stroked) const;
    // The pen's width in device pixels (a pixel at least, none without a
    // pen): what a stroke's cells are multiplied by.
    double penPixels() const;

    // A playing may paint this many times the target's pixels, and this
    // many more on any target (a small picture of many records); each call
    // costs this part of the target (and this much at least), which bounds
    // the number of calls, whatever the target's size.
    static constexpr double kTargetsPerPlay = 32;
    static constexpr double kExtraPixels = 1 << 22;
    static constexpr double kCallsPerTarget = 1 << 12;
    static constexpr double kLeastCallPixels = 64;
    // Work on regions and paths costs about a call for so many of their
    // rectangles or elements.
    static constexpr double kRectsPerCall = 16;

private:
    QPainter &painter_;
    QTransform base_;
    QRect device_;
    QPainterPath baseClip_;
    // The most rectangles the clip has had since it was last reset.
    qsizetype clipRects_ = 0;
    double callPixels_;
    double pixelsLeft_;
    MetafileWork work_;
};
