/*
 * Serializes drawing calls into enhanced-metafile records held in memory. Each call builds a
 * little-endian parameter block, and record() appends it to records_ with its type and size and
 * counts it. Pens, brushes and fonts go through replaceObject(), which takes a handle from the
 * base class, selects the new object and deletes the one it replaces. data() wraps the accumulated
 * records in a 108-byte header, whose totals come from records_ and recordCount_, and an end
 * record. The constructor writes the mapping records first, so they come before any drawing.
 */
#include "EmfWriter.h"

#include <QFont>
#include <QFontMetricsF>
#include <cmath>

namespace {

// A 96 dpi reference device: 1920 x 1440 pixels on 508 x 381 mm.
constexpr qint32 kDevicePx[2] = {1920, 1440};
constexpr qint32 kDeviceMm[2] = {508, 381};

// True when every coordinate fits a signed 16-bit value, which lets points() use the compact
// record form; an empty polygon passes.
bool fits16(const QPolygon &pts) {
    for (const QPoint &p : pts)
        if (p.x() < -32768 || p.x() > 32767 || p.y() < -32768 || p.y() > 32767)
            return false;
    return true;
}

} // namespace

EmfWriter::EmfWriter(QSize framePixels, int unitsPerPixel) : MetafileTarget(framePixels, unitsPerPixel) {
    // Reserving 0 first means every created object gets a nonzero handle, so replaceObject() can
    // treat a stored handle of 0 as nothing yet selected.
    takeObjectIndex();  // handle 0 is the metafile itself
    const QSize units = frameUnits();
    const QSize px = this->framePixels();
    // The window spans frameUnits() and the viewport spans framePixels(), so one logical unit is
    // their ratio: a 400-unit window over a 100-pixel viewport makes a unit a quarter pixel.
    record(17, {8});                               // SETMAPMODE anisotropic
    record(10, {0, 0});                            // SETWINDOWORGEX
    record(9, {units.width(), units.height()});    // SETWINDOWEXTEX
    record(12, {0, 0});                            // SETVIEWPORTORGEX
    record(11, {px.width(), px.height()});         // SETVIEWPORTEXTEX
    setBackground(false, Qt::white);
    setTextAlign(AlignLeft | AlignBaseline);
}

// A RECTL: left, top, right, bottom.
void EmfWriter::putRect(QByteArray &b, const QRect &r) {
    // The right and bottom are x + width and y + height, one past QRect::right(); QRect(2, 3, 10,
    // 5) is written as 2, 3, 12, 8.
    put32(b, quint32(r.x()));
    put32(b, quint32(r.y()));
    put32(b, quint32(r.x() + r.width()));
    put32(b, quint32(r.y() + r.height()));
}

// The size field counts the 8 bytes of type and size plus the padded parameters, so 6 bytes of
// parameters give a 16-byte record. recordCount_ feeds the header's record count.
void EmfWriter::record(quint32 type, const QByteArray &params) {
    QByteArray padded = params;
    while (padded.size() % 4)
        padded.append('\0');
    put32(records_, type);
    put32(records_, quint32(8 + padded.size()));
    records_.append(padded);
    ++recordCount_;
}

void EmfWriter::record(quint32 type, std::initializer_list<qint32> values) {
    QByteArray p;
    for (qint32 v : values)
        put32(p, quint32(v));
    record(type, p);
}

void EmfWriter::replaceObject(quint32 createType, const QByteArray &paramsAfterHandle, quint32 &handle) {
    // The new handle is taken before the old one is released, so the two always differ and the new
    // object is selected before the old one is deleted.
    const quint32 created = quint32(takeObjectIndex());
    QByteArray p;
    put32(p, created);
    p.append(paramsAfterHandle);
    record(createType, p);
    record(37, {qint32(created)});  // SELECTOBJECT
    if (handle != 0) {
        record(40, {qint32(handle)});  // DELETEOBJECT
        releaseObjectIndex(int(handle));
    }
    handle = created;
}

void EmfWriter::writePen(const Pen &pen) {
    QByteArray p;
    // A zero or negative width, or NoPen, becomes a cosmetic pen whose width fields are both 0.
    if (pen.width <= 0 || pen.style == Qt::NoPen) {
        put32(p, gdiPenStyle(pen));  // CREATEPEN: a cosmetic pen
        put32(p, 0);
        put32(p, 0);
        put32(p, colorRef(pen.color));
        replaceObject(38, p, penHandle_);
        return;
    }
    // With all four pattern-bitmap fields at zero, the solid brush style below sets the line
    // colour.
    put32(p, 0);  // no pattern bitmap
    put32(p, 0);
    put32(p, 0);
    put32(p, 0);
    put32(p, 0x10000 | gdiPenStyle(pen));  // PS_GEOMETRIC
    put32(p, quint32(pen.width));
    put32(p, 0);  // BS_SOLID
    put32(p, colorRef(pen.color));
    put32(p, 0);
    put32(p, 0);
    replaceObject(95, p, penHandle_);  // EXTCREATEPEN
}

