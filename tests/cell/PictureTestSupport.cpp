#include "PictureTestSupport.h"

#include "CellPicture.h"

#include <QBuffer>
#include <QImageWriter>
#include <QPainter>
#include <QVector>

#include <bit>
#include <cmath>

namespace PictureTestSupport {

QColor quadrantColor(int q) {
    static const QColor colours[4] = {QColor(220, 30, 30), QColor(30, 200, 30), QColor(30, 30, 220),
                                      QColor(240, 220, 20)};
    // Any int is masked into 0 to 3, so quadrant indexes wrap; for example, -1 & 3 gives 3, which
    // is yellow.
    return colours[q & 3];
}

QImage quadrants(QSize size) {
    QImage img(size, QImage::Format_RGB32);
    // The halves split at width / 2 and height / 2, so with an odd size the right or bottom half
    // is one pixel larger. Each pixel's index is its column half plus twice its row half: for 40 x
    // 24, pixel (25, 15) gets 1 + 2 = 3.
    const int hw = size.width() / 2, hh = size.height() / 2;
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x)
            img.setPixelColor(x, y, quadrantColor((x >= hw ? 1 : 0) + (y >= hh ? 2 : 0)));
    return img;
}

QByteArray encodeWithQt(const QImage &image, const char *format, int quality) {
    QByteArray out;
    QBuffer buf(&out);
    buf.open(QIODevice::WriteOnly);
    QImageWriter w(&buf, format);
    // A negative quality leaves the writer's own default in place.
    if (quality >= 0)
        w.setQuality(quality);
    w.write(image);
    return out;
}

QByteArray encodeGif(const QImage &image) {
    QVector<QRgb> palette;
    QVector<int> indexes;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            // Alpha is forced to opaque so colours differing only in alpha share one palette
            // entry. The palette is fixed at 256 entries below, so the image may hold at most 256
            // distinct colours.
            const QRgb c = image.pixel(x, y) | 0xFF000000u;
            qsizetype i = palette.indexOf(c);
            if (i < 0) {
                palette.push_back(c);
                i = palette.size() - 1;
            }
            indexes.push_back(int(i));
        }
    // The table is padded to the 256 entries declared in the screen descriptor.
    while (palette.size() < 256)
        palette.push_back(0xFF000000u);
    QByteArray out("GIF89a");
    put16(out, image.width());
    put16(out, image.height());
    out.append(char(0xF7));  // global table of 256 colours
    out.append('\0');
    out.append('\0');
    for (QRgb c : palette) {
        out.append(char(qRed(c)));
        out.append(char(qGreen(c)));
        out.append(char(qBlue(c)));
    }
    // The image descriptor covers the whole screen from (0, 0), and its zero flags byte means no
    // local table and no interlace.
    out.append(',');
    put16(out, 0);
    put16(out, 0);
    put16(out, image.width());
    put16(out, image.height());
    out.append('\0');
    out.append(char(8));  // LZW minimum code size
    // Nine-bit codes; a clear code before the table would grow to ten bits.
    QByteArray bits;
    quint32 acc = 0;
    int nbits = 0;
    // Codes are packed least significant bit first. Every code adds 9 bits and whole bytes are
    // flushed at once, so fewer than 8 bits stay pending between calls.
    auto putCode = [&](int code) {
        acc |= quint32(code) << nbits;
        nbits += 9;
        while (nbits >= 8) {
            bits.append(char(acc & 0xFF));
            acc >>= 8;
            nbits -= 8;
        }
    };
    // 256 is the clear code and 257 the end code, so table entries start at 258.
    putCode(256);
    int sinceClear = 0;
    for (int i : indexes) {
        // After a clear, each code but the first adds a decoder table entry. After 250 codes the
        // next entry is 258 + 249 = 507, still below 512, so every code stays 9 bits wide.
        if (sinceClear == 250) {
            putCode(256);
            sinceClear = 0;
        }
        putCode(i);
        ++sinceClear;
    }
    putCode(257);
    // The last partial byte is flushed; its unused high bits are zero.
    if (nbits > 0)
        bits.append(char(acc & 0xFF));
    // The data is split into sub-blocks of at most 255 bytes, each preceded by its length. The
    // zero byte after them ends the data, and ';' ends the file.
    for (qsizetype i = 0; i < bits.size(); i += 255) {
        const QByteArray block = bits.mid(i, 255);
        out.append(char(block.size()));
        out.append(block);
    }
    out.append('\0');
    out.append(';');
    return out;
}

