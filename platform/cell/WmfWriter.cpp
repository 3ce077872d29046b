/*
 * Builds a placeable Windows metafile in memory. Each drawing or state call is encoded at once
 * into `records_`. `data()` then puts the placeable header and the standard header in front of
 * those records and an end record after them. Pen, brush and font changes go through
 * `replaceObject`, so each object kind has at most one live slot, which is tracked in `penSlot_`,
 * `brushSlot_` and `fontSlot_`. `maxRecordWords_` follows the largest record written, because the
 * header needs it. All coordinates pass through `c16` before they are stored.
 */
#include "WmfWriter.h"

#include "MetafileText.h"

namespace {

// Clamps to the signed 16-bit range the format stores. For example, 40000 becomes 32767 and -40000
// becomes -32768.
int c16(int v) { return qBound(-32768, v, 32767); }

} // namespace

// The header records: anisotropic mapping with the frame as window, a
// transparent text background, baseline text alignment.
WmfWriter::WmfWriter(QSize framePixels, int unitsPerPixel) : MetafileTarget(framePixels, unitsPerPixel) {
    const QSize units = frameUnits();
    // The window origin and extent are written as y then x (height then width), the reverse of the
    // usual order. Every point record below does the same.
    record(0x0103, {8});                                    // SETMAPMODE anisotropic
    record(0x020B, {0, 0});                                 // SETWINDOWORG
    record(0x020C, {c16(units.height()), c16(units.width())});  // SETWINDOWEXT
    setBackground(false, Qt::white);
    setTextAlign(AlignLeft | AlignBaseline);
}

// The record size counts 16-bit words: the 4-byte size field and the 2-byte function make 3 words,
// and the parameters are rounded up to whole words. For example, 5 parameter bytes give 3 + 3 = 6
// words, plus one zero pad byte.
void WmfWriter::record(quint16 function, const QByteArray &params) {
    const quint32 words = 3 + quint32((params.size() + 1) / 2);
    put32(records_, words);
    put16(records_, function);
    records_.append(params);
    if (params.size() & 1)
        records_.append('\0');
    maxRecordWords_ = qMax(maxRecordWords_, words);
}

// Each int is stored as one 16-bit word in the order given.
void WmfWriter::record(quint16 function, std::initializer_list<int> words) {
    QByteArray p;
    for (int w : words)
        put16(p, w);
    record(function, p);
}

// The new object takes its index before the old one is released. At that moment the old slot is
// still occupied, just as it is in a player, so both sides give the new object the same index. The
// new object is selected before the old one is deleted, so a selection is always in place.
void WmfWriter::replaceObject(quint16 createFunction, const QByteArray &params, int &slot) {
    record(createFunction, params);
    const int created = takeObjectIndex();
    record(0x012D, {created});  // SELECTOBJECT
    if (slot >= 0) {
        record(0x01F0, {slot});  // DELETEOBJECT
        releaseObjectIndex(slot);
    }
    slot = created;
}

void WmfWriter::writePen(const Pen &pen) {
    QByteArray p;
    put16(p, int(gdiPenStyle(pen)));
    // The pen width is clamped to 16 bits like a coordinate.
    put16(p, c16(pen.width));
    put16(p, 0);
    put32(p, colorRef(pen.color));
    replaceObject(0x02FA, p, penSlot_);
}

void WmfWriter::writeBrush(const Brush &brush) {
    quint32 hatch = 0;
    const quint32 style = gdiBrushStyle(brush, &hatch);
    QByteArray p;
    put16(p, int(style));
    put32(p, colorRef(brush.color));
    put16(p, int(hatch));
    replaceObject(0x02FC, p, brushSlot_);
}

void WmfWriter::writeFont(const Font &font) {
    QByteArray p;
    put16(p, c16(font.height));
    put16(p, 0);  // width: the font's own
    put16(p, c16(font.escapement));
    // The escapement is written into two successive words.
    put16(p, c16(font.escapement));
    put16(p, font.weight);
    p.append(char(font.italic ? 1 : 0));
    p.append(char(font.underline ? 1 : 0));
    p.append(char(font.strikeOut ? 1 : 0));
    p.append(char(font.charset));
    p.append(QByteArray(4, '\0'));  // precision, clipping, quality, pitch and family
    // The face name is cut to 31 bytes and zero-padded to 32, which leaves at least one zero byte
    // at the end.
    QByteArray face = MetafileText::encode(font.family, font.charset).left(31);
    face.append(QByteArray(32 - face.size(), '\0'));
    p.append(face);
    replaceObject(0x02FB, p, fontSlot_);
}

void WmfWriter::writeTextColor(const QColor &color) {
    QByteArray p;
    put32(p, colorRef(color));
    record(0x0209, p);
}

void WmfWriter::writeTextAlign(int align) { record(0x012E, {align}); }

// Opaque is written as 2 and transparent as 1.
void WmfWriter::writeBackgroundMode(bool opaque) { record(0x0102, {opaque ? 2 : 1}); }

void WmfWriter::writeBackgroundColor(const QColor &color) {
    QByteArray p;
    put32(p, colorRef(color));
    record(0x0201, p);
}

// Winding fill is written as 2; any other rule is written as 1.
void WmfWriter::writeFillRule(Qt::FillRule rule) { record(0x0106, {rule == Qt::WindingFill ? 2 : 1}); }

