/*
 * Checks Windows metafile (WMF) bytes once in load and replays their records onto a QPainter
 * through a MetafileDc. load reads an optional placeable header, which gives a bounding box and
 * units per inch, and then the standard header. It walks the record chain to find where the
 * records begin (recordsStart_) and where the end record sits (recordsEnd_), and it picks the
 * frame. play and contentBounds both go through playRecords, which cuts out each record's
 * parameter bytes and hands them to playRecord. load must succeed before play, because playback
 * uses recordsStart_, recordsEnd_ and objectCount_ as load leaves them.
 */
#include "WmfPlayer.h"

#include "MetafileDc.h"
#include "MetafileDib.h"
#include "ByteReader.h"
#include "MetafileText.h"

#include <QPainter>
#include <QPicture>

namespace {

// Both looksLikeWmf and load take a first 32-bit value equal to this as the mark of a placeable
// header.
constexpr quint32 kPlaceableKey = 0x9AC6CDD7;
// The standard header is 2+2+2+4+2+6 = 18 bytes: type, header size, version, size in words, object
// count, and six more bytes.
constexpr int kHeaderSize = 18;

// Function codes that playRecord switches on; load itself looks only for META_EOF and
// META_SETWINDOWEXT.
enum : quint16 {
    META_EOF = 0x0000,
    META_SAVEDC = 0x001E,
    META_CREATEPALETTE = 0x00F7,
    META_SETBKMODE = 0x0102,
    META_SETMAPMODE = 0x0103,
    META_SETPOLYFILLMODE = 0x0106,
    META_SETTEXTCHAREXTRA = 0x0108,
    META_RESTOREDC = 0x0127,
    META_SELECTCLIPREGION = 0x012C,
    META_SELECTOBJECT = 0x012D,
    META_SETTEXTALIGN = 0x012E,
    META_DIBCREATEPATTERNBRUSH = 0x0142,
    META_DELETEOBJECT = 0x01F0,
    META_CREATEPATTERNBRUSH = 0x01F9,
    META_SETBKCOLOR = 0x0201,
    META_SETTEXTCOLOR = 0x0209,
    META_SETWINDOWORG = 0x020B,
    META_SETWINDOWEXT = 0x020C,
    META_SETVIEWPORTORG = 0x020D,
    META_SETVIEWPORTEXT = 0x020E,
    META_OFFSETWINDOWORG = 0x020F,
    META_OFFSETVIEWPORTORG = 0x0211,
    META_LINETO = 0x0213,
    META_MOVETO = 0x0214,
    META_OFFSETCLIPRGN = 0x0220,
    META_CREATEPENINDIRECT = 0x02FA,
    META_CREATEFONTINDIRECT = 0x02FB,
    META_CREATEBRUSHINDIRECT = 0x02FC,
    META_POLYGON = 0x0324,
    META_POLYLINE = 0x0325,
    META_SCALEWINDOWEXT = 0x0410,
    META_SCALEVIEWPORTEXT = 0x0412,
    META_EXCLUDECLIPRECT = 0x0415,
    META_INTERSECTCLIPRECT = 0x0416,
    META_ELLIPSE = 0x0418,
    META_RECTANGLE = 0x041B,
    META_SETPIXEL = 0x041F,
    META_TEXTOUT = 0x0521,
    META_POLYPOLYGON = 0x0538,
    META_ROUNDRECT = 0x061C,
    META_PATBLT = 0x061D,
    META_CREATEREGION = 0x06FF,
    META_ARC = 0x0817,
    META_PIE = 0x081A,
    META_CHORD = 0x0830,
    META_DIBBITBLT = 0x0940,
    META_EXTTEXTOUT = 0x0A32,
    META_DIBSTRETCHBLT = 0x0B41,
    META_STRETCHDIB = 0x0F43,
};

// Reads the bytes in the order red, green, blue, and then drops the fourth. Callers check s.ok()
// before they use the result.
QColor readColor(ByteReader &s) {
    const quint8 r = s.u8(), g = s.u8(), b = s.u8();
    s.u8();
    return QColor(r, g, b);
}

// A point written as y then x (most WMF records list parameters backwards).
QPointF readYX(ByteReader &s) {
    const qint16 y = s.i16();
    const qint16 x = s.i16();
    return QPointF(x, y);
}

// A rectangle written as bottom, right, top, left.
QRectF readBRTL(ByteReader &s) {
    // The corners are kept as written, so a rectangle stored right to left keeps a negative width.
    const qint16 b = s.i16(), r = s.i16(), t = s.i16(), l = s.i16();
    return QRectF(QPointF(l, t), QPointF(r, b));
}

// Unlike readYX, this reads x before y, four bytes per point. It returns an empty polygon when n ≤
// 0 or when fewer than n*4 bytes remain, and callers treat that as a reason to skip the record.
QPolygonF readPoints(ByteReader &s, qsizetype n) {
    QPolygonF pts;
    if (n <= 0 || !s.has(n * 4))
        return pts;
    pts.reserve(n);
    for (qsizetype i = 0; i < n; ++i) {
        const qint16 x = s.i16();
        const qint16 y = s.i16();
        pts.append(QPointF(x, y));
    }
    return pts;
}

// The text and per-character advances of a TextOut/ExtTextOut string.
QString readText(ByteReader &s, int length, int charset, bool withDx, QVector<double> *charDx) {
    // The string is padded to an even byte count, so an odd length skips one pad byte: length 5
    // reads 5 bytes and skips 1.
    const QByteArray raw = s.bytes(length);
    s.skip(length & 1);
    // There is one 16-bit advance per byte, read only when all length*2 bytes are present.
    // Otherwise the text decodes without advances and charDx is left as the caller gave it.
    if (withDx && s.ok() && s.has(qsizetype(length) * 2)) {
        QVector<double> byteDx;
        byteDx.reserve(length);
        for (int i = 0; i < length; ++i)
            byteDx.push_back(s.i16());
        return MetafileText::decode(raw, charset, &byteDx, charDx);
    }
    return MetafileText::decode(raw, charset);
}

// The DIB that closes a bitmap record, drawn into dest from the source rectangle.
void drawDibRecord(MetafileDc &dc, ByteReader &s, const QRectF &dest, const QRectF &source) {
    // Everything left in the record after its fixed fields is taken as the bitmap. If an earlier
    // field read failed, nothing is drawn.
    if (!s.ok())
        return;
    const QImage img = MetafileDib::decode(s.bytes(s.remaining()), dc.imagePixelsLeft());
    dc.drawImage(dest, img, source);
}

} // namespace