QImage render(const CellPicture &picture, QSize size, bool antialias) {
    // The white background lets inkBounds treat any non-white pixel as drawn. Antialiasing is off
    // by default, so edges stay on whole pixels.
    QImage img(size, QImage::Format_RGB32);
    img.fill(Qt::white);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing, antialias);
    p.setRenderHint(QPainter::TextAntialiasing, antialias);
    picture.draw(p, QRectF(QPointF(0, 0), QSizeF(size)));
    return img;
}

double differingFraction(const QImage &a, const QImage &b, int threshold) {
    // A size mismatch, or a null first image, counts as every pixel differing.
    if (a.size() != b.size() || a.isNull())
        return 1.0;
    qint64 differing = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            // A pixel counts once if any channel differs by more than the threshold. For example,
            // 384 such pixels in an 80 x 48 image give 384 / 3840 = 0.1.
            if (std::abs(qRed(p) - qRed(q)) > threshold || std::abs(qGreen(p) - qGreen(q)) > threshold ||
                std::abs(qBlue(p) - qBlue(q)) > threshold)
                ++differing;
        }
    return double(differing) / (double(a.width()) * a.height());
}

bool near(QColor c, QColor e, int tol) {
    // The bound is inclusive, and alpha is not compared.
    return std::abs(c.red() - e.red()) <= tol && std::abs(c.green() - e.green()) <= tol &&
           std::abs(c.blue() - e.blue()) <= tol;
}

QRect inkBounds(const QImage &image) {
    QRect r;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if ((image.pixel(x, y) & 0xFFFFFF) != 0xFFFFFF)
                r |= QRect(x, y, 1, 1);
    return r;
}

// The first 14 bytes of a BMP file are its file header.
QByteArray dibOf(const QImage &img) { return encodeWithQt(img, "bmp").mid(14); }

int lo(quint32 v) { return int(v & 0xFFFF); }
int hi(quint32 v) { return int(v >> 16); }
quint32 ref(QColor c) { return quint32(c.red()) | (quint32(c.green()) << 8) | (quint32(c.blue()) << 16); }

// Only the low 16 bits are kept, so a negative word is written in two's complement; for example,
// -1 becomes FF FF.
void put16(QByteArray &b, int v) {
    b.append(char(v & 0xFF));
    b.append(char((v >> 8) & 0xFF));
}

void put32(QByteArray &b, quint32 v) {
    for (int i = 0; i < 4; ++i)
        b.append(char((v >> (8 * i)) & 0xFF));
}

// Each value is written as one 16-bit word, in the order given.
WmfBuilder &WmfBuilder::rec(quint16 function, std::initializer_list<int> words) {
    QByteArray p;
    for (int w : words)
        put16(p, w);
    return recBytes(function, p);
}

WmfBuilder &WmfBuilder::recBytes(quint16 function, const QByteArray &params) {
    QByteArray p = params;
    // Parameters are padded to whole words. The size field counts words: 3 for the size dword and
    // function word, plus the parameters. A SELECTOBJECT with one word is therefore 4 words long.
    if (p.size() & 1)
        p.append('\0');
    put32(records_, quint32(3 + p.size() / 2));
    put16(records_, function);
    records_.append(p);
    return *this;
}

QByteArray WmfBuilder::plain(int objects) const {
    QByteArray out;
    put16(out, 1);
    put16(out, 9);
    put16(out, 0x0300);
    // The file size is in words: the 18-byte header, the records, and the 6-byte end record
    // written below.
    put32(out, quint32((18 + records_.size() + 6) / 2));
    put16(out, objects);
    put32(out, 100);
    put16(out, 0);
    out.append(records_);
    // The end record is 3 words long with function 0.
    put32(out, 3);
    put16(out, 0);
    return out;
}