void WmfWriter::moveTo(QPoint p) { record(0x0214, {c16(p.y()), c16(p.x())}); }

void WmfWriter::lineTo(QPoint p) { record(0x0213, {c16(p.y()), c16(p.x())}); }

// Writes a count of at most 32767, then x, y pairs. Points beyond that count are dropped.
void WmfWriter::points(quint16 function, const QPolygon &pts) {
    QByteArray p;
    const int n = int(qMin<qsizetype>(pts.size(), 32767));
    put16(p, n);
    for (int i = 0; i < n; ++i) {
        put16(p, c16(pts[i].x()));
        put16(p, c16(pts[i].y()));
    }
    record(function, p);
}

// Fewer than two points writes nothing, and the same holds for `polygon`.
void WmfWriter::polyline(const QPolygon &pts) {
    if (pts.size() >= 2)
        points(0x0325, pts);
}

void WmfWriter::polygon(const QPolygon &pts) {
    if (pts.size() >= 2)
        points(0x0324, pts);
}

// Drops polygons with fewer than two points and keeps at most 1000 polygons, each cut to its first
// 16000 points. All the counts are written first, then every point of every polygon. If nothing is
// left, no record is written.
void WmfWriter::polyPolygon(const QVector<QPolygon> &polygons) {
    QByteArray p;
    QVector<QPolygon> used;
    for (const QPolygon &poly : polygons)
        if (poly.size() >= 2 && used.size() < 1000)
            used.push_back(poly.mid(0, 16000));
    if (used.isEmpty())
        return;
    put16(p, int(used.size()));
    for (const QPolygon &poly : used)
        put16(p, int(poly.size()));
    for (const QPolygon &poly : used)
        for (const QPoint &pt : poly) {
            put16(p, c16(pt.x()));
            put16(p, c16(pt.y()));
        }
    record(0x0538, p);
}

void WmfWriter::rectangle(const QRect &r) {
    // The rectangle's edges are written in reverse: bottom, right, top, left.
    record(0x041B, {c16(r.y() + r.height()), c16(r.x() + r.width()), c16(r.y()), c16(r.x())});
}

void WmfWriter::ellipse(const QRect &r) {
    record(0x0418, {c16(r.y() + r.height()), c16(r.x() + r.width()), c16(r.y()), c16(r.x())});
}

void WmfWriter::arc(ArcKind kind, const QRect &r, QPoint start, QPoint end) {
    // `Arc` selects one function, `Pie` another, and any other kind a third. The parameters are
    // written as end point, start point, then the bounding rectangle, each in reverse order.
    const quint16 function = kind == Arc ? 0x0817 : kind == Pie ? 0x081A : 0x0830;
    record(function, {c16(end.y()), c16(end.x()), c16(start.y()), c16(start.x()), c16(r.y() + r.height()),
                      c16(r.x() + r.width()), c16(r.y()), c16(r.x())});
}

void WmfWriter::textOut(QPoint pt, const QString &text) {
    // The text is encoded in the current font's charset and capped at 32766 bytes. If the encoding
    // is empty, nothing is written. An odd length is padded to a whole word before the position.
    const QByteArray bytes = MetafileText::encode(text, font().charset).left(32766);
    if (bytes.isEmpty())
        return;
    QByteArray p;
    put16(p, int(bytes.size()));
    p.append(bytes);
    if (bytes.size() & 1)
        p.append('\0');
    put16(p, c16(pt.y()));
    put16(p, c16(pt.x()));
    record(0x0521, p);  // TEXTOUT
}

QByteArray WmfWriter::data() const {
    const QSize units = frameUnits();
    QByteArray out;
    // Placeable header with its checksum (XOR of the ten words before it).
    QByteArray ph;
    put32(ph, 0x9AC6CDD7);
    put16(ph, 0);
    put16(ph, 0);
    put16(ph, 0);
    put16(ph, c16(units.width()));
    put16(ph, c16(units.height()));
    // Units per inch are 96 per pixel unit, capped at the 16-bit maximum. For example,
    // unitsPerPixel 20 gives 1920.
    put16(ph, qMin(96 * unitsPerPixel(), 65535));
    put32(ph, 0);
    quint16 sum = 0;
    // The ten words are read little-endian from the 20 bytes written so far, and the 16-bit
    // checksum is appended after them.
    for (int i = 0; i < 20; i += 2)
        sum ^= quint16(quint8(ph[i]) | (quint8(ph[i + 1]) << 8));
    put16(ph, sum);
    out.append(ph);

    QByteArray eof;
    put32(eof, 3);
    put16(eof, 0);
    // The size covers the 18-byte (9-word) header, the records and the 6-byte end record. For
    // example, 100 record bytes give (18 + 100 + 6) / 2 = 62 words.
    const quint32 totalWords = quint32((18 + records_.size() + eof.size()) / 2);
    put16(out, 1);       // in memory
    put16(out, 9);       // header words
    put16(out, 0x0300);  // version
    put32(out, totalWords);
    // The object count and largest record size have floors of 1 and 3, so even an empty picture
    // declares sane values.
    put16(out, qMax(objectTableSize(), 1));
    put32(out, qMax<quint32>(maxRecordWords_, 3));
    put16(out, 0);
    out.append(records_);
    out.append(eof);
    return out;
}