// Only the first bytes are checked: either the placeable key, or a header of type 1 or 2 with
// header size 9 and version 0x0100 or 0x0300. A second reader starts again at byte 0 because the
// first one has already read four bytes.
bool WmfPlayer::looksLikeWmf(const QByteArray &b) {
    ByteReader s(b);
    const quint32 key = s.u32();
    if (s.ok() && key == kPlaceableKey)
        return true;
    ByteReader h(b);
    const quint16 type = h.u16(), headerSize = h.u16(), version = h.u16();
    return h.ok() && (type == 1 || type == 2) && headerSize == 9 && (version == 0x0100 || version == 0x0300);
}

bool WmfPlayer::load(const QByteArray &bytes) {
    data_ = bytes;
    ByteReader s(data_);
    placeable_ = false;
    QRectF bbox;
    unitsPerInch_ = 96;
    // The placeable header is 4+2+8+2+6 = 22 bytes, so in that case the standard header starts at
    // byte 22.
    if (s.u32() == kPlaceableKey) {
        placeable_ = true;
        s.u16();  // handle, always 0
        const qint16 l = s.i16(), t = s.i16(), r = s.i16(), b = s.i16();
        const quint16 inch = s.u16();
        s.skip(4 + 2);  // reserved, checksum (not checked: many writers get it wrong)
        if (!s.ok())
            return false;
        // normalized() keeps the size positive for a box written backwards: l=100, r=0 gives a
        // width of 100.
        bbox = QRectF(QPointF(l, t), QPointF(r, b)).normalized();
        // A zero value keeps 96, so naturalSize never divides by zero.
        if (inch > 0)
            unitsPerInch_ = inch;
    } else {
        // With no placeable header, the standard header is read from byte 0.
        s.seek(0);
    }
    const qsizetype headerAt = s.pos();
    const quint16 type = s.u16(), headerSize = s.u16(), version = s.u16();
    s.u32();  // size in words; the record chain is checked instead
    objectCount_ = s.u16();
    s.skip(4 + 2);
    if (!s.ok() || (type != 1 && type != 2) || headerSize != 9 || (version != 0x0100 && version != 0x0300))
        return false;
    // The first record therefore sits at byte 18, or at byte 40 when a placeable header comes
    // first.
    recordsStart_ = headerAt + kHeaderSize;

    // Walk the records: each must lie inside the data; the end record closes.
    bool sawEnd = false;
    // A plain metafile's frame is its (first) window.
    bool sawWindowExt = false;
    QSizeF windowExt;
    // Each record starts with a 32-bit size counted in 16-bit words and a 16-bit function. A size
    // under 3 words cannot hold those 6 bytes, and a record that reaches past the data rejects the
    // whole file. For example, 5 words at offset 40 needs bytes 40 to 49.
    while (s.remaining() >= 6) {
        const qsizetype at = s.pos();
        const quint32 words = s.u32();
        const quint16 function = s.u16();
        if (words < 3 || qint64(words) * 2 > qint64(s.size() - at))
            return false;
        if (function == META_EOF) {
            sawEnd = true;
            recordsEnd_ = at;
            break;
        }
        // The reader covers only this record's parameters, so a record too short for the extent
        // leaves params not ok. A zero extent in either direction is not used as the frame.
        if (function == META_SETWINDOWEXT && !sawWindowExt) {
            ByteReader params(data_.constData() + at + 6, qsizetype(words) * 2 - 6);
            const QPointF e = readYX(params);
            windowExt = QSizeF(e.x(), e.y());
            sawWindowExt = params.ok() && e.x() != 0 && e.y() != 0;
        }
        // The reader jumps by the declared size rather than by what was read, so unknown records
        // are skipped whole.
        s.seek(at + qsizetype(words) * 2);
    }
    if (!sawEnd)
        return false;

    // The frame is chosen in this order: the placeable box when it has area; otherwise the first
    // window extent, taken from the origin with abs() so that -200 becomes 200; otherwise the
    // bounds of what the records draw.
    if (placeable_ && bbox.width() > 0 && bbox.height() > 0) {
        frame_ = bbox;
    } else if (sawWindowExt) {
        frame_ = QRectF(QPointF(0, 0), QSizeF(std::abs(windowExt.width()), std::abs(windowExt.height())));
    } else {
        const QRectF b = contentBounds();
        if (b.isEmpty())
            return false;
        // Drawn bounds that lie right of and below the origin are widened to include it: (10,20)
        // with size 50×30 becomes (0,0) to (60,50). Bounds that start at negative coordinates are
        // left unchanged.
        frame_ = b.united(QRectF(QPointF(qMin(0.0, b.left()), qMin(0.0, b.top())), QSizeF(1, 1)));
    }
    return frame_.width() > 0 && frame_.height() > 0;
}