QByteArray WmfBuilder::placeable(QRect bbox, int inch, int objects) const {
    QByteArray out;
    put32(out, 0x9AC6CDD7);
    put16(out, 0);
    // The box is written as left, top, right, bottom, with right = left + width. For QRect(0, 0,
    // 1200, 900) that gives 1200, not QRect::right()'s 1199.
    put16(out, bbox.left());
    put16(out, bbox.top());
    put16(out, bbox.left() + bbox.width());
    put16(out, bbox.top() + bbox.height());
    // This is units per inch: 96 with a 1200 x 900 box describes 12.5 x 9.375 inches.
    put16(out, inch);
    put32(out, 0);
    put16(out, 0);
    return out + plain(objects);
}

EmfBuilder &EmfBuilder::rec(quint32 type, std::initializer_list<qint32> values) {
    QByteArray p;
    for (qint32 v : values)
        put32(p, quint32(v));
    return recBytes(type, p);
}

EmfBuilder &EmfBuilder::recBytes(quint32 type, const QByteArray &params) {
    QByteArray p = params;
    // Parameters are padded to a multiple of 4 bytes. The size field includes the 8-byte type and
    // size header.
    while (p.size() % 4)
        p.append('\0');
    put32(records_, type);
    put32(records_, quint32(8 + p.size()));
    records_.append(p);
    ++count_;
    return *this;
}

QByteArray EmfBuilder::build(QRect frame, QSize devicePx, QSize deviceMm) const {
    QByteArray eof;
    // This is the end-of-file record: 20 bytes long, with no palette entries.
    put32(eof, 14);
    put32(eof, 20);
    put32(eof, 0);
    put32(eof, 16);
    put32(eof, 20);
    QByteArray h;
    put32(h, 1);
    put32(h, 88);
    // The bounds are in device units; the frame, in 0.01 mm, follows as left, top, right, bottom.
    for (int v : {0, 0, 100, 100})
        put32(h, quint32(v));
    for (int v : {frame.left(), frame.top(), frame.left() + frame.width(), frame.top() + frame.height()})
        put32(h, quint32(v));
    put32(h, 0x464D4520);
    put32(h, 0x10000);
    put32(h, quint32(88 + records_.size() + eof.size()));
    // The count adds 2 for the header and end records.
    put32(h, count_ + 2);
    put16(h, 16);
    put16(h, 0);
    put32(h, 0);
    put32(h, 0);
    put32(h, 0);
    // The defaults are 1920 px over 508 mm, which is 20 inches, so 96 dpi. A frame of 31750 x
    // 23813 (0.01 mm) is therefore 12.5 x 9.375 inches, or 1200 x 900 reference pixels.
    put32(h, quint32(devicePx.width()));
    put32(h, quint32(devicePx.height()));
    put32(h, quint32(deviceMm.width()));
    put32(h, quint32(deviceMm.height()));
    return h + records_ + eof;
}