void EmfWriter::writeBrush(const Brush &brush) {
    quint32 hatch = 0;
    const quint32 style = gdiBrushStyle(brush, &hatch);
    QByteArray p;
    put32(p, style);
    put32(p, colorRef(brush.color));
    put32(p, hatch);
    replaceObject(39, p, brushHandle_);
}

void EmfWriter::writeFont(const Font &font) {
    QByteArray p;
    // The width stays 0, and escapement and orientation share one value; the four zero bytes that
    // follow fill the remaining byte-sized fields.
    put32(p, quint32(font.height));
    put32(p, 0);
    put32(p, quint32(font.escapement));
    put32(p, quint32(font.escapement));
    put32(p, quint32(font.weight));
    p.append(char(font.italic ? 1 : 0));
    p.append(char(font.underline ? 1 : 0));
    p.append(char(font.strikeOut ? 1 : 0));
    p.append(char(font.charset));
    p.append(QByteArray(4, '\0'));
    // Taking at most 31 characters of the 32 UTF-16 slots always leaves at least one terminating
    // zero.
    const QString face = font.family.left(31);
    for (int i = 0; i < 32; ++i)
        put16(p, i < face.size() ? face[i].unicode() : 0);
    replaceObject(82, p, fontHandle_);  // EXTCREATEFONTINDIRECTW
}

void EmfWriter::writeTextColor(const QColor &color) { record(24, {qint32(colorRef(color))}); }

void EmfWriter::writeTextAlign(int align) { record(22, {align}); }

// 2 selects opaque and 1 transparent; likewise 2 is winding and 1 alternate fill below.
void EmfWriter::writeBackgroundMode(bool opaque) { record(18, {opaque ? 2 : 1}); }

void EmfWriter::writeBackgroundColor(const QColor &color) { record(25, {qint32(colorRef(color))}); }

void EmfWriter::writeFillRule(Qt::FillRule rule) { record(19, {rule == Qt::WindingFill ? 2 : 1}); }

void EmfWriter::moveTo(QPoint p) { record(27, {p.x(), p.y()}); }

void EmfWriter::lineTo(QPoint p) { record(54, {p.x(), p.y()}); }

// A poly record, in 16-bit form (types 85..89) when every point fits.
void EmfWriter::points(quint32 type, const QPolygon &pts) {
    const bool small = fits16(pts);
    QByteArray p;
    putRect(p, pts.boundingRect());
    put32(p, quint32(pts.size()));
    for (const QPoint &pt : pts) {
        if (small) {
            put16(p, pt.x());
            put16(p, pt.y());
        } else {
            put32(p, quint32(pt.x()));
            put32(p, quint32(pt.y()));
        }
    }
    // Only polygon (3) and polyline (4) call this: 3 - 2 + 85 = 86 and 4 - 2 + 85 = 87 are their
    // 16-bit forms.
    record(small ? type - 2 + 85 : type, p);
}

void EmfWriter::polyline(const QPolygon &pts) {
    if (pts.size() >= 2)
        points(4, pts);
}

void EmfWriter::polygon(const QPolygon &pts) {
    if (pts.size() >= 2)
        points(3, pts);
}

// Polygons with fewer than two points are dropped before anything is counted, so the polygon
// count, point total and size list all describe the same set. Points are always written at 32
// bits, and no record is written when nothing remains.
void EmfWriter::polyPolygon(const QVector<QPolygon> &polygons) {
    QVector<QPolygon> used;
    quint32 total = 0;
    for (const QPolygon &poly : polygons)
        if (poly.size() >= 2) {
            used.push_back(poly);
            total += quint32(poly.size());
        }
    if (used.isEmpty())
        return;
    QPolygon all;
    for (const QPolygon &poly : used)
        all += poly;
    QByteArray p;
    putRect(p, all.boundingRect());
    put32(p, quint32(used.size()));
    put32(p, total);
    for (const QPolygon &poly : used)
        put32(p, quint32(poly.size()));
    for (const QPoint &pt : all) {
        put32(p, quint32(pt.x()));
        put32(p, quint32(pt.y()));
    }
    record(8, p);  // POLYPOLYGON
}

void EmfWriter::rectangle(const QRect &r) {
    QByteArray p;
    putRect(p, r);
    record(43, p);
}

void EmfWriter::ellipse(const QRect &r) {
    QByteArray p;
    putRect(p, r);
    record(42, p);
}

void EmfWriter::arc(ArcKind kind, const QRect &r, QPoint start, QPoint end) {
    QByteArray p;
    putRect(p, r);
    for (qint32 v : {start.x(), start.y(), end.x(), end.y()})
        put32(p, quint32(v));
    // Arc, Chord or Pie is chosen by kind; start and end follow the bounding rectangle.
    record(kind == Arc ? 45 : kind == Chord ? 46 : 47, p);
}

