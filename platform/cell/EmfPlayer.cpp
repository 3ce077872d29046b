/*
 * Plays an Enhanced Metafile (EMF) onto a QPainter through a MetafileDc, which holds the drawing
 * state and performs the drawing. load checks the header and walks every record once, to confirm
 * each lies within the declared size and that an end record exists. It then works out the frame in
 * device pixels and a natural size at 96 dpi. play walks the records again up to that end. It
 * gives each record its own reader that starts at the record's first byte, so offsets stored in a
 * record are positions in that reader. playRecord decodes one record's fields and calls the
 * matching MetafileDc operation. A record whose fields are short or out of range is skipped, and
 * playing continues with the next record.
 */
#include "EmfPlayer.h"

#include "MetafileDc.h"
#include "MetafileDib.h"
#include "ByteReader.h"
#include "MetafileText.h"

#include <QPainter>
#include <cmath>

namespace {

constexpr quint32 kSignature = 0x464D4520;  // " EMF"
constexpr quint32 kHeaderMin = 88;

enum : quint32 {
    EMR_HEADER = 1, EMR_POLYBEZIER, EMR_POLYGON, EMR_POLYLINE, EMR_POLYBEZIERTO, EMR_POLYLINETO,
    EMR_POLYPOLYLINE, EMR_POLYPOLYGON, EMR_SETWINDOWEXTEX, EMR_SETWINDOWORGEX, EMR_SETVIEWPORTEXTEX,
    EMR_SETVIEWPORTORGEX, EMR_SETBRUSHORGEX, EMR_EOF, EMR_SETPIXELV, EMR_SETMAPPERFLAGS, EMR_SETMAPMODE,
    EMR_SETBKMODE, EMR_SETPOLYFILLMODE, EMR_SETROP2, EMR_SETSTRETCHBLTMODE, EMR_SETTEXTALIGN,
    EMR_SETCOLORADJUSTMENT, EMR_SETTEXTCOLOR, EMR_SETBKCOLOR, EMR_OFFSETCLIPRGN, EMR_MOVETOEX,
    EMR_SETMETARGN, EMR_EXCLUDECLIPRECT, EMR_INTERSECTCLIPRECT, EMR_SCALEVIEWPORTEXTEX,
    EMR_SCALEWINDOWEXTEX, EMR_SAVEDC, EMR_RESTOREDC, EMR_SETWORLDTRANSFORM, EMR_MODIFYWORLDTRANSFORM,
    EMR_SELECTOBJECT, EMR_CREATEPEN, EMR_CREATEBRUSHINDIRECT, EMR_DELETEOBJECT, EMR_ANGLEARC, EMR_ELLIPSE,
    EMR_RECTANGLE, EMR_ROUNDRECT, EMR_ARC, EMR_CHORD, EMR_PIE, EMR_SELECTPALETTE, EMR_CREATEPALETTE,
    EMR_SETPALETTEENTRIES, EMR_RESIZEPALETTE, EMR_REALIZEPALETTE, EMR_EXTFLOODFILL, EMR_LINETO, EMR_ARCTO,
    EMR_POLYDRAW, EMR_SETARCDIRECTION, EMR_SETMITERLIMIT, EMR_BEGINPATH, EMR_ENDPATH, EMR_CLOSEFIGURE,
    EMR_FILLPATH, EMR_STROKEANDFILLPATH, EMR_STROKEPATH, EMR_FLATTENPATH, EMR_WIDENPATH, EMR_SELECTCLIPPATH,
    EMR_ABORTPATH,
    EMR_EXTSELECTCLIPRGN = 75, EMR_BITBLT = 76, EMR_STRETCHBLT = 77, EMR_STRETCHDIBITS = 81,
    EMR_EXTCREATEFONTINDIRECTW = 82, EMR_EXTTEXTOUTA = 83, EMR_EXTTEXTOUTW = 84, EMR_POLYBEZIER16 = 85,
    EMR_POLYGON16 = 86, EMR_POLYLINE16 = 87, EMR_POLYBEZIERTO16 = 88, EMR_POLYLINETO16 = 89,
    EMR_POLYPOLYLINE16 = 90, EMR_POLYPOLYGON16 = 91, EMR_POLYDRAW16 = 92, EMR_CREATEMONOBRUSH = 93,
    EMR_CREATEDIBPATTERNBRUSHPT = 94, EMR_EXTCREATEPEN = 95,
};

// A colour is stored as four bytes, red, green, blue and one unused byte. The fourth is read only
// to advance the reader.
QColor readColor(ByteReader &s) {
    const quint8 r = s.u8(), g = s.u8(), b = s.u8();
    s.u8();
    return QColor(r, g, b);
}

QPointF readPoint(ByteReader &s) {
    const qint32 x = s.i32();
    const qint32 y = s.i32();
    return QPointF(x, y);
}

QRectF readRect(ByteReader &s) {
    const qint32 l = s.i32(), t = s.i32(), r = s.i32(), b = s.i32();
    return QRectF(QPointF(l, t), QPointF(r, b));
}

// Any non-finite element yields the identity transform, so a damaged record cannot put NaN or
// infinity into the painter.
QTransform readXform(ByteReader &s) {
    const float m11 = s.f32(), m12 = s.f32(), m21 = s.f32(), m22 = s.f32(), dx = s.f32(), dy = s.f32();
    for (float v : {m11, m12, m21, m22, dx, dy})
        if (!std::isfinite(v))
            return QTransform();
    return QTransform(m11, m12, m21, m22, dx, dy);
}

// n points of 32-bit (wide) or 16-bit coordinates; empty when they are not all there.
QPolygonF readPoints(ByteReader &s, quint32 n, bool wide) {
    QPolygonF pts;
    // The whole point array is checked before any is read. A count larger than the record's
    // remaining bytes gives an empty result instead of a partial one.
    if (!s.has(qint64(n) * (wide ? 8 : 4)))
        return pts;
    pts.reserve(n);
    for (quint32 i = 0; i < n; ++i) {
        if (wide) {
            pts.append(readPoint(s));
        } else {
            const qint16 x = s.i16();
            const qint16 y = s.i16();
            pts.append(QPointF(x, y));
        }
    }
    return pts;
}

// The bitmap that a record refers to by offsets from its start.
QImage readRecordDib(const ByteReader &record, quint32 offBmi, quint32 cbBmi, quint32 offBits,
                     quint32 cbBits, qint64 maxPixels) {
    // offBmi and offBits are relative to the record start, and each range must end within the
    // record.
    const qint64 size = record.size();
    if (cbBmi == 0 || qint64(offBmi) + cbBmi > size || qint64(offBits) + cbBits > size)
        return QImage();
    // record.pos() counts bytes from the record's first byte, so subtracting it from current()
    // recovers the record base.
    const char *base = record.current() - record.pos();
    // The header and the pixel bits are joined into one packed bitmap for MetafileDib::decode.
    // maxPixels is the pixel budget the device context has left.
    QByteArray dib(base + offBmi, cbBmi);
    dib.append(base + offBits, cbBits);
    return MetafileDib::decode(dib, maxPixels);
}

// PT_CLOSEFIGURE 1, PT_LINETO 2, PT_BEZIERTO 4, PT_MOVETO 6.
void polyDraw(MetafileDc &dc, const QPolygonF &pts, const QByteArray &types) {
    for (qsizetype i = 0; i < pts.size() && i < types.size(); ++i) {
        const quint8 t = quint8(types[i]);
        // Bits 1 and 2 choose the point's kind, and bit 0 separately closes the figure after it.
        switch (t & 6) {
        case 6: dc.moveTo(pts[i]); break;
        case 2: dc.lineTo(pts[i]); break;
        case 4:
            // A bezier segment takes three points. If fewer than three remain, only that point is
            // skipped and the loop moves on.
            if (i + 2 < pts.size()) {
                dc.polyBezier(QPolygonF({pts[i], pts[i + 1], pts[i + 2]}), true);
                i += 2;
            }
            break;
        default: break;
        }
        if (t & 1)
            dc.closeFigure();
    }
}

} // namespace