namespace {

QByteArray onePixelDib(bool halfTransparent) {
    QImage pixel(1, 1, halfTransparent ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    // The pixel is blue, at half alpha when asked, which only the EMF turned bitmap uses.
    pixel.fill(halfTransparent ? QColor(0, 0, 255, 128) : QColor(0, 0, 255));
    return dibOf(pixel);
}

} // namespace

// This spreads records by multiplying and wrapping each axis: i = 25 lands at (925, 1325 % 900) =
// (925, 425).
QPoint spreadSpot(int i) { return QPoint((i * 37) % 1200, (i * 53) % 900); }

QByteArray busyWmf(BusyRecord kind, int count) {
    const QColor red(255, 0, 0);
    WmfBuilder b;
    const QByteArray dib = onePixelDib(false);
    // Created objects take index 0, which the SELECTOBJECT below selects. Only the hatched and
    // dotted kinds create one, yet the select record is written for every kind.
    if (kind == BusyRecord::HatchedPatBlt)
        b.rec(0x02FC, {2, lo(ref(red)), hi(ref(red)), 5});            // hatched brush, diagonal cross
    if (kind == BusyRecord::DottedEllipse)
        b.rec(0x02FA, {2, 400, 0, lo(ref(red)), hi(ref(red))});       // PS_DOT pen
    b.rec(0x012D, {0});  // SELECTOBJECT
    for (int i = 0; i < count; ++i) {
        const QPoint at = spreadSpot(i);
        switch (kind) {
        case BusyRecord::StretchedBitmap: {
            QByteArray params;
            put32(params, 0x00CC0020);  // SRCCOPY
            put16(params, 0);
            // This stretches a 1 x 1 source over 1200 x 900, the whole placeable box.
            for (int v : {1, 1, 0, 0, 900, 1200, 0, 0})  // source h, w, y, x; destination h, w, y, x
                put16(params, v);
            b.recBytes(0x0F43, params + dib);
            break;
        }
        // The raster operation goes as low word then high word, then height, width, y and x, in
        // the same reversed order as the other records here.
        case BusyRecord::HatchedPatBlt: b.rec(0x061D, {lo(0x00F00021), hi(0x00F00021), 900, 1200, 0, 0}); break;
        case BusyRecord::Pixel: b.rec(0x041F, {lo(ref(red)), hi(ref(red)), at.y(), at.x()}); break;
        case BusyRecord::DottedEllipse: b.rec(0x0418, {at.y() + 8, at.x() + 8, at.y(), at.x()}); break;
        case BusyRecord::OpaqueTextBox: b.rec(0x0A32, {0, 0, 0, 2, 0, 0, 1200, 900}); break;  // ETO_OPAQUE
        case BusyRecord::ClipSliver: {  // EXCLUDECLIPRECT, a step down from the last
            const int x = i % 3000;
            // The parameters are bottom 30000, right x + 1, top x, left x: a one-unit column. Each
            // next i moves it one step right and down, and i % 3000 repeats the run after 3000
            // records.
            b.rec(0x0415, {30000, x + 1, x, x});
            break;
        }
        case BusyRecord::TurnedBitmap:
        // A WMF of these kinds holds only the select record.
        case BusyRecord::SavedPath: break;
        }
    }
    return b.placeable(QRect(0, 0, 1200, 900), 96);
}

QByteArray busyEmf(BusyRecord kind, int count) {
    const QColor red(255, 0, 0);
    EmfBuilder e;
    if (kind == BusyRecord::HatchedPatBlt)
        e.rec(39, {1, 2, qint32(ref(red)), 5});
    if (kind == BusyRecord::DottedEllipse)
        e.rec(38, {1, 2, 400, 0, qint32(ref(red))});
    // Handle 1 refers to the brush or pen created just above.
    e.rec(37, {1});
    const bool turned = kind == BusyRecord::TurnedBitmap;
    if (turned) {  // SETWORLDTRANSFORM: turned by half a radian about the picture's centre
        const float c = float(std::cos(0.5)), s = float(std::sin(0.5));
        // The matrix maps (0, 0) to (600, 450), the centre of 1200 x 900. Drawing laid around the
        // origin is therefore turned about that centre.
        e.rec(35, {std::bit_cast<qint32>(c), std::bit_cast<qint32>(s), std::bit_cast<qint32>(-s),
                   std::bit_cast<qint32>(c), std::bit_cast<qint32>(600.0f), std::bit_cast<qint32>(450.0f)});
    }
    if (kind == BusyRecord::SavedPath) {
        e.rec(59, {});  // BEGINPATH
        QByteArray params;
        for (int v : {0, 0, 1199, 899, count})
            put32(params, quint32(v));
        for (int i = 0; i < count; ++i) {
            put32(params, quint32(spreadSpot(i).x()));
            put32(params, quint32(spreadSpot(i).y()));
        }
        e.recBytes(6, params);  // POLYLINETO
        // Each pair saves a state while the path from BEGINPATH is still open, 4096 times over.
        for (int i = 0; i < 4096; ++i) {
            e.rec(33, {});               // SAVEDC
            e.rec(54, {spreadSpot(i).x(), 5});  // LINETO
        }
        return e.build(QRect(0, 0, 31750, 23813));
    }
    const QByteArray dib = onePixelDib(turned);
    for (int i = 0; i < count; ++i) {
        const QPoint at = spreadSpot(i);
        switch (kind) {
        case BusyRecord::StretchedBitmap:
        case BusyRecord::TurnedBitmap: {
            QByteArray params;
            // A turned bitmap covers -900 to 900 on both axes around the origin. The picture's
            // half-diagonal, 750 (half of 1500), fits inside it, so after turning it still covers
            // the whole picture.
            const int x = turned ? -900 : 0, y = turned ? -900 : 0, w = turned ? 1800 : 1200, h = turned ? 1800 : 900;
            for (int v : {0, 0, 1199, 899, x, y, 0, 0, 1, 1})  // bounds; destination x, y; source x, y, w, h
                put32(params, quint32(v));
            // The bitmap info header and the bits follow the 72 parameter bytes and the 8-byte
            // record header, so the info header sits at offset 80. The bits follow at 80 + 40,
            // assuming the DIB's header takes its first 40 bytes.
            const quint32 cbBmi = 40;
            for (quint32 v : {80u, cbBmi, 80u + cbBmi, quint32(dib.size()) - cbBmi, 0u, 0x00CC0020u, quint32(w),
                              quint32(h)})
                put32(params, v);
            e.recBytes(81, params + dib);  // EMR_STRETCHDIBITS
            break;
        }
        case BusyRecord::HatchedPatBlt:  // EMR_BITBLT of no bitmap, PATCOPY
            // The zeros fill the source fields of the record, since the pattern needs no bitmap.
            e.rec(76, {0, 0, 1199, 899, 0, 0, 1200, 900, 0x00F00021, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
            break;
        case BusyRecord::Pixel: e.rec(15, {at.x(), at.y(), qint32(ref(red))}); break;  // EMR_SETPIXELV
        case BusyRecord::DottedEllipse: e.rec(42, {at.x(), at.y(), at.x() + 8, at.y() + 8}); break;
        case BusyRecord::OpaqueTextBox:  // EMR_EXTTEXTOUTW of no characters, ETO_OPAQUE
            // Graphics mode 1 comes first, and zero scales. The text entry has no characters, a
            // string offset of 76, options 2, and an opaque box over the whole picture.
            e.rec(84, {0, 0, 1199, 899, 1, 0, 0, 0, 0, 0, 76, 2, 0, 0, 1200, 900, 0});
            break;
        case BusyRecord::ClipSliver: {  // EXCLUDECLIPRECT, a step down from the last
            const int x = i % 3000;
            // The EMF order is left, top, right, bottom, with the bottom at 2^30.
            e.rec(29, {x, x, x + 1, 1 << 30});
            break;
        }
        case BusyRecord::SavedPath: break;
        }
    }
    return e.build(QRect(0, 0, 31750, 23813));
}

QByteArray emfLogfont(int height, const QString &face, int charset) {
    QByteArray f;
    // Height, width, escapement, orientation and weight 400; then the three style bytes, the
    // charset, and four zero precision and pitch bytes.
    for (int v : {height, 0, 0, 0, 400})
        put32(f, quint32(v));
    f.append(char(0)).append(char(0)).append(char(0)).append(char(charset));
    f.append(QByteArray(4, '\0'));
    for (int i = 0; i < 32; ++i)
        put16(f, i < face.size() ? face[i].unicode() : 0);
    return f;
}

QByteArray extTextOutW(QPoint at, const QString &text) {
    QByteArray p;
    for (int i = 0; i < 4; ++i)
        put32(p, 0);
    put32(p, 1);
    put32(p, 0);
    put32(p, 0);
    put32(p, quint32(at.x()));
    put32(p, quint32(at.y()));
    put32(p, quint32(text.size()));
    // The string starts at byte 76 of the record: the 8-byte header plus the 68 parameter bytes
    // before the characters.
    put32(p, 76);
    put32(p, 0);
    for (int i = 0; i < 4; ++i)
        put32(p, 0);
    put32(p, 0); // no advances
    for (QChar c : text)
        put16(p, c.unicode());
    return p;
}

} // namespace PictureTestSupport