// EXTTEXTOUTW with an advance for every character, measured in the selected
// font (players without font metrics of their own place the glyphs by them).
void EmfWriter::textOut(QPoint pt, const QString &text) {
    if (text.isEmpty())
        return;
    const Font &font = this->font();
    QFont qf(font.family);
    // The pixel size is the magnitude of the font height and at least 1; the weight is clamped to
    // 1..1000.
    qf.setPixelSize(qMax(1, std::abs(font.height)));
    qf.setWeight(QFont::Weight(qBound(1, font.weight, 1000)));
    qf.setItalic(font.italic);
    const QFontMetricsF fm(qf);
    QVector<qint32> dx;
    double pos = 0;
    qint32 placed = 0;
    // Each advance is the difference between rounded running positions, so rounding errors do not
    // add up: advances of 5.4 each give positions 5, 11, 16 and advances 5, 6, 5. A surrogate pair
    // is measured as one glyph, and its low half gets 0, which keeps one advance per UTF-16 unit
    // to match n.
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i].isHighSurrogate() && i + 1 < text.size()) {
            pos += fm.horizontalAdvance(text.mid(i, 2));
            const qint32 next = qint32(std::lround(pos));
            dx.push_back(next - placed);
            dx.push_back(0);
            placed = next;
            ++i;
            continue;
        }
        pos += fm.horizontalAdvance(text[i]);
        const qint32 next = qint32(std::lround(pos));
        dx.push_back(next - placed);
        placed = next;
    }
    const quint32 n = quint32(text.size());
    // 76 is the 8-byte record header plus 68 bytes of fixed parameters up to the string. The
    // string is padded to 4 bytes, so 3 characters take 8 bytes and the advances start at 84.
    const quint32 offString = 76;
    const quint32 stringBytes = (n * 2 + 3) & ~3u;
    QByteArray p;
    put32(p, quint32(pt.x()));  // bounds: the reference point only
    put32(p, quint32(pt.y()));
    put32(p, quint32(pt.x()));
    put32(p, quint32(pt.y()));
    put32(p, 1);  // GM_COMPATIBLE
    put32(p, 0);  // scales (unused in this mode)
    put32(p, 0);
    put32(p, quint32(pt.x()));
    put32(p, quint32(pt.y()));
    put32(p, n);
    put32(p, offString);
    put32(p, 0);  // options
    for (int i = 0; i < 4; ++i)
        put32(p, 0);  // rectangle
    put32(p, offString + stringBytes);
    for (QChar c : text)
        put16(p, c.unicode());
    while (p.size() % 4)
        p.append('\0');
    for (qint32 d : dx)
        put32(p, quint32(d));
    record(84, p);
}

// The end record is type 14, is 20 bytes long and has no palette entries.
QByteArray EmfWriter::data() const {
    const QSize px = framePixels();
    QByteArray eof;
    put32(eof, 14);
    put32(eof, 20);
    put32(eof, 0);   // palette entries
    put32(eof, 16);  // their offset
    put32(eof, 20);  // size of this record

    constexpr quint32 headerSize = 108;
    // The total byte count and the record count, plus 2 for the header and end records, must match
    // what is returned below.
    const quint32 total = headerSize + quint32(records_.size()) + quint32(eof.size());
    QByteArray h;
    put32(h, 1);
    put32(h, headerSize);
    putRect(h, QRect(0, 0, px.width() - 1, px.height() - 1));  // bounds, inclusive
    // The frame is in hundredths of a millimetre at 96 dpi: 96 pixels give 2540, which is 25.4 mm.
    const int frameW = int(std::lround(px.width() * 2540.0 / 96.0));
    const int frameH = int(std::lround(px.height() * 2540.0 / 96.0));
    putRect(h, QRect(0, 0, frameW, frameH));  // frame in 0.01 mm
    put32(h, 0x464D4520);
    put32(h, 0x10000);
    put32(h, total);
    put32(h, recordCount_ + 2);
    put16(h, objectTableSize());
    put16(h, 0);
    put32(h, 0);  // description
    put32(h, 0);
    put32(h, 0);  // palette entries
    put32(h, quint32(kDevicePx[0]));
    put32(h, quint32(kDevicePx[1]));
    put32(h, quint32(kDeviceMm[0]));
    put32(h, quint32(kDeviceMm[1]));
    put32(h, 0);  // pixel format
    put32(h, 0);
    put32(h, 0);  // OpenGL
    // The device size is repeated here in micrometres.
    put32(h, quint32(kDeviceMm[0] * 1000));
    put32(h, quint32(kDeviceMm[1] * 1000));
    return h + records_ + eof;
}