bool EmfPlayer::looksLikeEmf(const QByteArray &b) {
    ByteReader s(b);
    const quint32 type = s.u32();
    // Skips the record size and the two rectangles, to reach the signature at byte 40.
    s.skip(36);
    const quint32 sig = s.u32();
    return s.ok() && type == EMR_HEADER && sig == kSignature;
}

// The header fields are read in their fixed order. The device size in pixels and in millimetres
// sit at bytes 72 and 80, within the 88-byte minimum header.
bool EmfPlayer::load(const QByteArray &bytes) {
    data_ = bytes;
    ByteReader s(data_);
    const quint32 type = s.u32(), headerSize = s.u32();
    const QRectF bounds = readRect(s);
    const QRectF frame = readRect(s);
    const quint32 sig = s.u32();
    s.u32();  // version
    const quint32 nBytes = s.u32();
    s.skip(4 + 2 + 2 + 4 + 4 + 4);  // records, handles, reserved, description, palette
    const QPointF devicePx = readPoint(s);
    const QPointF deviceMm = readPoint(s);
    // The header must fit in the data, and the declared total size must lie between the header
    // size and the data length. end_ then limits every later walk.
    if (!s.ok() || type != EMR_HEADER || sig != kSignature || headerSize < kHeaderMin ||
        headerSize > quint32(data_.size()) || nBytes < headerSize || nBytes > quint32(data_.size()))
        return false;
    end_ = nBytes;

    // Walk the records: each must lie inside the data; the end record closes.
    s.seek(0);
    bool sawEnd = false;
    // For example, with end_ 100 and a record at 92 whose size is 12, the record would reach byte
    // 104, so load fails.
    while (s.pos() + 8 <= end_) {
        const qsizetype at = s.pos();
        const quint32 t = s.u32(), size = s.u32();
        if (size < 8 || qint64(size) > qint64(end_ - at))
            return false;
        if (t == EMR_EOF) {
            sawEnd = true;
            break;
        }
        s.seek(at + size);
    }
    if (!sawEnd)
        return false;

    // Reference device resolution; 96 dpi when the header has none.
    double pxPerMmX = 96 / 25.4, pxPerMmY = 96 / 25.4;
    // The pixels-per-millimetre ratio of the reference device converts frame units into the
    // coordinates the records use.
    if (devicePx.x() > 0 && devicePx.y() > 0 && deviceMm.x() > 0 && deviceMm.y() > 0) {
        pxPerMmX = devicePx.x() / deviceMm.x();
        pxPerMmY = devicePx.y() / deviceMm.y();
    }
    unitsPerInch_ = pxPerMmX * 25.4;
    const QRectF f = frame.normalized();
    if (f.width() > 0 && f.height() > 0) {
        // A frame written at whole pixels comes back at whole pixels: rounding
        // to 0.01 mm moves an edge by less than 0.025 pixel.
        auto snap = [](double v) { return std::abs(v - std::round(v)) < 0.025 ? std::round(v) : v; };
        // The frame is in hundredths of a millimetre, hence the division by 100 after scaling by
        // pixels per millimetre.
        frame_ = QRectF(QPointF(snap(f.left() * pxPerMmX / 100), snap(f.top() * pxPerMmY / 100)),
                        QPointF(snap(f.right() * pxPerMmX / 100), snap(f.bottom() * pxPerMmY / 100)));
        // 2540 hundredths of a millimetre is one inch, so a frame 2540 units wide is 96 pixels
        // wide.
        naturalSize_ = QSizeF(f.width() * 96 / 2540, f.height() * 96 / 2540);
    } else {
        // When there is no usable frame, the inclusive bounds rectangle is widened by one unit so
        // its right and bottom edges are covered.
        const QRectF b = bounds.normalized().adjusted(0, 0, 1, 1);
        frame_ = b;
        naturalSize_ = b.size() * (96 / unitsPerInch_);
    }
    return frame_.width() > 0 && frame_.height() > 0 && naturalSize_.width() > 0 && naturalSize_.height() > 0;
}