// Converts frame units to 96 per inch: a frame 1440 units wide at 1440 units per inch gives 96.
QSizeF WmfPlayer::naturalSize() const { return frame_.size() * (96.0 / unitsPerInch_); }

// Where a plain metafile in MM_TEXT draws, for its frame: the records played
// onto a recording painter at identity.
QRectF WmfPlayer::contentBounds() const {
    // Window and viewport are the same 2e6 square, so coordinates pass through unscaled, and the
    // QPicture's bounding rectangle gives the drawn extent. load calls this only after
    // recordsStart_ and recordsEnd_ are set.
    QPicture pic;
    {
        QPainter p(&pic);
        const QRectF huge(-1e6, -1e6, 2e6, 2e6);
        MetafileDc dc(p, huge, huge, unitsPerInch_);
        playRecords(dc);
    }
    return QRectF(pic.boundingRect());
}

void WmfPlayer::play(QPainter &painter, const QRectF &target) const {
    if (frame_.isEmpty() || target.isEmpty())
        return;
    MetafileDc dc(painter, frame_, target, unitsPerInch_);
    // The host maps the frame onto the target: window and viewport both start
    // as the frame, so the file's own window maps onto the whole picture.
    if (!frame_.isEmpty())
        dc.startAnisotropic(frame_);
    playRecords(dc);
}

void WmfPlayer::playRecords(MetafileDc &dc) const {
    ByteReader s(data_);
    s.seek(recordsStart_);
    // Playback stops at the end record found by load, when fewer than 6 bytes remain for a record
    // head, or when dc.expired() is true. A record whose parameters run past the data ends
    // playback.
    while (s.pos() < recordsEnd_ && s.remaining() >= 6 && !dc.expired()) {
        const qsizetype at = s.pos();
        const quint32 words = s.u32();
        const quint16 function = s.u16();
        ByteReader params = s.sub(qsizetype(words) * 2 - 6);
        if (!s.ok())
            return;
        // startRecord is called before every record, including records that playRecord ignores.
        dc.startRecord();
        playRecord(dc, function, params);
        s.seek(at + qsizetype(words) * 2);
    }
}

// s holds only this record's parameters. Each case reads the fields in file order and acts only
// when s.ok(), so a short record draws nothing.
void WmfPlayer::playRecord(MetafileDc &dc, quint16 function, ByteReader &s) const {
    switch (function) {
    case META_SAVEDC: dc.saveDc(); break;
    case META_RESTOREDC: dc.restoreDc(s.i16()); break;
    case META_SETBKMODE: dc.setBkMode(s.u16()); break;
    case META_SETMAPMODE: dc.setMapMode(s.u16()); break;
    case META_SETPOLYFILLMODE: dc.setPolyFillMode(s.u16()); break;
    case META_SETTEXTCHAREXTRA: dc.setCharExtra(s.i16()); break;
    case META_SETTEXTALIGN: dc.setTextAlign(s.u16()); break;
    case META_SETBKCOLOR: { const QColor c = readColor(s); if (s.ok()) dc.setBkColor(c); break; }
    case META_SETTEXTCOLOR: { const QColor c = readColor(s); if (s.ok()) dc.setTextColor(c); break; }
    case META_SETWINDOWORG: { const QPointF p = readYX(s); if (s.ok()) dc.setWindowOrg(p); break; }
    case META_SETWINDOWEXT: { const QPointF p = readYX(s); if (s.ok()) dc.setWindowExt(QSizeF(p.x(), p.y())); break; }
    case META_SETVIEWPORTORG: { const QPointF p = readYX(s); if (s.ok()) dc.setViewportOrg(p); break; }
    case META_SETVIEWPORTEXT: { const QPointF p = readYX(s); if (s.ok()) dc.setViewportExt(QSizeF(p.x(), p.y())); break; }
    case META_OFFSETWINDOWORG: { const QPointF p = readYX(s); if (s.ok()) dc.offsetWindowOrg(p); break; }
    case META_OFFSETVIEWPORTORG: { const QPointF p = readYX(s); if (s.ok()) dc.offsetViewportOrg(p); break; }
    case META_SCALEWINDOWEXT:
    case META_SCALEVIEWPORTEXT: {
        // The file stores the y fraction before the x fraction; the dc receives x first.
        const qint16 yDenom = s.i16(), yNum = s.i16(), xDenom = s.i16(), xNum = s.i16();
        if (!s.ok())
            break;
        if (function == META_SCALEWINDOWEXT)
            dc.scaleWindowExt(xNum, xDenom, yNum, yDenom);
        else
            dc.scaleViewportExt(xNum, xDenom, yNum, yDenom);
        break;
    }
    case META_MOVETO: { const QPointF p = readYX(s); if (s.ok()) dc.moveTo(p); break; }
    case META_LINETO: { const QPointF p = readYX(s); if (s.ok()) dc.lineTo(p); break; }
    case META_POLYGON:
    case META_POLYLINE: {
        // The point count is signed, so a negative count gives an empty polygon and the record is
        // skipped.
        const QPolygonF pts = readPoints(s, s.i16());
        if (pts.isEmpty())
            break;
        if (function == META_POLYGON)
            dc.polygon(pts);
        else
            dc.polyline(pts);
        break;
    }
    case META_POLYPOLYGON: {
        // First come n counts of 2 bytes each, then all the points. total is 64-bit, so even 65535
        // counts of 65535 cannot overflow, and checking total*4 up front means every readPoints
        // call finds its bytes.
        const quint16 n = s.u16();
        if (!s.has(qsizetype(n) * 2))
            break;
        QVector<int> counts;
        qint64 total = 0;
        for (int i = 0; i < n; ++i) {
            counts.push_back(s.u16());
            total += counts.back();
        }
        if (!s.has(total * 4))
            break;
        QVector<QPolygonF> polys;
        for (int c : counts)
            polys.push_back(readPoints(s, c));
        dc.polyPolygon(polys);
        break;
    }
    case META_RECTANGLE: { const QRectF r = readBRTL(s); if (s.ok()) dc.rectangle(r); break; }
    case META_ELLIPSE: { const QRectF r = readBRTL(s); if (s.ok()) dc.ellipse(r); break; }
    case META_ROUNDRECT: {
        // The corner height and width come before the rectangle and are swapped into QSizeF(w, h).
        const qint16 h = s.i16(), w = s.i16();
        const QRectF r = readBRTL(s);
        if (s.ok())
            dc.roundRect(r, QSizeF(w, h));
        break;
    }
    case META_ARC:
    case META_PIE:
    case META_CHORD: {
        // The end point comes before the start point, then the bounding rectangle. All three
        // records share one dc call that carries a kind tag.
        const QPointF end = readYX(s), start = readYX(s);
        const QRectF r = readBRTL(s);
        if (!s.ok())
            break;
        const auto kind = function == META_ARC   ? MetafileDc::ArcOnly
                          : function == META_PIE ? MetafileDc::Pie
                                                 : MetafileDc::Chord;
        dc.arc(kind, r, start, end);
        break;
    }
    case META_SETPIXEL: {
        const QColor c = readColor(s);
        const QPointF p = readYX(s);
        if (s.ok())
            dc.setPixel(p, c);
        break;
    }
    case META_TEXTOUT: {
        const qint16 len = s.i16();
        // The record must hold the string, its pad byte and the 4-byte point: len 3 needs 3+1+4 =
        // 8 bytes.
        if (len <= 0 || !s.has(len + (len & 1) + 4))
            break;
        const QString text = readText(s, len, dc.textCharset(), false, nullptr);
        const QPointF p = readYX(s);
        if (s.ok())
            dc.textOut(p, text, {}, 0, QRectF());
        break;
    }
    case META_EXTTEXTOUT: {
        // The order is point, length, options, then a clipping or opaque rectangle only when
        // either bit in 0x0006 is set, and then the string and its advances. Text decodes with the
        // charset of the current font.
        const QPointF p = readYX(s);
        const qint16 len = s.i16();
        const quint16 options = s.u16();
        QRectF rect;
        if (options & 0x0006) {
            const qint16 l = s.i16(), t = s.i16(), r = s.i16(), b = s.i16();
            rect = QRectF(QPointF(l, t), QPointF(r, b));
        }
        if (!s.ok() || len < 0 || !s.has(len))
            break;
        QVector<double> dx;
        const QString text = readText(s, len, dc.textCharset(), true, &dx);
        dc.textOut(p, text, dx, options, rect);
        break;
    }
    case META_SELECTOBJECT: { const quint16 i = s.u16(); if (s.ok()) dc.selectObject(i); break; }
    case META_DELETEOBJECT: { const quint16 i = s.u16(); if (s.ok()) dc.deleteObject(i); break; }
    case META_CREATEPENINDIRECT: {
        MetafileDc::Object o;
        o.kind = MetafileDc::Object::PenObject;
        o.pen.style = s.u16();
        o.pen.width = s.i16();
        // The 16-bit value after the width is read and not used. A negative width is stored as 0.
        s.i16();
        o.pen.color = readColor(s);
        if (o.pen.width < 0)
            o.pen.width = 0;
        if (!s.ok())
            o.kind = MetafileDc::Object::Other;  // the slot is taken all the same
        dc.addObjectLowestFree(o, objectCount_);
        break;
    }
    case META_CREATEBRUSHINDIRECT: {
        MetafileDc::Object o;
        o.kind = MetafileDc::Object::BrushObject;
        o.brush.style = s.u16();
        o.brush.color = readColor(s);
        o.brush.hatch = s.u16();
        if (!s.ok())
            o.kind = MetafileDc::Object::Other;
        dc.addObjectLowestFree(o, objectCount_);
        break;
    }
    case META_CREATEFONTINDIRECT: {
        MetafileDc::Object o;
        o.kind = MetafileDc::Object::FontObject;
        MetafileDc::Font &f = o.font;
        f.height = s.i16();
        f.width = s.i16();
        f.escapement = s.i16();
        s.i16();  // orientation
        f.weight = s.i16();
        f.italic = s.u8();
        f.underline = s.u8();
        f.strikeOut = s.u8();
        f.charset = s.u8();
        s.skip(4);  // precision, clipping, quality, pitch and family
        if (!s.ok()) {
            o.kind = MetafileDc::Object::Other;
        } else {
            // The face name is at most 32 bytes and is cut at the first NUL. Fewer bytes are taken
            // when the record is shorter.
            QByteArray face = s.bytes(qMin<qsizetype>(32, s.remaining()));
            const qsizetype nul = face.indexOf('\0');
            if (nul >= 0)
                face.truncate(nul);
            f.face = MetafileText::decode(face, f.charset);
        }
        dc.addObjectLowestFree(o, objectCount_);
        break;
    }
    case META_DIBCREATEPATTERNBRUSH:
    case META_CREATEPATTERNBRUSH: {
        MetafileDc::Object o;
        o.kind = MetafileDc::Object::BrushObject;
        // Pattern brushes become a brush with style 3; none of the pattern data is read.
        o.brush.style = 3;
        dc.addObjectLowestFree(o, objectCount_);
        break;
    }
    case META_CREATEPALETTE:
    case META_CREATEREGION:
        // Palettes and regions fill a slot with a default Object, as the other creation records
        // do, so later object indices still line up.
        dc.addObjectLowestFree(MetafileDc::Object(), objectCount_);
        break;
    case META_EXCLUDECLIPRECT: { const QRectF r = readBRTL(s); if (s.ok()) dc.excludeClipRect(r); break; }
    case META_INTERSECTCLIPRECT: { const QRectF r = readBRTL(s); if (s.ok()) dc.intersectClipRect(r); break; }
    case META_OFFSETCLIPRGN: { const QPointF p = readYX(s); if (s.ok()) dc.offsetClip(p); break; }
    // Any clip-region selection resets the clip; the region index is not read.
    case META_SELECTCLIPREGION: dc.resetClip(); break;
    case META_PATBLT: {
        // The fields are raster code, height, width, then y and x. Only three raster codes draw:
        // one fills black, one fills white and one fills with the current brush. Any other code is
        // skipped.
        const quint32 rop = s.u32();
        const qint16 h = s.i16(), w = s.i16();
        const QPointF p = readYX(s);
        if (!s.ok())
            break;
        const QRectF r(p, QSizeF(w, h));
        MetafileDc::Brush b;
        if (rop == 0x00000042)
            b.color = Qt::black;
        else if (rop == 0x00FF0062)
            b.color = Qt::white;
        else if (rop == 0x00F00021)
            { dc.fillRectWithBrush(r); break; }
        else
            break;
        dc.fillRect(r, b);
        break;
    }
    case META_STRETCHDIB: {
        // The fields are raster operation, colour usage, source height, width, y and x, then the
        // destination in the same order, then the bitmap. drawDibRecord checks s.ok() before
        // drawing.
        s.u32();  // raster operation
        s.u16();  // colour usage
        const qint16 srcH = s.i16(), srcW = s.i16(), srcY = s.i16(), srcX = s.i16();
        const qint16 dh = s.i16(), dw = s.i16(), dy = s.i16(), dx = s.i16();
        drawDibRecord(dc, s, QRectF(dx, dy, dw, dh), QRectF(srcX, srcY, srcW, srcH));
        break;
    }
    // Laid out like StretchDIB but with no colour-usage field.
    case META_DIBSTRETCHBLT: {
        s.u32();
        const qint16 srcH = s.i16(), srcW = s.i16(), srcY = s.i16(), srcX = s.i16();
        const qint16 dh = s.i16(), dw = s.i16(), dy = s.i16(), dx = s.i16();
        drawDibRecord(dc, s, QRectF(dx, dy, dw, dh), QRectF(srcX, srcY, srcW, srcH));
        break;
    }
    case META_DIBBITBLT: {
        s.u32();
        const qint16 srcY = s.i16(), srcX = s.i16();
        const qint16 dh = s.i16(), dw = s.i16(), dy = s.i16(), dx = s.i16();
        // Only the source origin is stored here, so the source size is the destination size.
        drawDibRecord(dc, s, QRectF(dx, dy, dw, dh), QRectF(srcX, srcY, dw, dh));
        break;
    }
    default: break;  // palettes, escapes, regions and the rest do not draw
    }
}