void EmfPlayer::play(QPainter &painter, const QRectF &target) const {
    if (frame_.isEmpty() || target.isEmpty())
        return;
    MetafileDc dc(painter, frame_, target, unitsPerInch_);
    // The reader stops at end_, so data after the declared size is never played. Playing also
    // stops when the device context reports that it has expired.
    ByteReader s(data_.constData(), end_);
    while (s.remaining() >= 8 && !dc.expired()) {
        const qsizetype at = s.pos();
        const quint32 type = s.u32(), size = s.u32();
        // A record that is too small or runs past end_ stops playback rather than being skipped.
        // Its end could not be trusted to find the next record.
        if (size < 8 || !s.has(qsizetype(size) - 8) || type == EMR_EOF)
            return;
        ByteReader record(data_.constData() + at, size);
        record.skip(8);
        dc.startRecord();
        // The record reader holds exactly size bytes and starts after the type and size. Field
        // reads past its end only make ok() false.
        playRecord(dc, type, record, size);
        s.seek(at + size);
    }
}

void EmfPlayer::playRecord(MetafileDc &dc, quint32 type, ByteReader &s, qsizetype recordSize) const {
    switch (type) {
    case EMR_POLYBEZIER: case EMR_POLYGON: case EMR_POLYLINE: case EMR_POLYBEZIERTO: case EMR_POLYLINETO:
    case EMR_POLYBEZIER16: case EMR_POLYGON16: case EMR_POLYLINE16: case EMR_POLYBEZIERTO16:
    case EMR_POLYLINETO16: {
        const bool wide = type < EMR_POLYBEZIER16;
        // 16-bit record types map onto their 32-bit counterparts. For example EMR_POLYLINE16, 87,
        // gives 87 − 85 + 2 = 4, which is EMR_POLYLINE.
        const quint32 kind = wide ? type : type - EMR_POLYBEZIER16 + EMR_POLYBEZIER;
        s.skip(16);
        const quint32 n = s.u32();
        const QPolygonF pts = readPoints(s, n, wide);
        if (!s.ok() || pts.isEmpty())
            break;
        switch (kind) {
        case EMR_POLYBEZIER: dc.polyBezier(pts, false); break;
        case EMR_POLYGON: dc.polygon(pts); break;
        case EMR_POLYLINE: dc.polyline(pts); break;
        case EMR_POLYBEZIERTO: dc.polyBezier(pts, true); break;
        case EMR_POLYLINETO: dc.polylineTo(pts); break;
        default: break;
        }
        break;
    }
    case EMR_POLYPOLYLINE: case EMR_POLYPOLYGON: case EMR_POLYPOLYLINE16: case EMR_POLYPOLYGON16: {
        const bool wide = type == EMR_POLYPOLYLINE || type == EMR_POLYPOLYGON;
        s.skip(16);
        const quint32 nPolys = s.u32(), total = s.u32();
        // The counts and all points are checked against the record together before anything is
        // read. For example, 2 wide polygons with 7 points in all need 8 + 56 = 64 bytes.
        if (!s.ok() || !s.has(qint64(nPolys) * 4 + qint64(total) * (wide ? 8 : 4)))
            break;
        QVector<quint32> counts;
        counts.reserve(nPolys);
        qint64 sum = 0;
        for (quint32 i = 0; i < nPolys; ++i) {
            counts.push_back(s.u32());
            sum += counts.back();
        }
        // The counts must not add up to more than the declared total, so each readPoints call
        // stays within the bytes checked above.
        if (sum > total)
            break;
        QVector<QPolygonF> polys;
        for (quint32 c : counts)
            polys.push_back(readPoints(s, c, wide));
        if (type == EMR_POLYPOLYGON || type == EMR_POLYPOLYGON16)
            dc.polyPolygon(polys);
        else
            dc.polyPolyline(polys);
        break;
    }
    case EMR_POLYDRAW: case EMR_POLYDRAW16: {
        s.skip(16);
        const quint32 n = s.u32();
        // The type bytes follow the points, one per point. polyDraw stops at whichever of the two
        // is shorter.
        const QPolygonF pts = readPoints(s, n, type == EMR_POLYDRAW);
        const QByteArray types = s.bytes(n);
        if (s.ok() && !pts.isEmpty())
            polyDraw(dc, pts, types);
        break;
    }
    case EMR_SETWINDOWEXTEX: { const QPointF p = readPoint(s); if (s.ok()) dc.setWindowExt(QSizeF(p.x(), p.y())); break; }
    case EMR_SETWINDOWORGEX: { const QPointF p = readPoint(s); if (s.ok()) dc.setWindowOrg(p); break; }
    case EMR_SETVIEWPORTEXTEX: { const QPointF p = readPoint(s); if (s.ok()) dc.setViewportExt(QSizeF(p.x(), p.y())); break; }
    case EMR_SETVIEWPORTORGEX: { const QPointF p = readPoint(s); if (s.ok()) dc.setViewportOrg(p); break; }
    case EMR_SCALEVIEWPORTEXTEX:
    case EMR_SCALEWINDOWEXTEX: {
        const qint32 xNum = s.i32(), xDenom = s.i32(), yNum = s.i32(), yDenom = s.i32();
        if (!s.ok())
            break;
        if (type == EMR_SCALEWINDOWEXTEX)
            dc.scaleWindowExt(xNum, xDenom, yNum, yDenom);
        else
            dc.scaleViewportExt(xNum, xDenom, yNum, yDenom);
        break;
    }
    case EMR_SETPIXELV: {
        const QPointF p = readPoint(s);
        const QColor c = readColor(s);
        if (s.ok())
            dc.setPixel(p, c);
        break;
    }
    case EMR_SETMAPMODE: dc.setMapMode(int(s.u32())); break;
    case EMR_SETBKMODE: dc.setBkMode(int(s.u32())); break;
    case EMR_SETPOLYFILLMODE: dc.setPolyFillMode(int(s.u32())); break;
    case EMR_SETTEXTALIGN: dc.setTextAlign(s.u32()); break;
    case EMR_SETTEXTCOLOR: { const QColor c = readColor(s); if (s.ok()) dc.setTextColor(c); break; }
    case EMR_SETBKCOLOR: { const QColor c = readColor(s); if (s.ok()) dc.setBkColor(c); break; }
    case EMR_SETARCDIRECTION: dc.setArcDirection(int(s.u32())); break;
    case EMR_OFFSETCLIPRGN: { const QPointF p = readPoint(s); if (s.ok()) dc.offsetClip(p); break; }
    case EMR_EXCLUDECLIPRECT: { const QRectF r = readRect(s); if (s.ok()) dc.excludeClipRect(r); break; }
    case EMR_INTERSECTCLIPRECT: { const QRectF r = readRect(s); if (s.ok()) dc.intersectClipRect(r); break; }
    case EMR_EXTSELECTCLIPRGN: {
        const quint32 cb = s.u32(), mode = s.u32();
        if (!s.ok())
            break;
        // Without region data, mode 5 resets the clip. Any other mode leaves the clip as it is.
        if (cb == 0) {
            if (mode == 5)
                dc.resetClip();
            break;
        }
        // The region data has its own header: its size and type, the rectangle count, its byte
        // size and its bounds. The rectangles follow.
        ByteReader rgn = s.sub(cb);
        rgn.skip(8);
        const quint32 count = rgn.u32();
        rgn.skip(4 + 16);
        if (!rgn.ok() || !rgn.has(qint64(count) * 16))
            break;
        QRegion region;
        QVector<QRect> rects;
        rects.reserve(count);
        for (quint32 i = 0; i < count; ++i) {
            // Bounded to a range whose widths still fit in int.
            const auto coord = [&rgn] { return qBound(-(1 << 29), rgn.i32(), 1 << 29); };
            const qint32 l = coord(), t = coord(), r = coord(), b = coord();
            // Rectangles from the file exclude their right and bottom edges, and QRect includes
            // them, hence the −1. Empty or inverted rectangles are dropped.
            if (r > l && b > t)
                rects.push_back(QRect(QPoint(l, t), QPoint(r - 1, b - 1)));
        }
        region.setRects(rects.constData(), int(rects.size()));
        dc.combineClipRegion(region, mode);
        break;
    }
    case EMR_MOVETOEX: { const QPointF p = readPoint(s); if (s.ok()) dc.moveTo(p); break; }
    case EMR_LINETO: { const QPointF p = readPoint(s); if (s.ok()) dc.lineTo(p); break; }
    case EMR_SAVEDC: dc.saveDc(); break;
    case EMR_RESTOREDC: dc.restoreDc(s.i32()); break;
    case EMR_SETWORLDTRANSFORM: { const QTransform t = readXform(s); if (s.ok()) dc.setWorldTransform(t); break; }
    case EMR_MODIFYWORLDTRANSFORM: {
        const QTransform t = readXform(s);
        const quint32 mode = s.u32();
        if (s.ok())
            dc.modifyWorldTransform(t, mode);
        break;
    }
    case EMR_SELECTOBJECT: {
        const quint32 ih = s.u32();
        if (!s.ok())
            break;
        // The high bit marks a stock object, and the low 31 bits are its index.
        if (ih & 0x80000000u)
            dc.selectStockObject(ih & 0x7FFFFFFFu);
        else
            dc.selectObject(ih);
        break;
    }
    case EMR_DELETEOBJECT: { const quint32 ih = s.u32(); if (s.ok()) dc.deleteObject(ih); break; }
    case EMR_CREATEPEN: {
        const quint32 ih = s.u32();
        MetafileDc::Object o;
        o.kind = MetafileDc::Object::PenObject;
        o.pen.style = s.u32();
        // The pen width is stored as a point. Only its x part is used, and a negative width
        // becomes 0. The y part is read only to move past it.
        o.pen.width = qMax(0, s.i32());
        s.i32();
        o.pen.color = readColor(s);
        if (s.ok())
            dc.putObject(ih, o);
        break;
    }
    case EMR_EXTCREATEPEN: {
        const quint32 ih = s.u32();
        s.skip(16);  // pattern bitmap offsets
        MetafileDc::Object o;
        o.kind = MetafileDc::Object::PenObject;
        const quint32 style = s.u32();
        const quint32 width = s.u32();
        s.u32();  // brush style
        o.pen.color = readColor(s);
        // Only the low 16 bits of the style go to the pen's style. Bits 16 to 19 decide whether
        // the width is used; it is capped at 1 << 24.
        o.pen.style = style & 0xFFFF;
        // A cosmetic pen is one pixel wide whatever its width says.
        o.pen.width = (style & 0xF0000) ? double(qMin<quint32>(width, 1u << 24)) : 0.0;
        if (s.ok())
            dc.putObject(ih, o);
        break;
    }
    case EMR_CREATEBRUSHINDIRECT: {
        const quint32 ih = s.u32();
        MetafileDc::Object o;
        o.kind = MetafileDc::Object::BrushObject;
        o.brush.style = s.u32();
        o.brush.color = readColor(s);
        o.brush.hatch = s.u32();
        if (s.ok())
            dc.putObject(ih, o);
        break;
    }
    case EMR_CREATEMONOBRUSH:
    case EMR_CREATEDIBPATTERNBRUSHPT: {
        const quint32 ih = s.u32();
        MetafileDc::Object o;
        o.kind = MetafileDc::Object::BrushObject;
        // Pattern brushes get style 3 and no bitmap; the pattern itself is not read.
        o.brush.style = 3;
        if (s.ok())
            dc.putObject(ih, o);
        break;
    }
    // A palette is not kept. A default object is stored under its handle.
    case EMR_CREATEPALETTE: { const quint32 ih = s.u32(); if (s.ok()) dc.putObject(ih, MetafileDc::Object()); break; }
    case EMR_EXTCREATEFONTINDIRECTW: {
        const quint32 ih = s.u32();
        MetafileDc::Object o;
        o.kind = MetafileDc::Object::FontObject;
        MetafileDc::Font &f = o.font;
        f.height = s.i32();
        f.width = s.i32();
        f.escapement = s.i32();
        s.i32();  // orientation
        f.weight = s.i32();
        f.italic = s.u8();
        f.underline = s.u8();
        f.strikeOut = s.u8();
        f.charset = s.u8();
        s.skip(4);
        QString face;
        // The face name is read as up to 32 UTF-16 units and ends at the first zero unit or at the
        // end of the record.
        for (int i = 0; i < 32 && s.has(2); ++i) {
            const quint16 c = s.u16();
            if (c == 0)
                break;
            face.append(QChar(c));
        }
        f.face = face;
        if (s.ok())
            dc.putObject(ih, o);
        break;
    }
    case EMR_ANGLEARC: {
        const QPointF c = readPoint(s);
        const quint32 r = s.u32();
        const float a = s.f32(), sweep = s.f32();
        if (s.ok())
            dc.angleArc(c, r, a, sweep);
        break;
    }
    case EMR_ELLIPSE: { const QRectF r = readRect(s); if (s.ok()) dc.ellipse(r); break; }
    case EMR_RECTANGLE: { const QRectF r = readRect(s); if (s.ok()) dc.rectangle(r); break; }
    case EMR_ROUNDRECT: {
        const QRectF r = readRect(s);
        const QPointF c = readPoint(s);
        if (s.ok())
            dc.roundRect(r, QSizeF(c.x(), c.y()));
        break;
    }
    case EMR_ARC: case EMR_CHORD: case EMR_PIE: case EMR_ARCTO: {
        const QRectF r = readRect(s);
        const QPointF a = readPoint(s), b = readPoint(s);
        if (!s.ok())
            break;
        const auto kind = type == EMR_ARC     ? MetafileDc::ArcOnly
                          : type == EMR_CHORD ? MetafileDc::Chord
                          : type == EMR_PIE   ? MetafileDc::Pie
                                              : MetafileDc::ArcTo;
        dc.arc(kind, r, a, b);
        break;
    }
    case EMR_BEGINPATH: dc.beginPath(); break;
    case EMR_ENDPATH: dc.endPath(); break;
    case EMR_CLOSEFIGURE: dc.closeFigure(); break;
    case EMR_FILLPATH: dc.fillPath(); break;
    case EMR_STROKEANDFILLPATH: dc.strokeAndFillPath(); break;
    case EMR_STROKEPATH: dc.strokePath(); break;
    case EMR_ABORTPATH: dc.abortPath(); break;
    case EMR_SELECTCLIPPATH: dc.selectClipPath(s.u32()); break;
    case EMR_EXTTEXTOUTA:
    case EMR_EXTTEXTOUTW: {
        s.skip(16 + 4 + 8);  // bounds, graphics mode, scales
        const QPointF ref = readPoint(s);
        const quint32 nChars = s.u32(), offString = s.u32(), options = s.u32();
        const QRectF rect = readRect(s);
        const quint32 offDx = s.u32();
        if (!s.ok())
            break;
        const bool wide = type == EMR_EXTTEXTOUTW;
        // The string must lie inside the record, counted in bytes: one per character for the A
        // record, two for the W record.
        const qint64 bytes = qint64(nChars) * (wide ? 2 : 1);
        if (qint64(offString) + bytes > recordSize)
            break;
        // Advances: one per byte (A) or per UTF-16 unit (W); pairs with ETO_PDY.
        QVector<double> unitDx;
        const int step = (options & 0x2000) ? 8 : 4;
        // Advances are used only when the whole array fits in the record. Each entry takes 4
        // bytes, or 8 when bit 0x2000 is set; then only its first 4 bytes are read.
        if (offDx > 0 && qint64(offDx) + qint64(nChars) * step <= recordSize) {
            ByteReader d = s;
            d.seek(offDx);
            unitDx.reserve(nChars);
            for (quint32 i = 0; i < nChars; ++i) {
                unitDx.push_back(d.i32());
                d.skip(step - 4);
            }
        }
        ByteReader str = s;
        str.seek(offString);
        QString text;
        QVector<double> dx;
        if (wide) {
            text.reserve(nChars);
            for (quint32 i = 0; i < nChars; ++i)
                text.append(QChar(str.u16()));
            for (qsizetype i = 0; i < unitDx.size() && i < text.size(); ++i) {
                // A surrogate pair is one character, so its two advances are summed. For example,
                // advances 5, 4 and 4 for a letter followed by a pair give 5 and 8.
                if (text[i].isHighSurrogate() && i + 1 < text.size() && i + 1 < unitDx.size()) {
                    dx.push_back(unitDx[i] + unitDx[i + 1]);
                    ++i;
                } else {
                    dx.push_back(unitDx[i]);
                }
            }
        } else {
            // Byte text is decoded with the selected font's charset. The per-byte advances are
            // mapped onto the decoded characters.
            const QByteArray raw = str.bytes(nChars);
            text = unitDx.isEmpty() ? MetafileText::decode(raw, dc.textCharset())
                                    : MetafileText::decode(raw, dc.textCharset(), &unitDx, &dx);
        }
        dc.textOut(ref, text, dx, options, rect);
        break;
    }
    case EMR_BITBLT:
    case EMR_STRETCHBLT: {
        s.skip(16);
        const qint32 x = s.i32(), y = s.i32(), cx = s.i32(), cy = s.i32();
        const quint32 rop = s.u32();
        const qint32 xs = s.i32(), ys = s.i32();
        s.skip(24 + 4 + 4);  // source transform, background colour, usage
        const quint32 offBmi = s.u32(), cbBmi = s.u32(), offBits = s.u32(), cbBits = s.u32();
        // A plain BitBlt copies a source of the same size as its destination; only StretchBlt
        // stores a separate source size.
        qint32 cxs = cx, cys = cy;
        if (type == EMR_STRETCHBLT) {
            cxs = s.i32();
            cys = s.i32();
        }
        if (!s.ok())
            break;
        const QRectF dest(x, y, cx, cy);
        // With no bitmap, only the raster operation matters. One value fills with the current
        // brush, 0x42 fills black, 0x00FF0062 fills white, and others draw nothing.
        if (cbBmi == 0) {
            if (rop == 0x00F00021)
                dc.fillRectWithBrush(dest);
            else if (rop == 0x00000042 || rop == 0x00FF0062) {
                MetafileDc::Brush b;
                b.color = rop == 0x42 ? Qt::black : Qt::white;
                dc.fillRect(dest, b);
            }
            break;
        }
        // The bitmap offsets are relative to the record start, so the record's own reader is
        // passed to readRecordDib.
        dc.drawImage(dest, readRecordDib(s, offBmi, cbBmi, offBits, cbBits, dc.imagePixelsLeft()), QRectF(xs, ys, cxs, cys));
        break;
    }
    case EMR_STRETCHDIBITS: {
        s.skip(16);
        const qint32 x = s.i32(), y = s.i32(), xs = s.i32(), ys = s.i32(), cxs = s.i32(), cys = s.i32();
        const quint32 offBmi = s.u32(), cbBmi = s.u32(), offBits = s.u32(), cbBits = s.u32();
        s.u32();  // usage
        s.u32();  // raster operation
        // The destination size comes after the source fields in this record, so it is read last.
        const qint32 cx = s.i32(), cy = s.i32();
        if (!s.ok())
            break;
        dc.drawImage(QRectF(x, y, cx, cy), readRecordDib(s, offBmi, cbBmi, offBits, cbBits, dc.imagePixelsLeft()),
                     QRectF(xs, ys, cxs, cys));
        break;
    }
    default: break;  // palettes, comments, colour management and the rest do not draw
    }
}
